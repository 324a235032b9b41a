#include "PageFonts.h"

#include "Document.h"
#include "startup/Error.h"

#include <QGuiApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::output {

QString substituteFamily(const QString &name)
{
    const QString key = name.trimmed();
    if (key == u"細明體"_s || key.compare(u"MingLiU"_s, Qt::CaseInsensitive) == 0)
        return u"Noto Sans Mono CJK TC"_s;
    if (key == u"新細明體"_s || key.compare(u"PMingLiU"_s, Qt::CaseInsensitive) == 0)
        return u"Noto Serif CJK TC"_s;
    for (const QString &own : {u"Noto Sans Mono CJK TC"_s, u"Noto Serif CJK TC"_s})
        if (key.compare(own, Qt::CaseInsensitive) == 0)
            return own;
    return u"Noto Sans CJK TC"_s;
}

QFont pageQFont(const PageFont &font)
{
    QFont qfont(substituteFamily(font.name));
    qfont.setPixelSize(std::max(1, qRound(font.size * 20)));
    qfont.setBold(font.bold);
    // Hinting would tie advances to a pixel grid; at one pixel a twip the
    // outline's own advances are wanted, the same on every device.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    return qfont;
}

void requireFonts()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error(u"報表版面需要圖形介面的字型 (QGuiApplication)"_s);
}

} // namespace zelmora::output
