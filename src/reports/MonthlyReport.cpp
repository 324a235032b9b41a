#include "MonthlyParts.h"

#include "ReportContext.h"
#include "db/Connection.h"
#include "db/Dates.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

bool hasChecks(const ReportContext &context, const QString &days)
{
    return context.readSum(sqlCheckCount(days), u"Checks"_s) > Decimal(0);
}

} // namespace

// The raw sums of a grouped statement's columns for each of n days from
// first, zero where no row came back. The statement returns only business
// dates equal to one of its day literals, so the date a returned OPDate reads
// as is its day; should a server give one day under two keys, their sums add
// up as that day's own statement would have added them.
QList<QList<Decimal>> sumsByDay(const ReportContext &context, const QString &sql, const QStringList &columns,
                                const QDate &first, int n)
{
    QList<QList<Decimal>> sums(n, QList<Decimal>(columns.size()));
    db::Result rows = context.db().execute(sql);
    for (; !rows.eof(); rows.next()) {
        const QDate date = db::readDate(rows.field(u"OPDate"_s).text());
        const qint64 day = date.isValid() ? first.daysTo(date) : -1;
        if (day < 0 || day >= n)
            continue;
        for (qsizetype c = 0; c < columns.size(); ++c)
            sums[day][c] += rows.field(columns.at(c)).number();
    }
    rows.close();
    return sums;
}

namespace {

// Each figure is scaled per day, as the report has always done.
QList<MonthDay> queryMonthDays(const ReportContext &context, const QString &days, const QDate &first, int n)
{
    const auto checks = sumsByDay(context, sqlMonthCheckSums(days),
                                  {u"CheckCustTotal"_s, u"ServiceAmt"_s, u"DiscountAmt"_s}, first, n);
    const auto items = sumsByDay(context, sqlMonthItemTotals(days), {u"SumAmt"_s, u"ExpenseAmt"_s}, first, n);
    const auto markdowns = sumsByDay(context, sqlMonthMarkdownTotals(days), {u"SumAmt"_s}, first, n);

    QList<MonthDay> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i)
        result.append(salesDay(context, first.addDays(i), checks[i], items[i], markdowns[i][0]));
    return result;
}

} // namespace

MonthDay salesDay(const ReportContext &context, const QDate &date, const QList<Decimal> &checks,
                  const QList<Decimal> &items, const Decimal &markdowns)
{
    MonthDay day;
    day.date = date;
    day.customers = checks[0];
    const Decimal service = context.scaled(checks[1]);
    const Decimal discount = context.scaled(checks[2]);
    day.net = context.scaled(items[0]) + service + context.scaled(markdowns) - discount;
    day.average = day.customers.isZero() ? Decimal() : day.net.divRoundHalfUp(day.customers, 2);
    day.expenses = context.scaled(items[1]);
    return day;
}

int daysOf(const DateRange &range)
{
    return range.end < range.begin ? 0 : int(range.begin.daysTo(range.end)) + 1;
}

ReportOutcome runMonthlyReport(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                               output::ReportTarget &target, const ReportOptions &options)
{
    if (kind == MonthlyKind::P)
        return runCashierReport(context, range, target, options);
    return runSalesReport(context, kind, range, target, options);
}

QString sqlDayList(const QDate &first, const QDate &last, const db::DateStyle &style)
{
    QStringList literals;
    for (QDate t = first; t <= last; t = t.addDays(1))
        literals.append(db::sqlDate(t, style));
    return u"("_s + literals.join(u", "_s) + u")"_s;
}

QString sqlDayList(const ReportContext &context, const QDate &first, const QDate &last)
{
    return sqlDayList(first, last, context.dates);
}

QString sqlCheckCount(const QString &days)
{
    return u"SELECT Count(*) as Checks From OCHECK Where OPDate IN "_s + days;
}

QString sqlMonthCheckSums(const QString &days)
{
    return u"SELECT OPDate"_s + u"   , Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(Service) as ServiceAmt"_s +
           u"   , Sum(Discount) as DiscountAmt"_s + u"   , Count(*) as Checks"_s + u" From OCHECK"_s +
           u" Where OPDate IN "_s + days +
           u"   AND BillTime <> '' "_s + u" GROUP BY OPDate"_s;
}

// A condition that is NULL leaves the item out of its sum, as it would leave
// it out of a WHERE clause. An item without its check has no business date in
// the list, so the inner join keeps what the day's left join kept; written so,
// SQLite too reads the checks by date first.
QString sqlMonthItemTotals(const QString &days)
{
    return u"SELECT c.OPDate as OPDate"_s + u"   , Sum(CASE WHEN c.BillTime <> '' "_s +
           u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s +
           u"   AND (i.itemtype is NULL or i.ItemType <> 'NI' ) "_s + u"   AND i.Price >= 0 "_s +
           u" THEN i.Amt END) as SumAmt"_s +
           u"   , Sum(CASE WHEN left(i.ItemName, 2) = '支出' THEN i.Amt END) as ExpenseAmt"_s +
           u"  FROM OCHECK c JOIN ORDERI i "_s + u"    ON i.RefCheckNo = c.CheckNo"_s +
           u" Where c.OPDate IN "_s + days + u" GROUP BY c.OPDate"_s;
}

QString sqlMonthMarkdownTotals(const QString &days)
{
    return u"SELECT OPDate, Sum(Amt) as SumAmt From ORDERI"_s + u" Where OPDate IN "_s + days +
           u"   AND RefCheckNo <> '' "_s + u"   AND Price < 0 "_s + u"   AND RefKPType <> '' "_s +
           u" GROUP BY OPDate"_s;
}

QString sqlCashierDays(const QString &days)
{
    return u" Select OPDate"_s + u"  , Sum(PayAmt1) as PayAmt1"_s + u"  , Sum(PayAmt2) as PayAmt2"_s +
           u"  , Sum(PayAmt3) as PayAmt3"_s + u"  , Sum(PayAmt4) as PayAmt4"_s +
           u"  , Sum(CheckAmt - CashAmt - PayAmt1 - PayAmt2 - PayAmt3 - PayAmt4 ) as OtherAmt"_s +
           u"  , Sum(CheckAmt) as CheckAmt"_s + u" From OCHECK Where OPDate IN "_s + days +
           u"   AND DelMark <> 'X' "_s + u" GROUP BY OPDate"_s;
}

void readSalesMonth(const ReportContext &context, const DateRange &range, const DayProgress &progress,
                    SalesMonth &out)
{
    out = {};
    const int days = daysOf(range);
    forEachRun(range.begin, days, [&](const QDate &first, int n, int before) {
        const QString dayList = sqlDayList(first, first.addDays(n - 1), context.dates);
        if (!out.anyChecks)
            out.anyChecks = hasChecks(context, dayList);
        const QList<MonthDay> figures = queryMonthDays(context, dayList, first, n);
        for (int i = 0; i < n; ++i) {
            out.days.append(figures.at(i));
            dayDone(context, before + i + 1, days, progress);
        }
    });
    if (days > 0)
        context.showFlood(0);
    out.complete = true;
}

MonthDay monthTotal(const SalesMonth &month)
{
    MonthDay total;
    for (const MonthDay &day : month.days) {
        total.net += day.net;
        total.customers += day.customers;
        total.expenses += day.expenses;
    }
    if (total.customers > Decimal(0))
        total.average = total.net.divFloor(total.customers);
    return total;
}

void dayDone(const ReportContext &context, int day, int days, const DayProgress &progress)
{
    context.showFlood(int(qint64(day) * 100 / days));
    if (progress)
        progress(day, days);
}

} // namespace zelmora::reports
