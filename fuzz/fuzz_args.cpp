// The batch program's command line on arbitrary arguments.
//
// Input: the arguments, one a line.

#include "FuzzSupport.h"

#include "BatchArgs.h"
#include "db/Dates.h"

using namespace zelmora;
using namespace zelmora::cli;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input =
        fuzz::text(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList arguments = input.isEmpty() ? QStringList() : input.split(u'\n');

    const ParseResult result = parseArgs(arguments);
    if (result.args.has_value() == !result.error.isEmpty())
        fuzz::fail("a parse gives both or neither of arguments and an error", input);
    if (result.args && !result.args->help && !result.args->version && result.args->command.isEmpty())
        fuzz::fail("a parse without a command passed", input);

    // Dates are read by the core's grammar: a date it reads reads back from its stored form.
    for (const QString &argument : arguments) {
        const QDate date = db::readDate(argument);
        if (date.isValid() && db::readDate(date.toString(u"yyyy/MM/dd"_s)) != date)
            fuzz::fail("a date does not read back from its stored form", argument);
    }
    return 0;
}
