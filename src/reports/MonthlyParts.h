#pragma once

// What the monthly reports' files share; not for use outside them.

#include "MonthlyReport.h"

#include <QDate>
#include <QStringList>

#include <algorithm>

namespace zelmora::reports {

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

/// The raw sums of a grouped statement's columns for each of n days from first.
QList<QList<Decimal>> sumsByDay(const ReportContext &context, const QString &sql, const QStringList &columns,
                                const QDate &first, int n);

/// Day k of n is read: the flood bar moves and the caller's progress is told.
void dayDone(const ReportContext &context, int day, int days, const DayProgress &progress);

ReportOutcome runSalesReport(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                             output::ReportTarget &target, const ReportOptions &options);
ReportOutcome runCashierReport(const ReportContext &context, const DateRange &range, output::ReportTarget &target,
                               const ReportOptions &options);

} // namespace zelmora::reports
