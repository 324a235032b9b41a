/*
 * Loads the bundled CJK page fonts once per process and maps the font names a report gives onto
 * three page families: sans, fixed-pitch sans and serif. pageQFont is the usual entry point; it
 * loads the fonts on first use and builds a QFont whose pixel size is in twips. requireFonts makes
 * the same load but first refuses to go on without a QGuiApplication. Either way, the font files
 * are registered and the Noto substitutions are set before any page font is built.
 */
#include "PageFonts.h"

#include "Document.h"
#include "base/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

const QString kSans = u"Zelmora Sans CJK TC"_s;
const QString kMono = u"Zelmora Sans Mono CJK TC"_s;
const QString kSerif = u"Zelmora Serif CJK TC"_s;

void loadPageFonts()
{
    // std::call_once makes the load happen a single time even when pages are painted from several
    // threads at once.
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList files = {u"ZelmoraSansCJK-Regular.ttc"_s, u"ZelmoraSansCJK-Bold.ttc"_s,
                                   u"ZelmoraSerifCJK-Regular.ttc"_s, u"ZelmoraSerifCJK-Bold.ttc"_s};
        const QStringList dirs = {QCoreApplication::applicationDirPath() + u"/../fonts"_s,
                                  QStringLiteral(ZELMORA_BUILD_FONT_DIR)};
        for (const QString &dir : dirs) {
            // Only the first file is looked for. A folder that has it is taken for all four files,
            // and the search stops there, so the build folder is never read when the installed one
            // matches.
            if (!QFileInfo::exists(QDir(dir).filePath(files.first())))
                continue;
            for (const QString &file : files)
                QFontDatabase::addApplicationFont(QDir(dir).filePath(file));
            break;
        }
        // Without them the system's own faces draw the same page; only its
        // PDF text then reads some ideographs back as radicals.
        QFont::insertSubstitution(kSans, u"Noto Sans CJK TC"_s);
        QFont::insertSubstitution(kMono, u"Noto Sans Mono CJK TC"_s);
        QFont::insertSubstitution(kSerif, u"Noto Serif CJK TC"_s);
    });
}

} // namespace

QString substituteFamily(const QString &name)
{
    const QString key = name.trimmed();
    // Names are trimmed first. The Chinese names must match exactly, while the Latin names match
    // in any case, so " mingliu " also becomes the fixed-pitch family.
    if (key == u"細明體"_s || key.compare(u"MingLiU"_s, Qt::CaseInsensitive) == 0)
        return kMono;
    if (key == u"新細明體"_s || key.compare(u"PMingLiU"_s, Qt::CaseInsensitive) == 0)
        return kSerif;
    for (const QString &mono : {kMono, u"Noto Sans Mono CJK TC"_s})
        if (key.compare(mono, Qt::CaseInsensitive) == 0)
            return kMono;
    for (const QString &serif : {kSerif, u"Noto Serif CJK TC"_s})
        if (key.compare(serif, Qt::CaseInsensitive) == 0)
            return kSerif;
    // Any other name, including an empty one, falls to the sans family.
    return kSans;
}

QFont pageQFont(const PageFont &font)
{
    loadPageFonts();
    QFont qfont(substituteFamily(font.name));
    // A 9-point font becomes 180 pixels, that is 180 twips. The floor of 1 keeps a zero or tiny
    // size from giving QFont an invalid pixel size.
    qfont.setPixelSize(std::max(1, qRound(font.size * 20)));
    qfont.setBold(font.bold);
    // Hinting would tie advances to a pixel grid; at one pixel a twip the
    // outline's own advances are wanted, the same on every device.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    return qfont;
}

void requireFonts()
{
    // qobject_cast yields null both for a plain QCoreApplication and for no application at all.
    // The throw comes before loadPageFonts, so the one-time load is not used up.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error(u"報表版面需要圖形介面的字型 (QGuiApplication)"_s);
    loadPageFonts();
}

} // namespace zelmora::output
