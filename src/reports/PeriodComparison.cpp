/*
 * Compares a date range's sales with the period of equal length just before it and with the range
 * moved back 364 days. readComparedPeriods reads each period through readPeriodFigures. That
 * function sends the range's days to the monthly report statements in blocks of at most
 * kDaysPerStatement days and sums them the way reports F and H do. buildPeriodComparison lays out
 * a heading, one table against each earlier period, a line for each period without checks and a
 * chart of daily net. runPeriodComparison runs this under ReportRun and writes nothing when
 * reading fails.
 */
#include "PeriodComparison.h"

#include "MonthlyParts.h"
#include "ReportCharts.h"
#include "ReportContext.h"
#include "ReportHeading.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// The refusal of an end before the begin comes from reversedRange here, not from the reading code.
const ReportRun::Steps kSteps{.section = FailedStep::PeriodComparison,
                              .reversedRange = ReportRun::ReversedRange::RefusedFirst,
                              .tellsCounting = true,
                              .tellsDone = true,
                              .columns = 6};

// Up to kDaysPerStatement days from first, added to the period: each day's
// amounts scaled on their own, as reports F and H scale them.
void addDays(const ReportContext &context, const QDate &first, int n, PeriodFigures &out)
{
    // One day list serves all three statements; their sums are read by day offset from first,
    // columns in the order named, as the loop below indexes them.
    const QString days = sqlDayList(context, first, first.addDays(n - 1));
    const auto checks = sumsByDay(context, sqlMonthCheckSums(days),
                                  {u"CheckCustTotal"_s, u"ServiceAmt"_s, u"DiscountAmt"_s, u"Checks"_s}, first, n);
    const auto items = sumsByDay(context, sqlMonthItemTotals(days), {u"SumAmt"_s, u"ExpenseAmt"_s}, first, n);
    const auto markdowns = sumsByDay(context, sqlMonthMarkdownTotals(days), {u"SumAmt"_s}, first, n);
    for (int i = 0; i < n; ++i) {
        // A day's net is sale items plus service plus markdowns minus discount, each scaled on its
        // own before adding, so each day rounds as in F and H; customers are added unscaled.
        const Decimal net = context.scaled(items[i][0]) + context.scaled(checks[i][1])
                            + context.scaled(markdowns[i][0]) - context.scaled(checks[i][2]);
        out.dailyNet.append(net);
        out.net += net;
        out.customers += checks[i][0];
        // Checks comes back as a Decimal; dividing its units by kUnit gives the whole count for
        // the qint64.
        out.checks += checks[i][3].units() / Decimal::kUnit;
        out.expenses += context.scaled(items[i][1]);
    }
}

// A missing change prints a dash; a positive one gets an explicit plus, so 12.3 becomes "+12.3%",
// while a negative one keeps its own minus.
QString percentText(const std::optional<Decimal> &change)
{
    if (!change)
        return u"—"_s;
    return (*change > Decimal(0) ? u"+"_s : QString()) + change->format(u"0.0"_s) + u"%"_s;
}

// Without a change the cell is empty and carries only the dash, not a share value.
output::Cell changeCell(const Decimal &now, const Decimal &earlier)
{
    const std::optional<Decimal> change = changePercent(now, earlier);
    if (!change)
        return output::Cell::empty(percentText(change));
    return output::Cell::share(*change, percentText(change));
}

QString periodLine(const ReportContext &context, const QString &name, const DateRange &range)
{
    return name + context.displayDate(range.begin) + u" - "_s + context.displayDate(range.end);
}

// Indexed by Period, so this order must match Current, Previous, YearBefore.
const QString kPeriodNames[] = {u"本期"_s, u"前期"_s, u"去年同期"_s};

// The current period beside one earlier period: a receipt has room for one
// comparison across, so each earlier period gets a table of its own.
void addComparisonTable(output::ModelBuilder &b, const ReportContext &context, const QString &name,
                        const PeriodFigures &now, const PeriodFigures &earlier, const QString &earlierName)
{
    using output::Cell;
    // The style is set anew for each table, so whatever was drawn before does not carry into it.
    b.style = {.size = 9, .align = output::Align::Center, .spaceBefore = 20, .spaceAfter = 20};
    output::Table &table = b.table(name,
                                   {{u"項目"_s, output::Align::Left, 850},
                                    {u"本期"_s, output::Align::Right, 1000},
                                    {earlierName, output::Align::Right, 1000},
                                    {u"增減"_s, output::Align::Right, 800}},
                                   true);
    const auto amount = [&](const Decimal &x) { return Cell::amount(x, context.amount(x)); };
    const auto count = [](const Decimal &n) { return Cell::count(n, n.toPlainString()); };
    const auto row = [&](const QString &label, const Cell &nowCell, const Cell &earlierCell, const Decimal &nowValue,
                         const Decimal &earlierValue) {
        table.rows.append({Cell::text(label), nowCell, earlierCell, changeCell(nowValue, earlierValue)});
    };
    row(u"營業淨額"_s, amount(now.net), amount(earlier.net), now.net, earlier.net);
    row(u"客數"_s, count(now.customers), count(earlier.customers), now.customers, earlier.customers);
    row(u"客單價"_s, amount(now.average), amount(earlier.average), now.average, earlier.average);
    row(u"支出"_s, amount(now.expenses), amount(earlier.expenses), now.expenses, earlier.expenses);
    // The counts go back to Decimal so that count and changeCell take them like the other rows; 42
    // checks become the Decimal 42.
    const Decimal nowChecks = Decimal::fromUnits(now.checks * Decimal::kUnit);
    const Decimal earlierChecks = Decimal::fromUnits(earlier.checks * Decimal::kUnit);
    row(u"帳單數"_s, count(nowChecks), count(earlierChecks), nowChecks, earlierChecks);
}

} // namespace

DateRange previousPeriod(const DateRange &range)
{
    // n counts both ends: a range of 10 days gives the 10 days ending on the day before its begin.
    const qint64 n = range.begin.daysTo(range.end) + 1;
    return {range.begin.addDays(-n), range.begin.addDays(-1)};
}

DateRange yearBefore(const DateRange &range)
{
    // 52 weeks back, so the dates land one or two calendar days after the same date a year before.
    return {range.begin.addDays(-364), range.end.addDays(-364)};
}

std::optional<Decimal> changePercent(const Decimal &now, const Decimal &earlier)
{
    // No percent against zero; the table shows the dash.
    if (earlier.isZero())
        return std::nullopt;
    // Example: earlier -200 and now -100 give (100 × 100) / 200 = +50.0; earlier 80 and now 100
    // give +25.0.
    const Decimal size = earlier < Decimal(0) ? -earlier : earlier;
    return ((now - earlier) * Decimal(100)).divRoundHalfUp(size, 1);
}

PeriodFigures readPeriodFigures(const ReportContext &context, const DateRange &range)
{
    PeriodFigures out;
    out.range = range;
    // Both ends count; a reversed range gives zero or fewer days, and no statement runs.
    const qint64 days = range.begin.daysTo(range.end) + 1;
    // Example: 2500 days are read in blocks of 1000, 1000 and 500.
    for (qint64 done = 0; done < days; done += kDaysPerStatement)
        addDays(context, range.begin.addDays(done), int(std::min<qint64>(kDaysPerStatement, days - done)), out);
    // Report H's total row: the whole-number quotient, or nothing without customers.
    out.average = out.customers > Decimal(0) ? out.net.divFloor(out.customers) : Decimal();
    return out;
}

ComparedPeriods readComparedPeriods(const ReportContext &context, const DateRange &range)
{
    // Read in the order of Period; a throw from any of the three ends the whole read.
    return {readPeriodFigures(context, range), readPeriodFigures(context, previousPeriod(range)),
            readPeriodFigures(context, yearBefore(range))};
}

output::ReportModel buildPeriodComparison(const ReportContext &context, const ComparedPeriods &periods)
{
    const PeriodFigures &now = periods[int(Period::Current)];
    const PeriodFigures &before = periods[int(Period::Previous)];
    const PeriodFigures &lastYear = periods[int(Period::YearBefore)];
    output::ReportModel model;
    model.kind = u"compare"_s;
    // The title carries the current range as two yyyyMMdd dates.
    model.title = u"期間比較"_s + now.range.begin.toString(u"yyyyMMdd"_s) + u"-"_s
                  + now.range.end.toString(u"yyyyMMdd"_s);
    model.dates = {{u"from"_s, now.range.begin},           {u"to"_s, now.range.end},
                   {u"previous-from"_s, before.range.begin}, {u"previous-to"_s, before.range.end},
                   {u"year-before-from"_s, lastYear.range.begin}, {u"year-before-to"_s, lastYear.range.end}};
    model.exportColumns = 4;

    output::ModelBuilder b(model);
    ReportHeading heading;
    heading.margins = kReceiptMargins;
    heading.title = u"期間比較"_s;
    heading.titleAlign = output::Align::Center;
    heading.lines = {u"店名: "_s + context.storeName};
    for (int p = 0; p < 3; ++p)
        heading.details.append(periodLine(context, kPeriodNames[p] + u": "_s, periods[p].range));
    heading.exportBreak = true;
    buildHeading(b, context, heading);

    addComparisonTable(b, context, u"previous"_s, now, before, kPeriodNames[int(Period::Previous)]);
    b.space(150);
    addComparisonTable(b, context, u"year-before"_s, now, lastYear, kPeriodNames[int(Period::YearBefore)]);

    b.style = {.size = 10, .spaceBefore = 100, .spaceAfter = 20};
    for (int p = 0; p < 3; ++p) {
        // Each period without a settled check is named under the tables; its columns still show
        // zeros.
        if (periods[p].checks == 0)
            b.line(kPeriodNames[p] + u"無交易資料"_s);
    }
    b.space(100);
    b.note(u"列印時間: "_s + context.now().toString(u"HH:mm"_s));
    b.chart(comparisonChart(context, periods));
    return model;
}

ComparisonOutcome runPeriodComparison(const ReportContext &context, const DateRange &range,
                                      output::ReportTarget &target, const ReportOptions &options)
{
    return ReportRun::run<ComparisonOutcome>(
        context, range, target, options, kSteps, [&](ReportRun &run, ComparisonOutcome &outcome) {
            // When the read fails, the function returns before anything is written, so partial
            // figures are never shown.
            if (!outcome.runSection(FailedStep::ComparedPeriods,
                                    [&] { outcome.figures = readComparedPeriods(context, range); }))
                return;
            run.startPage();
            run.write(buildPeriodComparison(context, outcome.figures));
            // NoData when the current period has no settled check, although the page was still
            // written.
            outcome.status = outcome.figures[int(Period::Current)].checks > 0 ? ReportOutcome::Status::Done
                                                                              : ReportOutcome::Status::NoData;
        });
}

} // namespace zelmora::reports
