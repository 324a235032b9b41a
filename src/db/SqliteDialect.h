#pragma once

#include <QSqlDatabase>
#include <QString>

namespace zelmora::db {

/// What SQLite lacks of the servers' SQL, in one place. The program's
/// statements are written for SQL Server, Access and PostgreSQL; on SQLite
/// they pass through translate() first, and every SQLite connection gets the
/// servers' clock functions.
namespace SqliteDialect {

/// Rewrites a statement for SQLite: left(x, n) becomes substr(x, 1, n), and an
/// Access date literal #YYYY/MM/DD hh:mm:ss# becomes a text literal (dates are
/// stored as that text). Text inside string literals, quoted names and
/// comments is left alone.
QString translate(const QString &sql);

/// Registers getDate() and now() on an open SQLite connection: the local time
/// (zelmora::now()) as "YYYY/MM/DD hh:mm:ss". Returns false when the driver
/// gives no SQLite handle.
bool registerFunctions(const QSqlDatabase &database);

} // namespace SqliteDialect
} // namespace zelmora::db
