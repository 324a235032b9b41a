/*
 * Builds the chain report: per-store, per-day sums are read from the central tables, scaled store
 * by store, totalled and laid out as a four-column table. runChainReport hands ReportRun a
 * callback that calls readChainFigures and then buildReport. readChainFigures picks the stores
 * with chosenStores, builds the grouped statements from ChainStatements, and gathers their rows
 * through sumsByStoreDay into grids pre-sized per store and day. Each store's days then go through
 * the store's own scaling into a month total. buildReport chooses its title, columns and cells
 * from the ChainKind, using layoutOf and rowOf.
 */
#include "ChainReport.h"

#include "base/Error.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"
#include "reports/ReportContext.h"
#include "reports/ReportHeading.h"
#include "startup/ReportSettings.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace zelmora::chain {

namespace {

using reports::CashierDay;
using reports::MonthDay;

// One colour shared by the header, the repeated header and the totals row of the stores table.
const QColor kYellow(Qt::yellow);

// Raw sums per store, a list of columns for each day of the range.
using StoreDaySums = QHash<QString, QList<QList<Decimal>>>;

// Each listed store is pre-filled with `days` lists of default Decimals, one per column, so later
// lookups by store and day index always find a slot. Rows are skipped when their store is not
// listed, their date does not parse, or the date falls outside [first, first + days). Rows for the
// same store and day add up. For example, with days = 3, a row dated the day after `first` lands
// at index 1, and one dated three days after gives 3 and is dropped.
StoreDaySums sumsByStoreDay(db::Connection &central, const QString &sql, const QStringList &columns,
                            const QStringList &stores, const QDate &first, int days)
{
    StoreDaySums sums;
    for (const QString &store : stores)
        sums.insert(store, QList<QList<Decimal>>(days, QList<Decimal>(columns.size())));
    for (db::Result rows = central.execute(sql); !rows.eof(); rows.next()) {
        const auto found = sums.find(rows.field(u"store_id"_s).text());
        const QDate date = db::readDate(rows.field(u"OPDate"_s).text());
        // An unreadable date becomes -1 so the range check below drops the row.
        const qint64 day = date.isValid() ? first.daysTo(date) : -1;
        if (found == sums.end() || day < 0 || day >= days)
            continue;
        for (qsizetype c = 0; c < columns.size(); ++c)
            (*found)[day][c] += rows.field(columns.at(c)).number();
    }
    return sums;
}

// The stores' own statements of F, H and P over the central tables, grouped
// by store as well as by day; the same conditions, so that a store's row is
// what its own report adds up.
struct ChainStatements
{
    // The SQL day list from reports::sqlDayList, placed right after "OPDate IN".
    QString days;
    /// The stores' id literals, apart by commas; empty for every store.
    QString stores;

    // Qualifies a central table name with the chain schema.
    QString table(const QString &name) const { return chainSchema() + u"."_s + name; }
    // Empty when no ids are set, so the statement then reads every store's rows; alias prefixes
    // the column, as "c." in the join.
    QString storeFilter(const QString &alias = {}) const
    {
        return stores.isEmpty() ? QString() : u" AND "_s + alias + u"store_id IN ("_s + stores + u")"_s;
    }
    // Both the day list and the store filter take the same alias, so one call serves plain and
    // joined statements.
    QString where(const QString &alias = {}) const
    {
        return u" WHERE "_s + alias + u"OPDate IN "_s + days + storeFilter(alias);
    }
    // The count, the settled checks' sums and the cashier's sums in one pass
    // over the checks; FILTER keeps each sum's own condition.
    QString checkDays() const
    {
        // Billed sums count only checks with a BillTime; kept sums skip checks whose DelMark is
        // 'X'; Count(*) takes every check of the store's day. The output column order is relied on
        // by index in readChainFigures.
        const QString billed = u" FILTER (WHERE BillTime <> '')"_s;
        const QString kept = u" FILTER (WHERE DelMark <> 'X')"_s;
        return u"SELECT store_id, OPDate, Count(*) AS Checks, Sum(CustTotal)"_s + billed
               + u" AS CheckCustTotal, Sum(Service)"_s + billed + u" AS ServiceAmt, Sum(Discount)"_s + billed
               + u" AS DiscountAmt, Sum(PayAmt1)"_s + kept + u" AS PayAmt1, Sum(PayAmt2)"_s + kept
               + u" AS PayAmt2, Sum(PayAmt3)"_s + kept + u" AS PayAmt3, Sum(PayAmt4)"_s + kept
               + u" AS PayAmt4, Sum(CheckAmt - CashAmt - PayAmt1 - PayAmt2 - PayAmt3 - PayAmt4)"_s + kept
               + u" AS OtherAmt, Sum(CheckAmt)"_s + kept + u" AS CheckAmt FROM "_s + table(u"ocheck"_s) + where()
               + u" GROUP BY store_id, OPDate"_s;
    }
    // Items are joined to their check by store and check number. SumAmt takes billed checks' items
    // with a non-negative price whose RefKPType and ItemType are not 'NI', counting NULL types as
    // acceptable. ExpenseAmt takes items whose name starts with the given two-character prefix,
    // whether billed or not.
    QString itemTotals() const
    {
        return u"SELECT c.store_id AS store_id, c.OPDate AS OPDate"
               u", Sum(CASE WHEN c.BillTime <> '' AND (i.RefKPType IS NULL OR i.RefKPType <> 'NI')"
               u" AND (i.ItemType IS NULL OR i.ItemType <> 'NI') AND i.Price >= 0 THEN i.Amt END) AS SumAmt"
               u", Sum(CASE WHEN left(i.ItemName, 2) = '支出' THEN i.Amt END) AS ExpenseAmt FROM "_s
               + table(u"ocheck"_s) + u" c JOIN "_s + table(u"orderi"_s)
               + u" i ON i.store_id = c.store_id AND i.RefCheckNo = c.CheckNo"_s + where(u"c."_s)
               + u" GROUP BY c.store_id, c.OPDate"_s;
    }
    // Price < 0 first: the index of negative prices serves it.
    QString markdownTotals() const
    {
        // In SQL, RefKPType <> '' also drops rows where RefKPType is NULL.
        return u"SELECT store_id, OPDate, Sum(Amt) AS SumAmt FROM "_s + table(u"orderi"_s) + where()
               + u" AND Price < 0 AND RefCheckNo <> '' AND RefKPType <> '' GROUP BY store_id, OPDate"_s;
    }
    // If a store has several matching rows, the later one wins in the QHash insert done by the
    // caller.
    QString viewRates() const
    {
        return u"SELECT store_id, ParamValue FROM "_s + table(u"xxparam"_s) + u" WHERE ParamID = 'StoreViewRate'"_s
               + storeFilter();
    }
};

// What a store's own reports scale with.
reports::ReportContext scalingOf(const StoreRecord &store, const std::optional<QString> &viewRate)
{
    // Only the view rate and the one-decimal flag are set; a store without a StoreViewRate row
    // gets nullopt.
    reports::ReportContext context;
    context.viewRatePercent = startup::viewRatePercent(viewRate);
    // The format name is compared without regard to case.
    context.oneDecimal = store.settings.amountFormat.toUpper() == u"GENERAL NUMBER"_s;
    return context;
}

// Adds field by field, including all four payment slots.
void addCashier(CashierDay &sum, const CashierDay &day)
{
    sum.cash += day.cash;
    // Covers the four payment slots.
    for (int j = 0; j < 4; ++j)
        sum.pay[j] += day.pay[j];
    sum.other += day.other;
    sum.total += day.total;
}

// With "all", returns the table of stores in its own order. Otherwise returns the ids in the order
// given and throws on the first unknown one; duplicates are not removed here.
QList<StoreRecord> chosenStores(db::Connection &central, const StoreChoice &choice)
{
    const QList<StoreRecord> known = readStores(central);
    if (choice.all)
        return known;
    QList<StoreRecord> chosen;
    for (const QString &id : choice.ids) {
        const auto found = std::find_if(known.begin(), known.end(), [&](const StoreRecord &s) { return s.id == id; });
        if (found == known.end())
            throw Error(u"--store %1: no such store in the central database"_s.arg(id));
        chosen.append(*found);
    }
    return chosen;
}

} // namespace

// Returns copies of the stores whose range reaches past their synced day.
QList<StoreFigures> ChainFigures::behind() const
{
    QList<StoreFigures> late;
    for (const StoreFigures &store : stores) {
        if (store.behind)
            late.append(store);
    }
    return late;
}

// An invalid syncedThrough prints as "-".
QString behindLine(const StoreFigures &store)
{
    return store.storeId + u" 資料至 "_s
           + (store.syncedThrough.isValid() ? store.syncedThrough.toString(u"yyyy/MM/dd"_s) : u"-"_s);
}

ChainFigures readChainFigures(db::Connection &central, const StoreChoice &choice, const reports::DateRange &range)
{
    const QList<StoreRecord> stores = chosenStores(central, choice);
    ChainFigures figures;
    // No stores or a reversed range gives empty figures with a zero check total, which
    // runChainReport reports as NoData.
    if (stores.isEmpty() || range.end < range.begin)
        return figures;
    QStringList ids;
    QStringList literals;
    for (const StoreRecord &store : stores) {
        ids.append(store.id);
        literals.append(quoteLiteral(store.id));
    }
    // Inclusive count: a range of one day gives 1.
    const int days = int(range.begin.daysTo(range.end)) + 1;
    // With "all" the store filter stays empty, so the statements are not restricted by store; rows
    // of stores outside the table of stores are then dropped by sumsByStoreDay.
    const ChainStatements sql{reports::sqlDayList(range.begin, range.end),
                              choice.all ? QString() : literals.join(u", "_s)};

    // Partitions of one store join and add up alone: the items of a store
    // are then looked up by check number in its own partition, not hashed
    // for the whole chain.
    central.execute(u"SELECT set_config('enable_partitionwise_join', 'on', false), "
                    u"set_config('enable_partitionwise_aggregate', 'on', false)"_s);
    // Set with is_local false, so both settings stay on for the rest of the connection's session,
    // not only one transaction.
    QHash<QString, QString> viewRates;
    for (db::Result rows = central.execute(sql.viewRates()); !rows.eof(); rows.next())
        viewRates.insert(rows.field(u"store_id"_s).text(), rows.field(u"ParamValue"_s).text());
    // The column order mirrors checkDays: index 0 is the count, 1 to 3 feed salesDay, and 4 onward
    // (PayAmt1 to 4, OtherAmt, CheckAmt) feed cashierDay.
    const StoreDaySums checkDays =
        sumsByStoreDay(central, sql.checkDays(),
                       {u"Checks"_s, u"CheckCustTotal"_s, u"ServiceAmt"_s, u"DiscountAmt"_s, u"PayAmt1"_s, u"PayAmt2"_s,
                        u"PayAmt3"_s, u"PayAmt4"_s, u"OtherAmt"_s, u"CheckAmt"_s},
                       ids, range.begin, days);
    const StoreDaySums items =
        sumsByStoreDay(central, sql.itemTotals(), {u"SumAmt"_s, u"ExpenseAmt"_s}, ids, range.begin, days);
    const StoreDaySums markdowns = sumsByStoreDay(central, sql.markdownTotals(), {u"SumAmt"_s}, ids, range.begin, days);

    // Each store's month total becomes one entry of this list, so monthTotal(chain) adds the
    // stores up the way a month adds up its days.
    reports::SalesMonth chain;
    chain.complete = true;
    for (const StoreRecord &store : stores) {
        const auto rate = viewRates.find(store.id);
        const reports::ReportContext scaling =
            scalingOf(store, rate == viewRates.end() ? std::nullopt : std::optional<QString>(*rate));
        StoreFigures figure;
        figure.storeId = store.id;
        figure.syncedThrough = store.syncedThrough;
        figure.behind = store.isBehind(range.end);
        reports::SalesMonth month;
        month.complete = true;
        for (int i = 0; i < days; ++i) {
            const QDate day = range.begin.addDays(i);
            // The grids were pre-filled for every id, so these lookups never miss.
            const QList<Decimal> &checks = checkDays[store.id][i];
            // The count is summed as a Decimal and turned into a whole number by dividing its raw
            // units by kUnit.
            figure.checks += checks[0].units() / Decimal::kUnit;
            month.days.append(
                reports::salesDay(scaling, day, checks.mid(1, 3), items[store.id][i], markdowns[store.id][i][0]));
            addCashier(figure.cashier, reports::cashierDay(scaling, day, checks.mid(4)));
        }
        figure.sales = reports::monthTotal(month);
        chain.days.append(figure.sales);
        // Checks and cashier sums are added directly, but the sales total is recomputed through
        // monthTotal, which gives a chain-wide average.
        figures.total.checks += figure.checks;
        addCashier(figures.total.cashier, figure.cashier);
        figures.stores.append(figure);
    }
    figures.total.sales = reports::monthTotal(chain);
    return figures;
}

namespace {

// The export kind, the title, four column headings and the failure section for one ChainKind.
struct ChainLayout
{
    QString kind;
    QString title;
    QStringList columns;
    FailedStep section;
};

// ChainKind::P, and any value outside the switch, fall through to the P layout.
ChainLayout layoutOf(ChainKind kind)
{
    switch (kind) {
    case ChainKind::Daily:
        return {u"chain-daily"_s, u"連鎖店日報表"_s, {u"店號"_s, u"營業淨額"_s, u"客數"_s, u"營業總額"_s}, FailedStep::ChainDailyReport};
    case ChainKind::F:
        return {u"chain-monthly-f"_s, u"連鎖店月報表 (F)"_s, {u"店號"_s, u"營業淨額"_s, u"客數"_s, u"支出"_s}, FailedStep::ChainReportF};
    case ChainKind::H:
        return {u"chain-monthly-h"_s, u"連鎖店月報表 (H)"_s, {u"店號"_s, u"營業淨額"_s, u"客數"_s, u"客單價"_s}, FailedStep::ChainReportH};
    case ChainKind::P:
        break;
    }
    return {u"chain-monthly-p"_s, u"連鎖店月報表 (P)"_s, {u"店號"_s, u"現金"_s, u"其他付款"_s, u"合計"_s}, FailedStep::ChainReportP};
}

// Amounts built by the lambda use the context's own formatting. The F expense and the H average
// use the Decimal's plain text instead. In an H row, the average cell is empty when customers ≤ 0.
QList<output::Cell> rowOf(const reports::ReportContext &context, ChainKind kind, const QString &label,
                          const StoreFigures &figures)
{
    using output::Cell;
    const auto amount = [&](const Decimal &x) { return Cell::amount(x, context.amount(x)); };
    const MonthDay &sales = figures.sales;
    const Cell customers = Cell::count(sales.customers, sales.customers.toPlainString());
    switch (kind) {
    case ChainKind::Daily:
        return {Cell::text(label), amount(sales.net), customers, amount(figures.cashier.total)};
    case ChainKind::F:
        return {Cell::text(label), amount(sales.net), customers, Cell::amount(sales.expenses, sales.expenses.toPlainString())};
    case ChainKind::H:
        return {Cell::text(label), amount(sales.net), customers,
                sales.customers <= Decimal(0) ? Cell::empty()
                                              : Cell::amount(sales.average, sales.average.toPlainString())};
    case ChainKind::P:
        break;
    }
    // For P rows, "other" payments are the cashier total minus cash.
    const Decimal others = figures.cashier.total - figures.cashier.cash;
    return {Cell::text(label), amount(figures.cashier.cash), amount(others), amount(figures.cashier.total)};
}

// `context` is the base report context, not a store's scaling; only display formatting comes from
// it here.
output::ReportModel buildReport(const reports::ReportContext &context, ChainKind kind,
                                const ChainLayout &layout, const reports::DateRange &range,
                                const ChainFigures &figures)
{
    output::ReportModel model;
    model.kind = layout.kind;
    model.title = layout.title;
    model.dates = {{u"from"_s, range.begin}, {u"to"_s, range.end}};
    model.exportColumns = 4;
    output::ModelBuilder b(model);
    reports::ReportHeading heading;
    heading.title = layout.title;
    heading.lines = {u"店數: "_s + QString::number(figures.stores.size())};
    heading.bodyLeftMargin = 200;
    // The daily report shows only the range's first day as a date line; the monthly kinds print
    // the whole period.
    if (kind == ChainKind::Daily)
        heading.lines.append(u"日期: "_s + context.displayDate(range.begin));
    else
        heading.period = range;
    for (const StoreFigures &late : figures.behind())
        heading.afterPeriod.append(behindLine(late));
    reports::buildHeading(b, context, heading);
    b.countInText(u"店數"_s, figures.stores.size());

    using output::Align;
    // One width per column; layout.columns holds four headings in every layout, matching these
    // four widths.
    const QList<int> widths = {1100, 1200, 600, 1000};
    QList<output::Column> columns;
    for (qsizetype c = 0; c < layout.columns.size(); ++c)
        columns.append({layout.columns.at(c), c == 0 ? Align::Left : Align::Right, widths.at(c),
                        c == 0 ? std::optional<Align>(Align::Center) : std::nullopt});
    output::Table &table = b.table(u"stores"_s, columns, true);
    table.headerColor = kYellow;
    table.repeatedHeaderColor = kYellow;
    table.totalsColor = kYellow;
    table.headerGap = 10;
    table.rowGap = 20;
    for (const StoreFigures &store : figures.stores)
        table.rows.append(rowOf(context, kind, store.storeId, store));
    table.totals.append(rowOf(context, kind, u"總合計"_s, figures.total));
    return model;
}

} // namespace

// The figures are read inside ReportRun's callback, so reading errors are handled as failures of
// the layout's section. A range whose end comes before its start is refused there.
reports::ReportOutcome runChainReport(const reports::ReportContext &context, ChainKind kind, const StoreChoice &choice,
                                      const reports::DateRange &range, output::ReportTarget &target,
                                      const reports::ReportOptions &options, ChainFigures *figuresOut)
{
    using Status = reports::ReportOutcome::Status;
    using reports::ReportRun;
    const ChainLayout layout = layoutOf(kind);
    const ReportRun::Steps steps{.section = layout.section,
                                 .reversedRange = ReportRun::ReversedRange::RefusedInSection,
                                 .columns = 4};
    reports::ReportOutcome outcome = ReportRun::run(
        context, range, target, options, steps, [&](ReportRun &run, reports::ReportOutcome &result) {
            const ChainFigures figures = readChainFigures(context.db(), choice, range);
            run.startPage();
            run.write(buildReport(context, kind, layout, range, figures));
            // Done only when at least one check was found across the chosen stores.
            result.status = figures.total.checks > 0 ? Status::Done : Status::NoData;
            if (figuresOut)
                *figuresOut = figures;
        });
    // On failure, the last recorded failure's text becomes the outcome message.
    if (outcome.status == Status::Failed && !outcome.failures.isEmpty())
        outcome.message = outcome.failures.last().error.text;
    return outcome;
}

} // namespace zelmora::chain
