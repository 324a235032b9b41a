/*
 * Builds the hourly sales report, which gives each business-day hour its count of settled,
 * unvoided checks, their customers and their sales. readHourlySales reads grouped rows from OCHECK
 * in batches of days and reads each row's hour with billHour. It adds each row into one of 24
 * slots ordered from the context's day-start hour, and rows with no readable hour only count
 * toward unreadable. buildHourlyReport turns the slots into a table covering openSpan, a total
 * row, footnotes and a chart, scaling sales as it goes. runHourlyReport reads first and stops as
 * no data when openSpan is empty; otherwise it starts a page and writes the model.
 */
#include "HourlyReport.h"

#include "DailyReport.h"
#include "MonthlyReport.h"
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

const ReportRun::Steps kSteps{.section = FailedStep::HourlyReport,
                              .reversedRange = ReportRun::ReversedRange::RefusedFirst,
                              .tellsCounting = true,
                              .tellsDone = true,
                              .columns = 6};

// Grouped by the bill time as stored: its form differs between stores, so
// the hour is read from it here rather than by each server's own functions.
QString sqlHourlySales(const QString &days)
{
    return u"SELECT BillTime, Count(*) as Checks, Sum(CustTotal) as Customers, Sum(CheckAmt) as Sales"_s
           + u" From OCHECK Where OPDate IN "_s + days + u"   AND BillTime <> '' "_s + u"   AND DelMark <> 'X' "_s
           + u" GROUP BY BillTime"_s;
}

// Sales are scaled here, but customers are not. The average per customer is the scaled sales
// divided by customers and rounded down, left empty when there are no customers. Example: sales
// 1000 and 3 customers give 333.
void addRow(output::Table &table, const ReportContext &context, const QString &label, const HourSales &sums,
            const Decimal &totalSales)
{
    using output::Cell;
    const Decimal sales = context.scaled(sums.sales);
    const QString share = salesShare(sales, totalSales);
    table.rows.append({Cell::text(label), Cell::count(sums.checks, QString::number(sums.checks)),
                       Cell::count(sums.customers, sums.customers.toPlainString()),
                       Cell::amount(sales, context.amount(sales)),
                       sums.customers > Decimal(0)
                           ? Cell::amount(sales.divFloor(sums.customers), context.amount(sales.divFloor(sums.customers)))
                           : Cell::empty(),
                       share.isEmpty() ? Cell::empty() : Cell::share(Decimal::fromText(share), share + u"%"_s)});
}

// Sales per hour of the open span as bars, the customers as a line.
output::Chart hourlyChart(const ReportContext &context, const HourlySales &sales)
{
    output::Chart chart = chartFor(context, u"各時段銷售額"_s);
    chart.series = {u"銷售額"_s};
    chart.lineName = u"客數"_s;
    // Only the open span becomes bars, each labelled by its clock hour; the customers ride along
    // as the line value.
    for (const HourSales &hour : sales.openSpan())
        chart.bars.append({QString::number(hour.hour), {context.scaled(hour.sales)}, false, {}, hour.customers});
    return chart;
}

QString hourLabel(int hour)
{
    // Example: hour 7 gives "07:00-07:59".
    const QString h = QString::number(hour).rightJustified(2, u'0');
    return h + u":00-"_s + h + u":59"_s;
}

QString compactDate(const QDate &date)
{
    return date.toString(u"yyyyMMdd"_s);
}

} // namespace

QList<HourSales> HourlySales::openSpan() const
{
    const auto hasChecks = [](const HourSales &h) { return h.checks > 0; };
    // Example: with checks only in slots 3 and 10, first points at slot 3.
    const auto first = std::find_if(hours.cbegin(), hours.cend(), hasChecks);
    if (first == hours.cend())
        return {};
    // base() of the reverse iterator points one past the last slot with checks, so in that example
    // the list runs from slot 3 through slot 10, empty slots between them included.
    const auto last = std::find_if(hours.crbegin(), hours.crend(), hasChecks).base();
    return QList<HourSales>(first, last);
}

int billHour(const QString &billTime)
{
    QString time = billTime.trimmed();
    // The time is taken from after the last space or 'T'. When neither is present both searches
    // give -1, and the whole string is used.
    const qsizetype split = std::max(time.lastIndexOf(u' '), time.lastIndexOf(u'T'));
    if (split >= 0)
        time = time.mid(split + 1);
    const qsizetype colon = time.indexOf(u':');
    // The hour before the colon must be one or two characters long. "13:05:00" gives 13 and "7:30"
    // gives 7, while "130:5" gives -1.
    if (colon < 1 || colon > 2)
        return -1;
    bool ok = false;
    const int hour = time.left(colon).toInt(&ok);
    return ok && hour >= 0 && hour < 24 ? hour : -1;
}

HourlySales readHourlySales(const ReportContext &context, const DateRange &range)
{
    HourlySales out;
    out.firstHour = context.dayStartHour;
    // Example: with a day start of 6, slot 0 holds hour 6, slot 17 holds hour 23 and slot 18 holds
    // hour 0.
    for (int i = 0; i < 24; ++i)
        out.hours.append({(out.firstHour + i) % 24, 0, {}, {}});
    // When the end comes before the begin, days is zero or less and no statement runs.
    const qint64 days = range.begin.daysTo(range.end) + 1;
    for (qint64 done = 0; done < days; done += kDaysPerStatement) {
        const QDate first = range.begin.addDays(done);
        const QDate last = std::min(range.end, first.addDays(kDaysPerStatement - 1));
        db::Result rows = context.db().execute(sqlHourlySales(sqlDayList(context, first, last)));
        for (; !rows.eof(); rows.next()) {
            // Count(*) comes back as a Decimal, and dividing its units by kUnit turns it into a
            // whole count.
            const qint64 checks = rows.field(u"Checks"_s).number().units() / Decimal::kUnit;
            const int hour = billHour(rows.field(u"BillTime"_s).text());
            if (hour < 0) {
                // A row whose hour can't be read still counts its checks here, but its customers
                // and sales are dropped.
                out.unreadable += checks;
                continue;
            }
            // Example: hour 2 with a first hour of 6 goes to slot (2 - 6 + 24) % 24 = 20.
            HourSales &sums = out.hours[(hour - out.firstHour + 24) % 24];
            sums.checks += checks;
            sums.customers += rows.field(u"Customers"_s).number();
            sums.sales += rows.field(u"Sales"_s).number();
        }
        rows.close();
    }
    return out;
}

output::ReportModel buildHourlyReport(const ReportContext &context, const DateRange &range,
                                      const HourlySales &figures)
{
    const bool oneDay = range.begin == range.end;
    output::ReportModel model;
    model.kind = u"hourly"_s;
    model.title = u"時段銷售表"_s + compactDate(range.begin) + (oneDay ? QString() : u"-"_s + compactDate(range.end));
    model.dates = oneDay ? QList<std::pair<QString, QDate>>{{u"date"_s, range.begin}}
                         : QList<std::pair<QString, QDate>>{{u"from"_s, range.begin}, {u"to"_s, range.end}};
    model.exportColumns = 6;

    output::ModelBuilder b(model);
    ReportHeading heading;
    heading.margins = kReceiptMargins;
    heading.title = u"時段銷售表"_s;
    heading.titleAlign = output::Align::Center;
    heading.lines = {u"店名: "_s + context.storeName};
    if (oneDay) {
        heading.lines.append(u"營業日: "_s + context.displayDate(range.begin) + u"("_s
                             + db::chineseWeekday(range.begin) + u")"_s);
    } else {
        heading.lines.append(u"期間: "_s + context.displayDate(range.begin));
        heading.lines.append(u"    - "_s + context.displayDate(range.end));
    }
    heading.exportBreak = true;
    buildHeading(b, context, heading);

    b.style = {.size = 9, .align = output::Align::Center, .spaceBefore = 20, .spaceAfter = 20};
    output::Table &table = b.table(u"hours"_s,
                                   {{u"時段"_s, output::Align::Left, 1060},
                                    {u"單數"_s, output::Align::Right, 410},
                                    {u"客數"_s, output::Align::Right, 430},
                                    {u"金額"_s, output::Align::Right, 870},
                                    {u"客單價"_s, output::Align::Right, 600},
                                    {u"比率"_s, output::Align::Right, 500}},
                                   true);
    // The total runs over all 24 slots, not just the open span, and its sales are scaled once as a
    // whole.
    HourSales total;
    for (const HourSales &h : figures.hours) {
        total.checks += h.checks;
        total.customers += h.customers;
        total.sales += h.sales;
    }
    const Decimal totalSales = context.scaled(total.sales);
    for (const HourSales &h : figures.openSpan())
        addRow(table, context, hourLabel(h.hour), h, totalSales);
    addRow(table, context, u"合計"_s, total, totalSales);

    b.style = {.size = 10, .spaceBefore = 100, .spaceAfter = 20};
    const QString unreadable = u"未列入(帳單時間無法辨識)"_s;
    // The unreadable count is handed to the builder every time, but it gets a printed line only
    // when it is above zero.
    b.countInText(unreadable, figures.unreadable);
    if (figures.unreadable > 0)
        b.line(unreadable + u": "_s + QString::number(figures.unreadable) + u"筆"_s);
    b.line(u"營業日自 "_s + QString::number(figures.firstHour).rightJustified(2, u'0') + u":00 起"_s);
    b.space(100);
    b.note(u"列印時間: "_s + context.now().toString(u"HH:mm"_s));
    b.chart(hourlyChart(context, figures));
    return model;
}

HourlyOutcome runHourlyReport(const ReportContext &context, const DateRange &range, output::ReportTarget &target,
                              const ReportOptions &options)
{
    return ReportRun::run<HourlyOutcome>(
        context, range, target, options, kSteps, [&](ReportRun &run, HourlyOutcome &outcome) {
            // If the read fails, the section is left without writing anything.
            if (!outcome.runSection(FailedStep::HoursSales,
                                    [&] { outcome.figures = readHourlySales(context, range); }))
                return;
            if (outcome.figures.openSpan().isEmpty()) {
                outcome.end(ReportOutcome::Status::NoData, u"沒有交易資料"_s, context);
                return;
            }
            // The page is started only once there is data to write.
            run.startPage();
            run.write(buildHourlyReport(context, range, outcome.figures));
            outcome.status = ReportOutcome::Status::Done;
        });
}

} // namespace zelmora::reports
