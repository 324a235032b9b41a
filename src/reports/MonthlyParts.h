#pragma once

// What the monthly reports' files share; not for use outside them.

#include "MonthlyReport.h"

#include <QDate>

#include <algorithm>

namespace zelmora::reports {

const QString kDayTag = QStringLiteral("D");
const QString kTotalTag = QStringLiteral("Total");

/// The days of the range; none when it ends before it begins.
int daysOf(const DateRange &range);

/// Calls body(first day, day count, days before it) for the range cut into
/// runs of at most kDaysPerStatement days, so that a year takes one run.
template <typename Body>
void forEachRun(const QDate &begin, int days, Body body)
{
    for (int done = 0; done < days; done += kDaysPerStatement)
        body(begin.addDays(done), std::min(kDaysPerStatement, days - done), done);
}

/// A day as the sales reports list it: " 5(三)", or "05/29(一)" with its month
/// where the rows of a range span months and days alone would look alike.
QString dayLabel(const QDate &date, bool withMonth);
/// Whether the month's days reach into more than one calendar month.
bool spansMonths(const SalesMonth &month);

/// The raw sums of a grouped statement's columns for each of n days from first.
QList<QList<Decimal>> sumsByDay(const ReportContext &context, const QString &sql, const QStringList &columns,
                                const QDate &first, int n);

/// Day k of n is read: the flood bar moves and the caller's progress is told.
void dayDone(const ReportContext &context, int day, int days, const DayProgress &progress);

/// The work grid of the window: a row a day and, when every day was read, the total row.
void fillWorkGrid(const DateRange &range, const SalesMonth &month, WorkGrid &workGrid);

ReportOutcome runSalesReport(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                             WorkGrid &workGrid, output::ReportTarget &target, const ReportOptions &options);
ReportOutcome runCashierReport(const ReportContext &context, const DateRange &range, output::ReportTarget &target,
                               const ReportOptions &options);

} // namespace zelmora::reports
