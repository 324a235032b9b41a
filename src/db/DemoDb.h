#pragma once

#include <QDate>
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

struct DemoOptions
{
    quint64 seed = 1;
    int days = 120;
    int checksPerDay = 60;
    /// The last day with checks; also the suite's current business date (OPDATE).
    QDate lastDay = QDate(2024, 5, 31);
};

struct DemoSummary
{
    QDate firstDay;
    QDate lastDay;
    qint64 checks = 0;
    qint64 items = 0;
};

/// True when the file is an SQLite database that writeDemoDatabase wrote.
bool isDemoDatabase(const QString &path);

/// Writes a demo restaurant database to path: options.days days of checks
/// ending at options.lastDay, options.checksPerDay checks on each, with the
/// shifts, tills, cashiers, departments, payment types, parameters, users,
/// rights and messages the program reads. The same options give the same
/// content. The file is built under a temporary name and renamed into place,
/// so a failure leaves nothing behind; an existing file is replaced only when
/// it is itself a demo database. Throws zelmora::Error on failure.
DemoSummary writeDemoDatabase(const QString &path, const DemoOptions &options = {});

} // namespace zelmora::db
