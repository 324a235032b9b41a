/*
 * Builds the charts of the day, month, cashier and comparison reports. chartFor gives every chart
 * its title, amount format and empty text. rangeChart splits a date range into chart periods, one
 * bar each, and adds each day's values to the bar its date falls in. monthlySalesChart,
 * cashierChart and comparisonChart turn their report's days into DayValues, call rangeChart, then
 * set stacking and the average. paymentShareChart instead draws one horizontal bar per payment
 * kind of a day.
 */
#include "ReportCharts.h"

#include "DailyReport.h"
#include "ReportContext.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

QString periodWord(const DateRange &range)
{
    // Month breaks out to the shared return, so a month-long period also gets the monthly word.
    switch (output::periodLength(range.begin, range.end)) {
    case output::PeriodLength::Day:
        return u"每日"_s;
    case output::PeriodLength::Week:
        return u"每週"_s;
    case output::PeriodLength::Month:
        break;
    }
    return u"每月"_s;
}

// A month as the installation writes its dates, less the day ("113/05" in
// the ROC calendar); a compact form gets a slash before its month.
QString monthLabel(const ReportContext &context, const QDate &date)
{
    // Tests the first of the month: if it and the second display alike, or the display does not
    // end in "01", it is returned whole.
    const QDate first(date.year(), date.month(), 1);
    const QString shown = context.displayDate(first);
    if (shown == context.displayDate(first.addDays(1)) || !shown.endsWith(u"01"_s))
        return shown;
    // Examples: "113/05/01" loses "01" and then the separator, giving "113/05"; a compact
    // "1130501" becomes "11305", and a slash goes before its month, giving "113/05".
    QString label = shown.chopped(2);
    const QString &separator = context.dates.separator;
    if (!separator.isEmpty() && label.endsWith(separator))
        label.chop(separator.size());
    else if (label.size() > 2 &&
             std::all_of(label.cbegin(), label.cend(), [](QChar c) { return c.isDigit(); }))
        label.insert(label.size() - 2, u'/');
    return label;
}

QString shareText(const Decimal &part, const Decimal &whole)
{
    // No share for a whole of zero or less. The share is floored: 333 of 1000 gives "  33%".
    if (whole <= Decimal(0))
        return {};
    return u"  "_s + (part * Decimal(100)).divFloor(whole).format(u"0"_s) + u"%"_s;
}

} // namespace

output::Chart chartFor(const ReportContext &context, const QString &title)
{
    output::Chart chart;
    chart.title = title;
    chart.amountFormat = context.amountFormat;
    chart.emptyText = u"此期間無交易資料"_s;
    return chart;
}

output::Chart paymentShareChart(const ReportContext &context, const PayTypeTotals &t, const Decimal &checkTotal)
{
    output::Chart chart = chartFor(context, u"付款方式比例"_s);
    chart.shape = output::Chart::Shape::HorizontalBars;
    chart.emptyText = u"本日無交易資料"_s;
    const auto add = [&](const QString &name, const Decimal &amount) {
        // Each bar's text is its amount followed by its share of checkTotal.
        chart.bars.append({name.trimmed(), {amount}, false, context.amount(amount) + shareText(amount, checkTotal), {}});
    };
    add(u"收銀現金"_s, t.cashAmount);
    // Only types with a nonzero amount get a bar; a blank name becomes "付款" with the type's number
    // counted from 1.
    for (std::size_t i = 0; i < t.names.size(); ++i) {
        if (!t.amounts[i].isZero())
            add(t.names[i].trimmed().isEmpty() ? u"付款%1"_s.arg(i + 1) : t.names[i], t.amounts[i]);
    }
    if (!t.otherAmount.isZero())
        add(u"其他"_s, t.otherAmount);
    return chart;
}

output::Chart rangeChart(const ReportContext &context, const QDate &from, const QDate &to, const QString &title,
                         const QStringList &series, const QList<DayValues> &days, const QString &lineName)
{
    output::Chart chart = chartFor(context, title);
    chart.series = series;
    chart.stacked = series.size() > 1;
    chart.lineName = lineName;
    const QList<output::ChartPeriod> periods = output::chartPeriods(from, to);
    // Month-long periods are labelled by monthLabel; other lengths keep the label from
    // chartPeriods.
    const bool byMonth = output::periodLength(from, to) == output::PeriodLength::Month;
    for (const output::ChartPeriod &period : periods) {
        output::ChartBar bar{byMonth ? monthLabel(context, period.first) : period.label,
                             QList<Decimal>(series.size()), period.weekend, {}, {}};
        // The line starts at zero only when a line is named, so day lines are added only then and
        // are ignored otherwise.
        if (!lineName.isEmpty())
            bar.line = Decimal();
        chart.bars.append(bar);
    }
    for (const DayValues &day : days) {
        const qsizetype i = output::periodOf(periods, day.date);
        // Days outside every period are skipped.
        if (i < 0)
            continue;
        output::ChartBar &bar = chart.bars[i];
        // Only the values both lists have are added; extra values on either side are ignored.
        for (qsizetype s = 0; s < bar.values.size() && s < day.values.size(); ++s)
            bar.values[s] += day.values.at(s);
        if (bar.line && day.line)
            *bar.line += *day.line;
    }
    // Only a single series gets an average: the mean over bars with a nonzero value, half up, so
    // bars 100, 0 and 50 give 75.
    if (series.size() == 1 && !chart.bars.isEmpty()) {
        Decimal total;
        int counted = 0;
        for (const output::ChartBar &bar : std::as_const(chart.bars)) {
            total += bar.values.first();
            counted += bar.values.first().isZero() ? 0 : 1;
        }
        chart.average = counted == 0 ? Decimal() : total.divRoundHalfUp(Decimal(counted));
    }
    return chart;
}

output::Chart monthlySalesChart(const ReportContext &context, MonthlyKind kind, const DateRange &range,
                                const QList<MonthDay> &days)
{
    const bool expenses = kind == MonthlyKind::F;
    QList<DayValues> values;
    values.reserve(days.size());
    // Expenses are booked as negative items; the line shows what was spent.
    for (const MonthDay &day : days)
        values.append({day.date, {day.net}, expenses ? Decimal() - day.expenses : day.customers});
    const QString lineName = expenses ? u"支出"_s : u"客數"_s;
    output::Chart chart =
        rangeChart(context, range.begin, range.end, periodWord(range) + u"營業淨額與"_s + lineName,
                   {u"營業淨額"_s}, values, lineName);
    // Only the expenses line is an amount; the customer count keeps the line's own format.
    if (expenses)
        chart.lineFormat = context.amountFormat;
    return chart;
}

output::Chart cashierChart(const ReportContext &context, const DateRange &range,
                           const std::array<QString, 4> &names, const QList<CashierDay> &days)
{
    // Series order is cash, the four types, then other, the same order as each day's values below.
    QStringList series = {u"現金"_s};
    for (std::size_t i = 0; i < names.size(); ++i)
        series.append(names[i].trimmed().isEmpty() ? u"付款%1"_s.arg(i + 1) : names[i].trimmed());
    series.append(u"其它"_s);
    QList<DayValues> values;
    values.reserve(days.size());
    for (const CashierDay &day : days)
        values.append({day.date, {day.cash, day.pay[0], day.pay[1], day.pay[2], day.pay[3], day.other}, {}});

    // A payment type nobody used would only crowd the legend.
    for (qsizetype s = series.size() - 1; s > 0; --s) {
        const bool used = std::any_of(values.cbegin(), values.cend(),
                                      [s](const DayValues &day) { return !day.values.at(s).isZero(); });
        if (used)
            continue;
        series.removeAt(s);
        for (DayValues &day : values)
            day.values.removeAt(s);
    }
    output::Chart chart =
        rangeChart(context, range.begin, range.end, periodWord(range) + u"現金與其他付款"_s, series, values);
    // Always stacked, even when one series is left, and never averaged.
    chart.stacked = true;
    chart.average.reset();
    return chart;
}

output::Chart comparisonChart(const ReportContext &context, const ComparedPeriods &periods)
{
    const PeriodFigures &current = periods[std::size_t(Period::Current)];
    QList<DayValues> days;
    const QDate from = current.range.begin;
    // One entry per day of the current period; an earlier period shorter than it gives zero for
    // the missing days.
    for (qsizetype i = 0; i < current.dailyNet.size(); ++i) {
        DayValues day{from.addDays(i), {}, {}};
        for (const PeriodFigures &period : periods)
            day.values.append(i < period.dailyNet.size() ? period.dailyNet.at(i) : Decimal());
        days.append(day);
    }
    output::Chart chart = rangeChart(context, from, current.range.end, u"營業淨額比較"_s,
                                     {u"本期"_s, u"前期"_s, u"去年同期"_s}, days);
    // Side by side, since the three periods' nets for the same day must not add up.
    chart.stacked = false;
    return chart;
}

} // namespace zelmora::reports
