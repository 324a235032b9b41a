#include "ReportDates.h"

namespace zelmora::reports {

DefaultDates defaultDates(const QDate &businessDate)
{
    const QDate yesterday = businessDate.addDays(-1);
    return {yesterday, businessDate, QDate(yesterday.year(), yesterday.month(), 1), yesterday};
}

QDate addCalendarMonths(const QDate &date, int months)
{
    // QDate already clamps to the last day of a shorter month.
    return date.addMonths(months);
}

DateRange stepMonth(const QDate &begin, int step)
{
    const QDate newBegin = addCalendarMonths(begin, step);
    return {newBegin, addCalendarMonths(newBegin, 1).addDays(-1)};
}

} // namespace zelmora::reports
