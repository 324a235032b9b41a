#pragma once

#include "MonthlyReport.h"
#include "PeriodComparison.h"
#include "output/Chart.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zelmora::reports {

struct ReportContext;
struct PayTypeTotals;

/// An empty chart with the title, its amounts in the context's format.
output::Chart chartFor(const ReportContext &context, const QString &title);

/// The daily report's chart: each payment type's share of the check total as
/// a horizontal bar, with its amount and percentage.
output::Chart paymentShareChart(const ReportContext &context, const PayTypeTotals &totals, const Decimal &checkTotal);

/// One day's figures of a chart over a range: its bar's values (one per
/// series) and, where the chart has a line, the line's value.
struct DayValues
{
    QDate date;
    QList<Decimal> values;
    std::optional<Decimal> line;
};

/// A chart over the days from..to: the days' values summed into the chart's
/// periods (a bar a day up to 62 days, a week up to two years, a month
/// beyond), weekend days shaded, and for a single series the average of the
/// bars that have a value dashed (as report H averages the days with a net).
/// Days outside the range are left out.
output::Chart rangeChart(const ReportContext &context, const QDate &from, const QDate &to, const QString &title,
                         const QStringList &series, const QList<DayValues> &days, const QString &lineName = {});

/// The chart of the monthly sales reports: net sales a period as bars, for F
/// the expenses (as the amount spent) and for H the customers as a line.
output::Chart monthlySalesChart(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                                const QList<MonthDay> &days);

/// The chart of the cashier report: each period's cash and other payment
/// types stacked, a type that is zero all through the range left out. names
/// are the four main payment types'.
output::Chart cashierChart(const ReportContext &context, const DateRange &range,
                           const std::array<QString, 4> &names, const QList<CashierDay> &days);

/// The comparison's chart: the three periods' net sales side by side, a
/// group per day (or week, or month) of the range.
output::Chart comparisonChart(const ReportContext &context, const ComparedPeriods &periods);

} // namespace zelmora::reports
