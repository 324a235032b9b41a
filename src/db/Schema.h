#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace zelmora::db {

/// The embedded schema (every table the reports, the rights check and the
/// message catalogue read), as SQL for SQLite and PostgreSQL.
QString schemaSql();
/// The schema's statements in order, comments removed; indexes come after
/// their tables. They run as they are on SQLite; createSchema() runs them on
/// PostgreSQL too.
QStringList schemaStatements();
/// Runs every statement of the schema on an open SQLite or PostgreSQL
/// database (on PostgreSQL after creating the case-insensitive collation the
/// code and id columns use); throws DbError.
void createSchema(const QSqlDatabase &database);

} // namespace zelmora::db
