#pragma once

#include "ReportDates.h"
#include "ReportRun.h"
#include "db/Decimal.h"
#include "output/ReportModel.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

struct ReportContext;

/// The figures of one period as the monthly reports count them: net sales,
/// customers and the average per customer as report H's total row, expenses
/// as report F's, and the settled checks the customers come from.
struct PeriodFigures
{
    DateRange range;
    Decimal net;       ///< each day scaled, as the monthly reports do
    Decimal customers;
    Decimal average;   ///< floor(net / customers); 0 without customers
    Decimal expenses;
    qint64 checks = 0;
    /// Net sales of each day of the range, in date order.
    QList<Decimal> dailyNet;
};

/// The periods a range is compared with.
enum class Period { Current, Previous, YearBefore };

/// The n days just before a range of n days.
DateRange previousPeriod(const DateRange &range);
/// The range moved back 364 days, so each day falls on the same weekday.
DateRange yearBefore(const DateRange &range);

/// The change from earlier to now in percent, one decimal, halves upwards;
/// measured against the size of earlier, so a rise is positive when earlier
/// is negative too. None when earlier is 0.
std::optional<Decimal> changePercent(const Decimal &now, const Decimal &earlier);

/// One period's figures; throws on a database failure.
PeriodFigures readPeriodFigures(const ReportContext &context, const DateRange &range);

/// The three periods of a comparison, in the order of Period.
using ComparedPeriods = std::array<PeriodFigures, 3>;
ComparedPeriods readComparedPeriods(const ReportContext &context, const DateRange &range);

/// "期間比較": a row per figure, a column per period and the change against
/// the two earlier ones; a period without checks is named under the table.
output::ReportModel buildPeriodComparison(const ReportContext &context, const ComparedPeriods &periods);

struct ComparisonOutcome : ReportOutcome
{
    ComparedPeriods figures;
};

/// The comparison of a range with the period before and the year before. A
/// range without a settled check is written all the same (zeros) and comes
/// back as no data; an end before the begin is refused.
ComparisonOutcome runPeriodComparison(const ReportContext &context, const DateRange &range,
                                      output::ReportTarget &target, const ReportOptions &options = {});

} // namespace zelmora::reports
