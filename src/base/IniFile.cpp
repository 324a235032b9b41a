/*
 * Looks up one key of one section in an INI file. readIni opens the file, reads at most 4 MiB and
 * hands the bytes to readIniValue. That function decodes them in the code page and scans them line
 * by line. The first matching key wins, with section and key compared without regard to case.
 */
#include "IniFile.h"

#include "CodePage.h"

#include <QFile>

namespace zelmora {

namespace {
// The system reader's buffer holds 128 characters including the NUL.
constexpr int kMaxValueLength = 127;
// A settings file is small; anything beyond this is not read.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
} // namespace

QString readIniValue(const QByteArray &content, const QString &section, const QString &key)
{
    const QString text = codepage::decode(content);
    bool inSection = false;
    qsizetype pos = 0;
    // The test uses "<=" so a last line without a newline is still read. For "a\nb", pos goes 0,
    // then 2, then 4, which is past the size of 3.
    while (pos <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = text.size();
        QString line = text.mid(pos, end - pos);
        pos = end + 1;
        // Trimming comes first, so indented comments and headers are recognised too.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // With no "]" the rest of the line is the name: "[PARAM" reads as "PARAM".
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // Every header resets the flag. Keys after a later, different header are ignored, and
            // a section that appears twice is searched in both places.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" are skipped rather than treated as keys.
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The Windows reader strips one pair of surrounding quotes.
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
            value = value.mid(1, value.size() - 2);
        const qsizetype nul = value.indexOf(QChar(0));
        // The value ends at an embedded NUL character.
        if (nul >= 0)
            value.truncate(nul);
        return value.left(kMaxValueLength);
    }
    return {};
}

QString readIni(const QString &file, const QString &section, const QString &key)
{
    QFile f(file);
    // A file that cannot be opened reads as empty, the same as a missing key.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return readIniValue(f.read(kMaxFileSize), section, key);
}

} // namespace zelmora
