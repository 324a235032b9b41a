#include "Commands.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

// The report commands arrive with their own changes.
int runMonthly(const BatchArgs &)
{
    printError(u"monthly reports are not available in this build"_s);
    return 1;
}

} // namespace zelmora::cli
