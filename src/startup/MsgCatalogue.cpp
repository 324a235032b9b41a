#include "MsgCatalogue.h"

namespace zelmora::startup {

// Start-up calls these already; the catalogue arrives with its own change.
bool InitMsgDB()
{
    return false;
}

QString LocalMsg(const QString &, const std::optional<QString> &, const std::optional<QString> &,
                 const std::optional<QString> &)
{
    return {};
}

QString IDMSG(const QString &, const std::optional<QString> &, const std::optional<QString> &,
              const std::optional<QString> &)
{
    return {};
}

void closeMsgDB() {}

} // namespace zelmora::startup
