#include "Connection.h"

#include "startup/AppState.h"

namespace zelmora::db {

// The database component arrives with its own change.
QString Value::text() const
{
    return m_raw.isNull() ? QString() : m_raw.toString();
}

Decimal Value::number() const
{
    return Decimal::fromText(text());
}

Connection &shared()
{
    if (!app().conn.shared)
        throw DbError(QStringLiteral("No database connection"));
    return *app().conn.shared;
}

QString maskPassword(const QString &connectionString)
{
    return connectionString;
}

} // namespace zelmora::db
