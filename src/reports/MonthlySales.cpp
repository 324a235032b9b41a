/*
 * Builds and runs the monthly sales reports F and H. runSalesReport picks a layout, reads the
 * range's days through readSalesMonth into a SalesMonth, and writes a ReportModel on a new page: a
 * heading, a day table and, only when every day was read, a chart. The two reports share all code
 * and differ only in the SalesLayout they take: the fourth column's title and width, whether an
 * average row follows the totals, and the run steps. When reading fails partway, the failure is
 * recorded and the days read before it are still written, without the grand total and the chart.
 */
#include "MonthlyParts.h"

#include "ReportCharts.h"
#include "ReportContext.h"
#include "ReportHeading.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// One colour for the day table's header, repeated header and totals.
const QColor kYellow(Qt::yellow);

// The two sales reports differ only in these.
struct SalesLayout
{
    QString kind;
    QString title;
    // fourthTitle and fourthWidth head the fourth column; averageRow makes that column show each
    // day's average instead of its expenses and adds the average row under the totals.
    QString fourthTitle;
    int fourthWidth;
    bool averageRow;
    // Steps handed to ReportRun::run; both layouts refuse a reversed range inside their section
    // and tell that they count.
    ReportRun::Steps steps;
};

// Report H leaves the progress line saying it counts.
const SalesLayout kReportF{u"monthly-f"_s, u"TM88月報表 (F)"_s, u"支出"_s, 700, false,
                           {.section = FailedStep::MonthlyReportF,
                            .reversedRange = ReportRun::ReversedRange::RefusedInSection,
                            .tellsCounting = true,
                            .tellsDone = true,
                            .columns = 4}};
// Differs from F only in the fourth column, which holds the average per customer, in its width, in
// the added average row and in not telling when it is done.
const SalesLayout kReportH{u"monthly-h"_s, u"TM88月報表 (H)"_s, u"客單價"_s, 800, true,
                           {.section = FailedStep::MonthlyReportH,
                            .reversedRange = ReportRun::ReversedRange::RefusedInSection,
                            .tellsCounting = true,
                            .tellsDone = false,
                            .columns = 4}};

// A day as the sales reports list it: " 5(三)", or "05/29(一)" with its month
// where the rows of a range span months and days alone would look alike.
QString dayLabel(const QDate &t, bool withMonth)
{
    const QString day = withMonth ? t.toString(u"MM/dd"_s) : QString::number(t.day()).rightJustified(2, u' ');
    return day + u"("_s + db::chineseWeekday(t) + u")"_s;
}

// Compares only the first and last listed day, so the result depends on the list's order; an empty
// month never spans.
bool spansMonths(const SalesMonth &month)
{
    if (month.days.isEmpty())
        return false;
    const QDate first = month.days.first().date;
    const QDate last = month.days.last().date;
    return first.year() != last.year() || first.month() != last.month();
}

// The days with a net, their net and customers averaged, and the net per average customer.
QList<output::Cell> averageRow(const ReportContext &context, const SalesMonth &month)
{
    // Sums take every day, but only days with a nonzero net are counted. Example: nets 100, 0, 200
    // and customers 5, 0, 7 give days 2, average net 150, average customers 6 and 25 per customer.
    int days = 0;
    Decimal netSum;
    Decimal customerSum;
    for (const MonthDay &day : month.days) {
        netSum += day.net;
        customerSum += day.customers;
        if (!day.net.isZero())
            ++days;
    }
    Decimal averageNet;
    Decimal averageCustomers;
    // With no day of nonzero net both averages stay zero, and perCustomer then stays zero too, so
    // no division by zero happens.
    if (days > 0) {
        averageNet = netSum.divRoundHalfUp(Decimal(days));
        averageCustomers = customerSum.divRoundHalfUp(Decimal(days));
    }
    // Rounded half up, unlike the total row's floored average from monthTotal.
    const Decimal perCustomer = averageCustomers.isZero() ? Decimal() : averageNet.divRoundHalfUp(averageCustomers);
    using output::Cell;
    return {Cell::text(u"平均"_s), Cell::amount(averageNet, context.amount(averageNet)),
            Cell::count(averageCustomers, averageCustomers.toPlainString()),
            Cell::amount(perCustomer, perCustomer.toPlainString())};
}

void buildDays(output::ModelBuilder &b, const ReportContext &context, const SalesLayout &layout,
               const SalesMonth &month)
{
    using output::Align;
    using output::Cell;
    output::Table &table = b.table(u"days"_s,
                                   {{u"日期"_s, Align::Left, 900, Align::Center},
                                    {u"營業淨額"_s, Align::Right, 1100},
                                    {u"客數"_s, Align::Right, 600},
                                    {layout.fourthTitle, Align::Right, layout.fourthWidth}},
                                   true);
    table.headerColor = kYellow;
    table.repeatedHeaderColor = kYellow;
    table.totalsColor = kYellow;
    table.headerGap = 10;
    table.rowGap = 20;
    // Builds one row; an empty fourth text gives an empty cell, otherwise the text is parsed back
    // into a Decimal, so the cell carries the value beside the same text.
    const auto row = [&](const Cell &label, const MonthDay &day, const QString &fourth) {
        return QList<Cell>{label, Cell::amount(day.net, context.amount(day.net)),
                           Cell::count(day.customers, day.customers.toPlainString()),
                           fourth.isEmpty() ? Cell::empty() : Cell::amount(Decimal::fromText(fourth), fourth)};
    };
    // F shows the day's expenses, H its average per customer, both as plain text.
    const auto fourthOf = [&](const MonthDay &day) {
        return (layout.averageRow ? day.average : day.expenses).toPlainString();
    };
    // Decided once for the whole table, so every row uses the same label form.
    const bool withMonth = spansMonths(month);
    for (const MonthDay &day : month.days)
        table.rows.append(row(Cell::ofDay(day.date, dayLabel(day.date, withMonth)), day, fourthOf(day)));
    // The grand total appears only when every day was read, so a partial sum never passes for the
    // month's. In H its fourth cell stays empty when customers are zero or fewer.
    if (month.complete) {
        const MonthDay total = monthTotal(month);
        const QString fourth = !layout.averageRow ? total.expenses.toPlainString()
                               : total.customers <= Decimal(0) ? QString()
                                                               : total.average.toPlainString();
        table.totals.append(row(Cell::text(u"總合計"_s), total, fourth));
    }
    // H appends the average row even after a failed read, averaging only the days read.
    if (layout.averageRow)
        table.totals.append(averageRow(context, month));
}

output::ReportModel buildSalesReport(const ReportContext &context, const SalesLayout &layout,
                                     MonthlyKind kind, const DateRange &range, const SalesMonth &month)
{
    output::ReportModel model;
    model.kind = layout.kind;
    model.title = layout.title;
    model.dates = {{u"from"_s, range.begin}, {u"to"_s, range.end}};
    model.exportColumns = 4;
    output::ModelBuilder b(model);
    ReportHeading heading;
    heading.title = layout.title;
    heading.lines = {u"店名: "_s + context.storeName};
    heading.period = range;
    heading.bodyLeftMargin = 350;
    buildHeading(b, context, heading);
    buildDays(b, context, layout, month);
    // Days missing after a failure would draw as a slump that never was.
    if (month.complete)
        b.chart(monthlySalesChart(context, kind, range, month.days));
    return model;
}

} // namespace

ReportOutcome runSalesReport(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                             output::ReportTarget &target, const ReportOptions &options)
{
    // F takes kReportF; every other kind takes kReportH.
    const SalesLayout &layout = kind == MonthlyKind::F ? kReportF : kReportH;
    return ReportRun::run(
        context, range, target, options, layout.steps, [&](ReportRun &run, ReportOutcome &outcome) {
            SalesMonth month;
            // The failure from attempt is kept in the outcome; month holds the days read before
            // the throw, and the report is written either way.
            if (const auto f = attempt(FailedStep::DaysSales,
                                       [&] { readSalesMonth(context, range, options.progress, month); }))
                outcome.failures.append(*f);
            run.startPage();
            run.write(buildSalesReport(context, layout, kind, range, month));
            // NoData when no day had a check, although the page of zeros was still written.
            outcome.status = month.anyChecks ? ReportOutcome::Status::Done : ReportOutcome::Status::NoData;
        });
}

} // namespace zelmora::reports
