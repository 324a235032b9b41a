#include "ADODB.h"

namespace zelmora::db {

// Start-up calls these already; the connection set-up arrives with its own change.
bool basADODB_InitGCNT(const std::optional<QString> &)
{
    return false;
}

bool ConnectADO(const QString &, std::shared_ptr<Connection> &)
{
    return false;
}

void basADODB_SetDBType(Connection *, const std::optional<QString> &) {}

QString Encrypt(const QString &text, const QString &)
{
    return text;
}

QString scramblingKey()
{
    return {};
}

} // namespace zelmora::db
