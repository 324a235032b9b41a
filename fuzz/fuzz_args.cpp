// The batch program's command line on arbitrary arguments.
//
// Input: the arguments, one a line.

#include "FuzzSupport.h"

#include "BatchArgs.h"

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

    for (const QString &argument : arguments) {
        const QString date = normaliseDateArg(argument);
        if (!date.isEmpty() && normaliseDateArg(date) != date)
            fuzz::fail("a normalised date does not normalise to itself", argument + u" -> "_s + date);
    }
    return 0;
}
