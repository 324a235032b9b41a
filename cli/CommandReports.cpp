#include "Commands.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

// The report commands and the demo database arrive with their own changes.
int runDemoDb(const BatchArgs &)
{
    printError(u"demo-db is not available in this build"_s);
    return 1;
}

int runShift(const BatchArgs &)
{
    printError(u"shift is not available in this build"_s);
    return 1;
}

int runMonthly(const BatchArgs &)
{
    printError(u"monthly reports are not available in this build"_s);
    return 1;
}

} // namespace zelmora::cli
