#pragma once

#include "ReportDates.h"
#include "ReportRun.h"
#include "db/Decimal.h"
#include "output/ReportModel.h"

#include <QList>
#include <QString>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

struct ReportContext;

/// The settled, unvoided checks whose bill time falls in one hour of the
/// day, summed over the days of a range; amounts as read, not scaled.
struct HourSales
{
    int hour = 0; ///< 0 to 23, of the clock
    qint64 checks = 0;
    Decimal customers;
    Decimal sales;
};

/// What the hourly sales report shows.
struct HourlySales
{
    /// The business day's first hour; the hours run from it to the one before it.
    int firstHour = 6;
    /// Every hour of the business day in its order, from firstHour on.
    QList<HourSales> hours;
    /// Settled checks whose bill time names no hour; they are in no row.
    qint64 unreadable = 0;

    /// The hours from the first to the last that has a check, in business-day order.
    QList<HourSales> openSpan() const;
};

struct HourlyOutcome : ReportOutcome
{
    HourlySales figures;
};

/// The hour of a bill time ("2024/05/31 13:05:00", "13:05", "2024-05-31T13:05");
/// -1 when it names none.
int billHour(const QString &billTime);


/// The hourly sales of the range's business dates; throws on a database failure.
HourlySales readHourlySales(const ReportContext &context, const DateRange &range);

/// "時段銷售表": a row per hour of the open span and the total "合計". Each
/// row's sales are scaled once, and so is the total of the unscaled sales,
/// which may therefore differ from the sum of the rows.
output::ReportModel buildHourlyReport(const ReportContext &context, const DateRange &range,
                                      const HourlySales &figures);

/// The hourly report of one business date (begin == end) or a range. A range
/// without a settled check is no data and nothing is written; an end before
/// the begin is refused.
HourlyOutcome runHourlyReport(const ReportContext &context, const DateRange &range, output::ReportTarget &target,
                              const ReportOptions &options = {});

} // namespace zelmora::reports
