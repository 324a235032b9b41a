#pragma once

#include "ReportDates.h"
#include "ReportRun.h"
#include "db/Dates.h"
#include "db/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

struct ReportContext;

/// The most days one statement of a monthly report names; a longer range
/// takes one statement of each kind per this many days. Oracle takes no more
/// than 1,000 values in an IN list.
constexpr int kDaysPerStatement = 1000;

/// The SQL list "(literal, literal, …)" of the date literals of the days from
/// first to last, both included.
QString sqlDayList(const QDate &first, const QDate &last, const db::DateStyle &style = {});
/// As sqlDayList, with the context's date literals.
QString sqlDayList(const ReportContext &context, const QDate &first, const QDate &last);

/// The checks of the days of a day list, in any state (column Checks).
QString sqlCheckCount(const QString &days);

/// Statements of the monthly reports over the days of a day list, one row per
/// business date found (column OPDate). A business date counts only where it
/// equals one of the list's literals, as a day's own "OPDate = literal" does.
/// The check sums of report F and H (query A), with Checks, the settled
/// checks their customers come from:
QString sqlMonthCheckSums(const QString &days);
/// Items of the days' checks, in one pass: SumAmt the sale items of settled
/// checks (query B), ExpenseAmt the items whose name begins with "支出" on
/// checks in any state (query D).
QString sqlMonthItemTotals(const QString &days);
/// Negative-price items of the days that carry a department (query C):
QString sqlMonthMarkdownTotals(const QString &days);
/// The payment sums of report P.
QString sqlCashierDays(const QString &days);

struct ReportContext;

/// One day of the sales reports F and H, scaled.
struct MonthDay
{
    QDate date;
    Decimal net;
    Decimal customers;
    Decimal average; ///< net per customer to the cent, half up; 0 without customers
    Decimal expenses;
};

/// One day of F and H from its raw sums: checks (customers, service,
/// discount) of sqlMonthCheckSums, items (sale items, expenses) of
/// sqlMonthItemTotals and the markdowns of sqlMonthMarkdownTotals.
MonthDay salesDay(const ReportContext &context, const QDate &date, const QList<Decimal> &checks,
                  const QList<Decimal> &items, const Decimal &markdowns);

/// One day of the cashier report P, scaled: cash is what the other payments
/// leave of the total.
struct CashierDay
{
    QDate date;
    Decimal cash;
    std::array<Decimal, 4> pay;
    Decimal other;
    Decimal total;
};

/// One day of P from the raw sums of sqlCashierDays (PayAmt1 to PayAmt4,
/// OtherAmt, CheckAmt): every payment scaled.
CashierDay cashierDay(const ReportContext &context, const QDate &date, const QList<Decimal> &raw);

/// The days of a range for the sales reports.
struct SalesMonth
{
    QList<MonthDay> days;
    bool anyChecks = false;
    /// Every day was read.
    bool complete = false;
};

/// Reads the sales figures of every day of the range, telling progress after
/// each day. Throws on a database failure, leaving in out the days read before.
void readSalesMonth(const ReportContext &context, const DateRange &range, const DayProgress &progress,
                    SalesMonth &out);
/// The sums of the month's days; the average is the net per customer, floored.
MonthDay monthTotal(const SalesMonth &month);

/// The monthly reports: F (net sales, customers and expenses a day), H (net
/// sales, customers and the average check a day, with an average row) and P
/// (the cashier's payments a day).
enum class MonthlyKind { F, H, P };

/// A monthly report of the range. A range without a single check is written
/// all the same (zeros) and comes back as no data; F and H refuse an end
/// before the begin.
ReportOutcome runMonthlyReport(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                               output::ReportTarget &target, const ReportOptions &options = {});

} // namespace zelmora::reports
