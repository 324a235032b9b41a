#pragma once

#include "db/Decimal.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::output {

/// One bar of a chart under its label: one value per series, stacked or side
/// by side as the chart says.
struct ChartBar
{
    QString label;
    QList<Decimal> values;
    /// A weekend's bar stands on a shaded band.
    bool shaded = false;
    /// Written beside a horizontal bar ("12,345  45%").
    QString valueText;
    /// The value of the line on the second axis, when the chart has one.
    std::optional<Decimal> line;
};

/// A chart as data: what the painter draws on any device. Amounts stay
/// exact here; only the painter turns them into lengths.
struct Chart
{
    enum class Shape {
        Columns,        ///< vertical bars along a time axis
        HorizontalBars, ///< one labelled bar a row, with its valueText
    };
    Shape shape = Shape::Columns;
    QString title;
    /// Names of the series, in the order of each bar's values; a legend is
    /// drawn when there are several.
    QStringList series;
    /// Several series stack on one bar; otherwise they stand side by side.
    bool stacked = false;
    QList<ChartBar> bars;
    /// The line's name; empty when the chart has no line.
    QString lineName;
    /// The average of the bars' totals, drawn dashed across the plot.
    std::optional<Decimal> average;
    /// How axis values are written (the installation's amount format).
    QString amountFormat = QStringLiteral("#,##0");
    /// How the line's axis values are written: counts as whole numbers,
    /// amounts in the amount format.
    QString lineFormat = QStringLiteral("#,##0");
    /// Said in place of the plot when no bar has a value.
    QString emptyText;

    bool isEmpty() const;
};

/// Round axis values: every tick a multiple of step, step 1, 2 or 5 × 10ⁿ
/// (at least 1), from a tick at or below the lowest value (and zero) to one
/// at or above the highest.
struct AxisTicks
{
    qint64 low = 0;
    qint64 high = 0;
    qint64 step = 1;
    QList<qint64> values() const;
};
AxisTicks axisTicks(double low, double high, int maxTicks = 5);
/// A tick's value as the axis writes it, in format.
QString tickText(qint64 value, const QString &format);

/// One entry of a column chart's legend: a series' swatch, the line or the
/// dashed average, with its name.
struct LegendEntry
{
    enum class Kind { Series, Line, Average };
    Kind kind = Kind::Series;
    int series = 0;
    QString text;
};
/// The legend of a column chart: the series when there are several, then
/// the line and the average.
QList<LegendEntry> legendEntries(const Chart &chart);

/// Where each thing of a chart goes in a box of the given size: the plot
/// area, each bar's rectangle (one per series value), the zero line, the
/// line's points, the average's height, the shaded bands. Lengths in the
/// box's units; text takes textHeight a line.
struct ChartGeometry
{
    bool empty = false;
    bool horizontal = false;
    QRectF plot;
    AxisTicks ticks;
    AxisTicks lineTicks;
    /// Columns: the height of zero; horizontal bars: its x.
    double zero = 0;
    struct Bar
    {
        int bar = 0;
        int series = 0;
        QRectF rect;
    };
    QList<Bar> bars;
    /// The centre of each bar's slot along the category axis.
    QList<double> centres;
    QList<QPointF> linePoints;
    std::optional<double> averageAt;
    QList<QRectF> shaded;
    /// Where each legend entry starts (series, then the line, then the
    /// average), wrapped onto as many rows above the plot as they need.
    QList<QPointF> legend;
    /// Every how many bars a label is written, so that labels never overlap.
    int labelEvery = 1;
    /// Position of a tick value along the value axis.
    double valueAt(double value) const;
    double lineValueAt(double value) const;
};
ChartGeometry chartGeometry(const Chart &chart, const QSizeF &size, double textHeight);
/// The height a chart wants at a width: a column chart about three fifths
/// of it, bars a row of text each.
double chartHeight(const Chart &chart, double width, double textHeight);

/// How long a chart period of a range is: a day up to 62 days, a week
/// (Monday to Sunday, cut at the range's ends) up to two years, a month beyond.
enum class PeriodLength { Day, Week, Month };
PeriodLength periodLength(const QDate &from, const QDate &to);

/// The days from..to as chart periods of periodLength.
struct ChartPeriod
{
    QDate first;
    QDate last;
    QString label;
    /// A Saturday or a Sunday, shown as one bar.
    bool weekend = false;
};
QList<ChartPeriod> chartPeriods(const QDate &from, const QDate &to);
/// The index of the period that holds date, or -1.
qsizetype periodOf(const QList<ChartPeriod> &periods, const QDate &date);

} // namespace zelmora::output
