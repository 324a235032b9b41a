#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace zelmora::cli {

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

} // namespace zelmora::cli
