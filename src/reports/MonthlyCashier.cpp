/*
 * Builds the monthly cashier report (P), which gives each day its cash, first payment type and
 * check total. readCashierMonth cuts the range into runs and reads per-day payment sums for each
 * run. cashierDay scales those sums and derives cash from them, and each day is added into the
 * month's totals while progress is reported. buildCashierReport lays out a table of days with a
 * total row, then figures for the other payment types and a chart. runCashierReport starts the
 * page, looks up the payment type names, reads and writes, and sets no data when no check was
 * found.
 */
#include "MonthlyParts.h"

#include "ReportCharts.h"
#include "ReportCommon.h"
#include "ReportContext.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ReportTarget.h"

#include <array>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

const QColor kYellow(Qt::yellow);

const ReportRun::Steps kSteps{.section = FailedStep::CashierReport, .columns = 10};

struct CashierMonth
{
    std::array<QString, 4> names;
    QList<CashierDay> days;
    CashierDay sums;
    bool anyChecks = false;
};

void readCashierMonth(const ReportContext &context, const DateRange &range, const DayProgress &progress,
                      CashierMonth &out)
{
    const int days = daysOf(range);
    forEachRun(range.begin, days, [&](const QDate &first, int n, int before) {
        const QString dayList = sqlDayList(first, first.addDays(n - 1), context.dates);
        // Once a run has found a check, the count statement is skipped for the later runs.
        if (!out.anyChecks)
            out.anyChecks = context.readSum(sqlCheckCount(dayList), u"Checks"_s) > Decimal(0);
        // This column order matches the raw indices that cashierDay reads: 0 to 3 are the payment
        // types, 4 is other and 5 is the check total.
        const auto sums = sumsByDay(context, sqlCashierDays(dayList),
                                    {u"PayAmt1"_s, u"PayAmt2"_s, u"PayAmt3"_s, u"PayAmt4"_s, u"OtherAmt"_s,
                                     u"CheckAmt"_s},
                                    first, n);
        for (int i = 0; i < n; ++i) {
            const CashierDay day = cashierDay(context, first.addDays(i), sums[i]);
            out.sums.cash += day.cash;
            for (int j = 0; j < 4; ++j)
                out.sums.pay[j] += day.pay[j];
            out.sums.other += day.other;
            out.sums.total += day.total;
            out.days.append(day);
            // Progress counts days across the whole range, not within the run.
            dayDone(context, before + i + 1, days, progress);
        }
    });
}

QList<output::Cell> dayRow(const ReportContext &context, const output::Cell &label, const CashierDay &day)
{
    using output::Cell;
    const auto amount = [&](const Decimal &x) { return Cell::amount(x, context.amount(x)); };
    // Only cash, the first payment type and the total become columns, matching the table's four
    // headers.
    return {label, amount(day.cash), amount(day.pay[0]), amount(day.total)};
}

output::ReportModel buildCashierReport(const ReportContext &context, const DateRange &range,
                                       const CashierMonth &month)
{
    // A range that starts on the first of a month is labelled by its month number alone; any other
    // range shows both dates.
    const bool byMonth = range.begin.day() == 1;
    const QString period = byMonth ? QString::number(range.begin.month()) + u"月份"_s
                                   : context.displayDate(range.begin) + u" 至 "_s + context.displayDate(range.end);
    output::ReportModel model;
    model.kind = u"monthly-p"_s;
    model.title = u"TM88收銀月報表(P)"_s + period;
    model.dates = {{u"from"_s, range.begin}, {u"to"_s, range.end}};
    model.exportColumns = 10;
    output::ModelBuilder b(model);
    // The page keeps the spacing its reset gave it.
    b.style.spaceBefore = 120;
    b.style.spaceAfter = 70;
    b.space(200);
    b.style.bold = true;
    b.style.size = 12;
    b.line(u"TM88收銀月報表(P)"_s);
    b.style.size = 9.75;
    b.style.bold = false;
    b.line(u"統計期間: "_s + period);
    b.space(200);

    using output::Align;
    output::Table &table = b.table(u"days"_s,
                                   {{u"日期"_s, Align::Left, 950},
                                    {u"現金"_s, Align::Right, 900},
                                    {month.names[0] + u" "_s, Align::Right, 900, std::nullopt,
                                     month.names[0].trimmed()},
                                    {u"結帳額"_s, Align::Right, 900}},
                                   true);
    table.headerColor = kYellow;
    using output::Cell;
    for (const CashierDay &day : month.days) {
        const QString label = day.date.toString(u"MM/dd"_s) + u"("_s + db::chineseWeekday(day.date) + u")"_s;
        table.rows.append(dayRow(context, Cell::ofDay(day.date, label), day));
    }
    table.rows.append(dayRow(context, Cell::text(u"合計"_s), month.sums));

    b.note(QString());
    b.style.size = 11;
    // Payment types 1 to 3 and other appear below the table as figures with the "#,##0" pattern,
    // not in columns.
    for (int i = 1; i < 4; ++i)
        b.figure(month.names[i].trimmed(), month.sums.pay[i],
                 month.names[i] + u":"_s + month.sums.pay[i].format(u"#,##0"_s));
    b.figure(u"其它"_s, month.sums.other, u"其它"_s + u":"_s + month.sums.other.format(u"#,##0"_s));
    b.chart(cashierChart(context, range, month.names, month.days));
    return model;
}

} // namespace

CashierDay cashierDay(const ReportContext &context, const QDate &date, const QList<Decimal> &raw)
{
    CashierDay day;
    day.date = date;
    for (int j = 0; j < 4; ++j)
        day.pay[j] = context.scaled(raw[j]);
    day.other = context.scaled(raw[4]);
    day.total = context.scaled(raw[5]);
    // Cash is whatever remains of the total after the four payment types and other. Example: total
    // 1000, payments 200 and 100 and other 50 leave cash 650.
    day.cash = day.total - day.pay[0] - day.pay[1] - day.pay[2] - day.pay[3] - day.other;
    return day;
}

ReportOutcome runCashierReport(const ReportContext &context, const DateRange &range, output::ReportTarget &target,
                               const ReportOptions &options)
{
    return ReportRun::run(
        context, range, target, options, kSteps, [&](ReportRun &run, ReportOutcome &outcome) {
            run.startPage();
            CashierMonth month;
            // n aliases the month's names, so the lookup fills them in place; the fourth name is
            // passed by pointer.
            std::array<QString, 4> &n = month.names;
            lookUp(outcome.failures, FailedStep::PaymentTypeNames,
                   [&] { return db::mainPaymentTypeNames(context.db(), n[0], n[1], n[2], &n[3]); });
            readCashierMonth(context, range, options.progress, month);
            run.write(buildCashierReport(context, range, month));
            // A range without checks is still written, but it reports no data.
            outcome.status = month.anyChecks ? ReportOutcome::Status::Done : ReportOutcome::Status::NoData;
        });
}

} // namespace zelmora::reports
