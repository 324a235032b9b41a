/*
 * Turns chart data into positions and splits date ranges into chart periods. chartGeometry is the
 * entry point: an empty chart gets only a plot box, horizontal bars get label and value-text
 * margins, and columns get a wrapped legend on top, tick-width margins, a line axis whose zero
 * shareZero aligns with the bars' zero, and per-bar slots with shaded bands and thinned labels.
 * Both shapes take the value range, round it with axisTicks and place rectangles through valueAt,
 * which needs ticks filled first. chartPeriods cuts a range into days, weeks or months, and
 * periodOf finds a date's period by binary search.
 */
#include "Chart.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// Lengths are drawing only: an amount becomes a double here and nowhere else.
double toDouble(const Decimal &x)
{
    return double(x.units()) / double(Decimal::kUnit);
}

// A range whose from.daysTo(to) is under this, that is at most 62 days counted inclusively, is
// charted one bar per day.
constexpr int kMaxDailyBars = 62;

} // namespace

bool Chart::isEmpty() const
{
    // A chart is empty only when every bar value and every line value is zero or absent; a chart
    // with no bars counts as empty.
    for (const ChartBar &bar : bars) {
        for (const Decimal &v : bar.values) {
            if (!v.isZero())
                return false;
        }
        if (bar.line && !bar.line->isZero())
            return false;
    }
    return true;
}

QString tickText(qint64 value, const QString &format)
{
    // value is a whole number of amounts; multiplying by kUnit makes it a Decimal, so tick labels
    // read in the same format as the amounts.
    return Decimal::fromUnits(value * Decimal::kUnit).format(format);
}

QList<LegendEntry> legendEntries(const Chart &chart)
{
    QList<LegendEntry> entries;
    // A single series needs no swatch, so series entries appear only from two series up, each
    // carrying its index.
    if (chart.series.size() > 1) {
        for (qsizetype s = 0; s < chart.series.size(); ++s)
            entries.append({LegendEntry::Kind::Series, int(s), chart.series.at(s)});
    }
    if (!chart.lineName.isEmpty())
        entries.append({LegendEntry::Kind::Line, 0, chart.lineName});
    if (chart.average)
        entries.append(
            {LegendEntry::Kind::Average, 0, u"平均 "_s + chart.average->format(chart.amountFormat)});
    return entries;
}

QList<qint64> AxisTicks::values() const
{
    QList<qint64> out;
    // Needs step above 0, which axisTicks ensures; low -20, high 60 and step 20 yield -20, 0, 20,
    // 40, 60.
    for (qint64 v = low; v <= high; v += step)
        out.append(v);
    return out;
}

AxisTicks axisTicks(double low, double high, int maxTicks)
{
    // Zero is always inside the range, so bars grow from a visible zero line; a span under 1 is
    // widened to 1, keeping log10 finite.
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (high - low < 1)
        high = low + 1;
    const double range = high - low;
    // magnitude is the power of ten at or below range/maxTicks, and the step is the first of 1, 2,
    // 5 or 10 times it that fits the range in maxTicks steps. For 0..1234 with 5 ticks, 246.8
    // gives magnitude 100; 12.34 and 6.17 steps exceed 5, 2.47 fits, so the step is 500 and the
    // ticks run 0..1500.
    const double magnitude = std::pow(10.0, std::floor(std::log10(range / std::max(1, maxTicks))));
    double step = 10 * magnitude;
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
        if (range / (f * magnitude) <= maxTicks) {
            step = f * magnitude;
            break;
        }
    }
    AxisTicks ticks;
    // Rounded to a whole number of at least 1, since ticks are whole amounts; low and high are
    // then pushed outward to multiples of the step.
    ticks.step = std::max<qint64>(1, qint64(std::llround(step)));
    ticks.low = qint64(std::floor(low / double(ticks.step))) * ticks.step;
    ticks.high = qint64(std::ceil(high / double(ticks.step))) * ticks.step;
    return ticks;
}

double ChartGeometry::valueAt(double value) const
{
    // A linear map from ticks.low..ticks.high onto the plot: columns grow upward from plot.bottom,
    // and horizontal bars grow rightward from plot.left.
    const double share = (value - double(ticks.low)) / double(ticks.high - ticks.low);
    return horizontal ? plot.left() + share * plot.width() : plot.bottom() - share * plot.height();
}

double ChartGeometry::lineValueAt(double value) const
{
    // Always vertical, since only column charts place a line.
    const double share = (value - double(lineTicks.low)) / double(lineTicks.high - lineTicks.low);
    return plot.bottom() - share * plot.height();
}

namespace {

// A text's width estimated from its characters: a wide (Chinese) character
// one em, others a little over half; the painter draws with real metrics,
// the estimate only keeps room.
double textWidth(const QString &text, double textHeight)
{
    const double em = textHeight / 1.4;
    double width = 0;
    // 0x2E80 starts the CJK radicals block, so it and every code point above it count as wide.
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? em : 0.58 * em;
    return width;
}

double widest(const QList<ChartBar> &bars, double textHeight, QString ChartBar::*text)
{
    double width = 0;
    // text is a member pointer, so the same loop measures either the labels or the value texts.
    for (const ChartBar &bar : bars)
        width = std::max(width, textWidth(bar.*text, textHeight));
    return width;
}

// The lowest and highest the value axis must reach: the stacks' negative
// and positive sums, or each value alone when the series stand side by side.
std::pair<double, double> valueRange(const Chart &chart)
{
    double low = 0;
    double high = 0;
    for (const ChartBar &bar : chart.bars) {
        double below = 0;
        double above = 0;
        for (const Decimal &v : bar.values) {
            const double x = toDouble(v);
            // When stacked, negatives and positives sum apart, so values 5, -2, 3 reach -2 and 8;
            // side by side, the same values reach -2 and 5.
            if (chart.stacked) {
                (x < 0 ? below : above) += x;
            } else {
                below = std::min(below, x);
                above = std::max(above, x);
            }
        }
        low = std::min(low, below);
        high = std::max(high, above);
    }
    return {low, high};
}

// Each value of a bar as a rectangle from the zero line, or stacked on the
// values before it with the same sign.
void placeBars(const Chart &chart, ChartGeometry &g, double thickness)
{
    // At least 1, so side-by-side widths never divide by zero when the series list is empty.
    const qsizetype seriesCount = std::max<qsizetype>(1, chart.series.size());
    for (qsizetype i = 0; i < chart.bars.size(); ++i) {
        const ChartBar &bar = chart.bars.at(i);
        double above = 0;
        double below = 0;
        for (qsizetype s = 0; s < bar.values.size(); ++s) {
            const double x = toDouble(bar.values.at(s));
            double from = 0;
            // Each stacked value starts where the last value of its sign ended, so 5, -2, 3 become
            // 0..5, 0..-2 and 5..8.
            if (chart.stacked)
                from = x < 0 ? below : above;
            const double to = from + x;
            if (chart.stacked)
                (x < 0 ? below : above) = to;
            const double a = g.valueAt(from);
            const double b = g.valueAt(to);
            double across = g.centres.at(i) - thickness / 2;
            double width = thickness;
            // Side by side, the thickness is split evenly, and series s takes the s-th slice from
            // the slot's leading edge.
            if (!chart.stacked) {
                width = thickness / double(seriesCount);
                across += width * double(s);
            }
            // min and abs keep the size positive whichever side of zero the value lies.
            const QRectF rect = g.horizontal ? QRectF(QPointF(std::min(a, b), across), QSizeF(std::abs(b - a), width))
                                             : QRectF(QPointF(across, std::min(a, b)), QSizeF(width, std::abs(b - a)));
            g.bars.append({int(i), int(s), rect});
        }
    }
}

// The bars' and the line's axes get as many steps below and above zero as
// each other, so that both zeros lie on one line and each grid line carries
// a round value of both.
void shareZero(AxisTicks &a, AxisTicks &b)
{
    // low is at most 0 and high at least 0, and both are step multiples, so the divisions are
    // exact. For a = -1000..3000 with step 1000 and b = 0..50 with step 10, below is 1 and above
    // is 5, so a becomes -1000..5000 and b becomes -10..50.
    const qint64 below = std::max(-a.low / a.step, -b.low / b.step);
    const qint64 above = std::max(a.high / a.step, b.high / b.step);
    for (AxisTicks *t : {&a, &b}) {
        t->low = -below * t->step;
        t->high = above * t->step;
    }
}

double widestTick(const AxisTicks &ticks, const QString &format, double textHeight)
{
    double width = 0;
    for (const qint64 v : ticks.values())
        width = std::max(width, textWidth(tickText(v, format), textHeight));
    return width;
}

// The legend's entries left to right, a new row where the next would pass
// the right edge; the y of the row below the last.
double placeLegend(const Chart &chart, ChartGeometry &g, double width, double th)
{
    double x = 0;
    // The first row sits at 1.5 text heights and each further row 1.2 lower; the plot starts 1.5
    // below the last row, or at 1.6 with no legend.
    double y = th * 1.5;
    for (const LegendEntry &entry : legendEntries(chart)) {
        const double swatch = entry.kind == LegendEntry::Kind::Series ? th * 0.65 : th * 0.95;
        const double entryWidth = swatch + textWidth(entry.text, th) + th * 0.7;
        // The x > 0 test keeps an entry wider than the box from leaving an empty row before it.
        if (x > 0 && x + entryWidth > width) {
            x = 0;
            y += th * 1.2;
        }
        g.legend.append(QPointF(x, y));
        x += entryWidth;
    }
    return g.legend.isEmpty() ? th * 1.6 : y + th * 1.5;
}

ChartGeometry columnGeometry(const Chart &chart, const QSizeF &size, double th)
{
    ChartGeometry g;
    const double top = placeLegend(chart, g, size.width(), th);
    const auto [low, high] = valueRange(chart);
    // valueRange starts from 0, so the ticks include zero even when every value is positive.
    g.ticks = axisTicks(low, high);
    const bool hasLine = !chart.lineName.isEmpty();
    if (hasLine) {
        double lineLow = 0;
        double lineHigh = 0;
        for (const ChartBar &bar : chart.bars) {
            if (bar.line) {
                lineLow = std::min(lineLow, toDouble(*bar.line));
                lineHigh = std::max(lineHigh, toDouble(*bar.line));
            }
        }
        // The line's range also starts at 0, so both axes hold zero before shareZero lines their
        // zeros up.
        g.lineTicks = axisTicks(lineLow, lineHigh);
        shareZero(g.ticks, g.lineTicks);
    }
    // The left margin fits the widest bar tick label; the right margin fits the line's tick labels
    // when there is a line.
    const double left = widestTick(g.ticks, chart.amountFormat, th) + th * 0.5;
    const double right = hasLine ? widestTick(g.lineTicks, chart.lineFormat, th) + th * 0.6 : th * 0.6;
    // At least 1 wide and high, so even a tiny box gives a non-zero plot and no division by zero
    // later.
    g.plot = QRectF(left, top, std::max(1.0, size.width() - left - right),
                    std::max(1.0, size.height() - top - th * 1.6));
    g.zero = g.valueAt(0);
    const qsizetype n = chart.bars.size();
    // n bars share the width equally, and each bar takes 70% of its slot so that gaps show between
    // them.
    const double slotWidth = g.plot.width() / double(std::max<qsizetype>(1, n));
    for (qsizetype i = 0; i < n; ++i) {
        g.centres.append(g.plot.left() + slotWidth * (double(i) + 0.5));
        if (chart.bars.at(i).shaded)
            g.shaded.append(QRectF(g.plot.left() + slotWidth * double(i), g.plot.top(), slotWidth, g.plot.height()));
    }
    placeBars(chart, g, slotWidth * 0.7);
    const double label = widest(chart.bars, th, &ChartBar::label) + th * 0.3;
    // Labels 50 wide in slots 20 wide give ceil(2.5) = 3, so a label is written on every third
    // bar.
    g.labelEvery = std::max(1, int(std::ceil(label / slotWidth)));
    if (hasLine) {
        for (qsizetype i = 0; i < n; ++i) {
            // Bars without a line value are skipped, so linePoints can hold fewer points than
            // there are bars.
            if (const auto &v = chart.bars.at(i).line)
                g.linePoints.append(QPointF(g.centres.at(i), g.lineValueAt(toDouble(*v))));
        }
    }
    if (chart.average)
        g.averageAt = g.valueAt(toDouble(*chart.average));
    return g;
}

ChartGeometry barGeometry(const Chart &chart, const QSizeF &size, double th)
{
    ChartGeometry g;
    g.horizontal = true;
    const double top = th * 1.6;
    // Labels take the left margin and value texts the right, each as wide as its widest text.
    const double left = widest(chart.bars, th, &ChartBar::label) + th * 0.5;
    const double right = widest(chart.bars, th, &ChartBar::valueText) + th * 0.5;
    g.plot = QRectF(left, top, std::max(1.0, size.width() - left - right), std::max(1.0, size.height() - top - th * 0.4));
    const auto [low, high] = valueRange(chart);
    g.ticks = axisTicks(low, high);
    g.zero = g.valueAt(0);
    const qsizetype n = chart.bars.size();
    const double row = g.plot.height() / double(std::max<qsizetype>(1, n));
    for (qsizetype i = 0; i < n; ++i)
        g.centres.append(g.plot.top() + row * (double(i) + 0.5));
    // A bar is at most one text height thick however tall its row.
    placeBars(chart, g, std::min(row * 0.7, th));
    return g;
}

} // namespace

ChartGeometry chartGeometry(const Chart &chart, const QSizeF &size, double textHeight)
{
    // An empty chart gets only a plot box below the title band, for emptyText, with no ticks or
    // bars.
    if (chart.isEmpty()) {
        ChartGeometry g;
        g.empty = true;
        g.horizontal = chart.shape == Chart::Shape::HorizontalBars;
        g.plot = QRectF(QPointF(0, textHeight * 1.6), QSizeF(size.width(), std::max(1.0, size.height() - textHeight * 1.6)));
        return g;
    }
    return chart.shape == Chart::Shape::HorizontalBars ? barGeometry(chart, size, textHeight)
                                                       : columnGeometry(chart, size, textHeight);
}

double chartHeight(const Chart &chart, double width, double textHeight)
{
    if (chart.isEmpty())
        return textHeight * 4;
    // Two text heights plus 1.5 per bar, so 10 bars want 17 text heights.
    if (chart.shape == Chart::Shape::HorizontalBars)
        return textHeight * (2.0 + 1.5 * double(chart.bars.size()));
    // Columns want 0.62 of the width, held between 12 and 30 text heights; at width 1000 and text
    // height 20, 620 is capped at 600.
    return std::clamp(width * 0.62, textHeight * 12, textHeight * 30);
}

PeriodLength periodLength(const QDate &from, const QDate &to)
{
    // A to 61 days after from is charted by day and 62 days after by week; from two years on it is
    // charted by month.
    if (from.daysTo(to) < kMaxDailyBars)
        return PeriodLength::Day;
    return to < from.addYears(2) ? PeriodLength::Week : PeriodLength::Month;
}

QList<ChartPeriod> chartPeriods(const QDate &from, const QDate &to)
{
    QList<ChartPeriod> periods;
    if (!from.isValid() || !to.isValid() || to < from)
        return periods;
    const PeriodLength length = periodLength(from, to);
    if (length == PeriodLength::Day) {
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            // The first day and each 1st of a month show month/day, and other days only their
            // number; dayOfWeek 6 and 7 mark the weekend.
            const bool first = d == from || d.day() == 1;
            periods.append({d, d, first ? u"%1/%2"_s.arg(d.month()).arg(d.day()) : QString::number(d.day()),
                            d.dayOfWeek() >= 6});
        }
    } else if (length == PeriodLength::Week) {
        for (QDate d = from; d <= to;) {
            // Each week ends on the coming Sunday (dayOfWeek 7) or at to, whichever comes first,
            // so the first and last weeks can be short.
            const QDate sunday = std::min(to, d.addDays(7 - d.dayOfWeek()));
            periods.append({d, sunday, u"%1/%2"_s.arg(d.month()).arg(d.day()), false});
            d = sunday.addDays(1);
        }
    } else {
        for (QDate d = from; d <= to;) {
            // A month ends on its last day or at to; its label is the year and a two-digit month.
            const QDate monthEnd = std::min(to, QDate(d.year(), d.month(), d.daysInMonth()));
            periods.append({d, monthEnd, u"%1/%2"_s.arg(d.year()).arg(d.month(), 2, 10, QChar(u'0')), false});
            d = monthEnd.addDays(1);
        }
    }
    return periods;
}

qsizetype periodOf(const QList<ChartPeriod> &periods, const QDate &date)
{
    // The periods are sorted and contiguous, so lower_bound finds the first one ending on or after
    // date; the first <= date test turns dates before the range into -1, and dates after it fall
    // off the end.
    const auto it = std::lower_bound(periods.begin(), periods.end(), date,
                                     [](const ChartPeriod &p, const QDate &d) { return p.last < d; });
    return it != periods.end() && it->first <= date ? it - periods.begin() : -1;
}

} // namespace zelmora::output
