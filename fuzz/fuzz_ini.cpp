// The settings-file reader on arbitrary file bytes, section and key names.
//
// Input: code page name, section, key (one line each), then the file's bytes.

#include "FuzzSupport.h"

#include "base/CodePage.h"
#include "base/IniFile.h"

using namespace zelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 4);
    codepage::setName(QString::fromLatin1(f.at(0).left(32)));
    const QString section = fuzz::text(f.at(1));
    const QString key = fuzz::text(f.at(2));

    const QString value = readIniValue(f.at(3), section, key);
    if (value.size() > 127)
        fuzz::fail("a value is longer than 127 characters", value);
    if (value.contains(u'\n') || value.contains(QChar(0)))
        fuzz::fail("a value runs past its line", value);
    return 0;
}
