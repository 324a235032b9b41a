#pragma once

#include "PeriodComparison.h"
#include "output/Chart.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zelmora::reports {

struct ReportContext;
struct PayTypeTotals;
struct HourlySales;

/// The daily report's chart: each payment type's share of the check total as
/// a horizontal bar, with its amount and percentage.
output::Chart paymentShareChart(const ReportContext &context, const PayTypeTotals &totals, const Decimal &checkTotal);

/// The hourly report's chart: sales per hour of the open span as bars, the
/// customers as a line.
output::Chart hourlyChart(const ReportContext &context, const HourlySales &sales);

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
/// bars dashed. Days outside the range are left out.
output::Chart rangeChart(const ReportContext &context, const QDate &from, const QDate &to, const QString &title,
                         const QStringList &series, const QList<DayValues> &days, const QString &lineName = {});

/// The comparison's chart: the three periods' net sales side by side, a
/// group per day (or week, or month) of the range.
output::Chart comparisonChart(const ReportContext &context, const ComparedPeriods &periods);

} // namespace zelmora::reports
