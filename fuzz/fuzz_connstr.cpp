// The connection-string parser, the driver choice and the password mask on
// arbitrary connection strings. The mask must leave no password readable:
// read again, every password key of the masked string, and of the strings
// nested in its Extended Properties, holds "****".
//
// Input: the connection string.

#include "FuzzSupport.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"

using namespace zelmora;
using namespace zelmora::db;
using namespace Qt::StringLiterals;

namespace {

const QStringList kPasswordKeys = {u"Password"_s, u"PWD"_s, u"Jet OLEDB:Database Password"_s};

void checkMasked(const QString &original, const QString &masked, int depth)
{
    const ConnectionString parsed(masked);
    for (const ConnectionString::Pair &pair : parsed.pairs()) {
        bool isPassword = false;
        for (const QString &key : kPasswordKeys)
            isPassword = isPassword || pair.key.compare(key, Qt::CaseInsensitive) == 0;
        if (isPassword && pair.value != u"****"_s)
            fuzz::fail("a password is readable after masking", original + u"\n-> "_s + masked);
        // Extended Properties holds a string of its own, whose password the
        // ODBC driver is given: it is masked too.
        if (pair.key.compare(u"Extended Properties"_s, Qt::CaseInsensitive) == 0 && depth < 8)
            checkMasked(original, pair.value, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input =
        fuzz::text(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));

    const ConnectionString parsed(input);
    parsed.value({u"Provider"_s});
    try {
        const DriverChoice choice = chooseDriver(input, 10);
        if (choice.driver != u"QSQLITE"_s && choice.driver != u"QPSQL"_s && choice.driver != u"QODBC"_s)
            fuzz::fail("an unknown driver was chosen", input + u" -> "_s + choice.driver);
    } catch (const DbError &) {
        // No driver for the provider, or no data source: refused with a message.
    }
    const QString masked = maskPassword(input);
    checkMasked(input, masked, 0);
    return 0;
}
