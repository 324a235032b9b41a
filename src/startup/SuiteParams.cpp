#include "SuiteParams.h"

namespace zelmora::startup {

// Start-up calls this already; the suite parameters arrive with their own change.
void fdQN3_InitQN3() {}

bool ResetComPort(const QString &)
{
    return false;
}

bool ChkPortOpen(const QString &)
{
    return true;
}

} // namespace zelmora::startup
