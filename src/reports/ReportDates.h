#pragma once

#include <QDate>

namespace zelmora::reports {

/// The dates the window's fields start with, from the business date B.
struct DefaultDates
{
    QDate opDate;      ///< daily field: B - 1 day
    QDate opDateShift; ///< shift field: B
    QDate dateB;       ///< monthly range begin: first day of the month of B - 1 day
    QDate dateE;       ///< monthly range end: B - 1 day
};
DefaultDates defaultDates(const QDate &businessDate);

/// The date moved by whole calendar months, keeping the day of the month; a
/// day the target month lacks becomes that month's last day.
QDate addCalendarMonths(const QDate &date, int months);

/// The days from begin to end, both included.
struct DateRange
{
    QDate begin;
    QDate end;
};
/// The monthly range after one step back (-1) or forward (+1) from its begin
/// date: the begin moves by a month, the end is one month after the new begin
/// less one day.
DateRange stepMonth(const QDate &begin, int step);

} // namespace zelmora::reports
