#include "Rights.h"

namespace zelmora::rights {

// Start-up calls this already; the rights check arrives with its own change.
bool SetRight(const QString &, QString &msg, QObject *)
{
    msg.clear();
    return true;
}

} // namespace zelmora::rights
