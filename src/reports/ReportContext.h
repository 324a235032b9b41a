#pragma once

#include "db/Dates.h"
#include "db/Decimal.h"
#include "output/ReportPage.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace zelmora {
class UiServices;
namespace db {
class Connection;
}
} // namespace zelmora

namespace zelmora::reports {

/// Everything a report reads besides its dates: the connection, how dates
/// and amounts are written, the store's settings and parameters, the clock
/// and where progress goes. A front fills one and passes it in; two reports
/// with their own contexts can run on two threads.
struct ReportContext
{
    db::Connection *connection = nullptr;
    db::DateStyle dates;
    /// The amount format ("#,##0", "General Number", ...).
    QString amountFormat = QStringLiteral("#,##0");
    /// View rate as a whole percentage P; scaled(x) = floor(P × x / 100).
    int viewRatePercent = 100;
    /// Amounts keep one decimal ("General Number").
    bool oneDecimal = false;
    QString storeName;
    /// The suite's current business date.
    QDate businessDate;
    QString posId;
    /// The label of the shift report's check deductions.
    QString deductLabel;
    /// The suite's customer application ("8X21" widens the daily amounts).
    QString custApp;
    /// The shift report lists this till's checks only.
    bool shiftReportByPosId = false;
    /// The receipt page the reports are written on.
    output::PageSize pageSize;
    /// The receipt printer a report is checked against and printed on, unless
    /// its run names another device.
    QString receiptPrinter;
    /// The first hour of the business day (0 to 23); a long night's later
    /// hours belong to the day before.
    int dayStartHour = 6;
    /// The current time; the system clock when not set.
    std::function<QDateTime()> clock;
    /// Where progress, notices and the busy pointer go; none for a report
    /// that runs without a user interface (on a worker thread).
    UiServices *ui = nullptr;

    /// The connection; throws db::DbError when there is none.
    db::Connection &db() const;
    QDateTime now() const;
    bool isBusinessDate(const QDate &date) const { return date.isValid() && date == businessDate; }
    /// A progress text on the progress line.
    void tell(const QString &text) const;
    /// A notice in the message window for some seconds.
    void showNotice(const QString &text, int seconds) const;
    /// The flood bar at percent, the window kept painted.
    void showFlood(int percent) const;

    /// View-rate scaling of an amount read from the database.
    Decimal scaled(const Decimal &x) const;
    /// An amount in the amount format.
    QString amount(const Decimal &x) const;
    /// amount(x) filled with blanks on the right to n code-page bytes; a wider
    /// amount runs past its column rather than losing a digit.
    QString padded(const Decimal &x, int n) const;
    QString sqlDate(const QDate &date) const { return db::sqlDate(date, dates); }
    QString displayDate(const QDate &date) const { return db::displayDate(date, dates); }
    /// The sum a statement reads in its first row: NULL, and no row, read as 0.
    Decimal readSum(const QString &sql, const QString &column) const;
};

/// The first hour of the business day as the settings store holds it: a
/// whole number 0 to 23, anything else the default 6.
int readDayStartHour(const QString &stored);

} // namespace zelmora::reports
