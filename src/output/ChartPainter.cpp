/*
 * Draws one chart, with its title, legend, shaded bands, value grid, bars, zero line, average
 * line, overlaid line and category labels, into any QPainter. Positions come from the
 * ChartGeometry that chartGeometry computes for the box size and font height. ChartDrawing keeps
 * the painter, the chart and that geometry, and each draw step paints over the ones before it, so
 * the call order in draw() sets the stacking. paintChart is the shared entry point: chartSvg and
 * chartImage go through it, while receiptChartImage builds its drawing directly with black in
 * place of the line colour and no anti-aliasing, then dithers the result to one bit per pixel.
 */
#include "ChartPainter.h"

#include "Chart.h"
#include "Document.h"
#include "OutputFile.h"
#include "PageFonts.h"
#include "ReportModel.h"
#include "base/Error.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// Grey levels far enough apart to stay apart on a receipt printer's
// dithered dots (99, 201, 128, 153, 58, 178).
const std::array<QColor, 6> kSeriesColors = {QColor(0x2f, 0x6f, 0xb0), QColor(0xb8, 0xcd, 0xe6),
                                             QColor(0x5a, 0x9e, 0x4b), QColor(0xe0, 0x8a, 0x2c),
                                             QColor(0x4a, 0x2a, 0x66), QColor(0xd8, 0xb2, 0x4a)};
const QColor kLineColor(0xc0, 0x39, 0x2b);
const QColor kShade(0xec, 0xec, 0xec);
const QColor kGrid(0xd0, 0xd4, 0xd8);
const QColor kText(0x1d, 0x23, 0x27);

QColor seriesColor(int series)
{
    // The modulo wraps series past the sixth back to the start, so series 7 gets 7 % 6 = 1, the
    // second colour.
    return kSeriesColors.at(std::size_t(series) % kSeriesColors.size());
}

class ChartDrawing
{
public:
    // The geometry reads th, so th must stay declared before g in the field list. thin is 6% of
    // the text height, for example 0.78 px for 13 px text.
    ChartDrawing(QPainter &painter, const Chart &chart, const QRectF &box, const QFont &font,
                 const QColor &lineColor = kLineColor)
        : p(painter), chart(chart), size(box.size()), font(font), th(QFontMetricsF(font).height()),
          g(chartGeometry(chart, box.size(), th)), thin(th * 0.06), lineColor(lineColor)
    {
        // The translation stays on the painter, and paintChart's save/restore is what undoes it
        // for the caller.
        p.translate(box.topLeft());
        p.setFont(font);
    }

    void draw()
    {
        title();
        // An empty chart shows only its title and the empty text centred in the plot area.
        if (g.empty) {
            text(g.plot, Qt::AlignCenter, chart.emptyText);
            return;
        }
        // Horizontal charts skip the legend, shading and value axis and label each bar on its own
        // row instead.
        if (g.horizontal) {
            horizontalBars();
            return;
        }
        legend();
        for (const QRectF &band : g.shaded)
            p.fillRect(band, kShade);
        valueAxis();
        bars();
        zeroLine();
        averageLine();
        line();
        categoryLabels();
    }

private:
    void text(const QRectF &rect, int flags, const QString &s, const QColor &color = kText)
    {
        p.setPen(color);
        // TextDontClip lets text run past its rectangle, because the rectangles only approximate
        // the text's size.
        p.drawText(rect, flags | Qt::TextDontClip, s);
    }

    void title()
    {
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        text(QRectF(0, 0, size.width(), th * 1.4), Qt::AlignLeft | Qt::AlignVCenter, chart.title);
        p.setFont(font);
    }

    // A swatch and a name for each series, the line and the average.
    void legend()
    {
        const QList<LegendEntry> entries = legendEntries(chart);
        const QFontMetricsF metrics(font);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const LegendEntry &entry = entries.at(i);
            // g.legend is read by the same index as legendEntries(chart), so both must list the
            // entries in the same order.
            double x = g.legend.at(i).x();
            const double y = g.legend.at(i).y();
            if (entry.kind == LegendEntry::Kind::Series) {
                // A square half the text height, set 0.25 th down so that it is centred in its
                // th-high row.
                p.fillRect(QRectF(x, y + th * 0.25, th * 0.5, th * 0.5), seriesColor(entry.series));
                x += th * 0.65;
            } else {
                // Any entry that is not a series or the line is the average, so it gets the dashed
                // average pen.
                p.setPen(entry.kind == LegendEntry::Kind::Line ? QPen(lineColor, thin * 2) : averagePen());
                p.drawLine(QPointF(x, y + th * 0.5), QPointF(x + th * 0.8, y + th * 0.5));
                x += th * 0.95;
            }
            text(QRectF(x, y, metrics.horizontalAdvance(entry.text) + th * 0.2, th),
                 Qt::AlignLeft | Qt::AlignVCenter, entry.text);
        }
    }

    QPen averagePen() const
    {
        QPen pen(kText, thin * 1.5);
        // Qt measures dash lengths in pen widths: 4 widths drawn, 3 left blank.
        pen.setDashPattern({4, 3});
        return pen;
    }

    void valueAxis()
    {
        // Each tick draws a grid line across the plot and a label that ends 0.25 th left of the
        // plot.
        for (const qint64 v : g.ticks.values()) {
            const double y = g.valueAt(double(v));
            p.setPen(QPen(kGrid, thin));
            p.drawLine(QPointF(g.plot.left(), y), QPointF(g.plot.right(), y));
            text(QRectF(0, y - th / 2, g.plot.left() - th * 0.25, th), Qt::AlignRight | Qt::AlignVCenter,
                 tickText(v, chart.amountFormat));
        }
        // The right-hand scale for the line appears only when the line has a name, and its labels
        // use the line colour.
        if (chart.lineName.isEmpty())
            return;
        for (const qint64 v : g.lineTicks.values())
            text(QRectF(g.plot.right() + th * 0.25, g.lineValueAt(double(v)) - th / 2,
                        size.width() - g.plot.right(), th),
                 Qt::AlignLeft | Qt::AlignVCenter, tickText(v, chart.lineFormat), lineColor);
    }

    void bars()
    {
        for (const ChartGeometry::Bar &bar : g.bars)
            p.fillRect(bar.rect, seriesColor(bar.series));
        if (!chart.stacked)
            return;
        // A white seam between stacked parts, which tells them apart where
        // two shades dither alike.
        p.setPen(QPen(Qt::white, thin * 1.5));
        // Without clearing the brush, drawRect would fill over the bars as well as outlining them.
        p.setBrush(Qt::NoBrush);
        for (const ChartGeometry::Bar &bar : g.bars)
            p.drawRect(bar.rect);
    }

    void zeroLine()
    {
        p.setPen(QPen(kText, thin * 1.5));
        // For horizontal bars g.zero is an x coordinate; otherwise it is a y coordinate.
        if (g.horizontal)
            p.drawLine(QPointF(g.zero, g.plot.top()), QPointF(g.zero, g.plot.bottom()));
        else
            p.drawLine(QPointF(g.plot.left(), g.zero), QPointF(g.plot.right(), g.zero));
    }

    void averageLine()
    {
        // averageAt is empty when the geometry has no average to show.
        if (!g.averageAt)
            return;
        p.setPen(averagePen());
        p.drawLine(QPointF(g.plot.left(), *g.averageAt), QPointF(g.plot.right(), *g.averageAt));
    }

    void line()
    {
        if (g.linePoints.isEmpty())
            return;
        // A white edge keeps the line apart from the bars it crosses.
        p.setPen(QPen(Qt::white, thin * 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(g.linePoints.constData(), int(g.linePoints.size()));
        p.setPen(QPen(lineColor, thin * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(g.linePoints.constData(), int(g.linePoints.size()));
        p.setBrush(lineColor);
        for (const QPointF &point : g.linePoints)
            p.drawEllipse(point, thin * 2, thin * 2);
        // Clearing the brush stops later drawRect calls from filling with the line colour.
        p.setBrush(Qt::NoBrush);
    }

    void categoryLabels()
    {
        // Labels are drawn only every labelEvery categories, and each gets that many category
        // widths. For example, a 300-wide plot with 10 bars and labelEvery 2 gives 60-wide cells
        // centred on centres[0], centres[2] and so on.
        for (qsizetype i = 0; i < chart.bars.size(); i += g.labelEvery) {
            const double width = g.plot.width() / double(chart.bars.size()) * g.labelEvery;
            text(QRectF(g.centres.at(i) - width / 2, g.plot.bottom() + th * 0.2, width, th), Qt::AlignCenter,
                 chart.bars.at(i).label);
        }
    }

    void horizontalBars()
    {
        bars();
        zeroLine();
        for (qsizetype i = 0; i < chart.bars.size(); ++i) {
            const ChartBar &bar = chart.bars.at(i);
            const double y = g.centres.at(i) - th / 2;
            // The bar's label is right-aligned up to 0.3 th left of the plot, and its value text
            // starts 0.3 th right of it.
            text(QRectF(0, y, g.plot.left() - th * 0.3, th), Qt::AlignRight | Qt::AlignVCenter, bar.label);
            text(QRectF(g.plot.right() + th * 0.3, y, size.width() - g.plot.right(), th),
                 Qt::AlignLeft | Qt::AlignVCenter, bar.valueText);
        }
    }

    QPainter &p;
    const Chart &chart;
    QSizeF size;
    QFont font;
    double th;
    ChartGeometry g;
    double thin;
    QColor lineColor;
};

// Text a thirtieth of the width: 13 pixels on a 400-pixel chart, which a
// phone shows at about its own width.
constexpr double kWidthPerTextPixel = 30.0;

QFont pixelFont(const QFont &base, int width)
{
    QFont font = base;
    // The pixel size is the width divided by 30 and rounded, with a floor of 8. A width of 400
    // gives 13; a width of 200 gives 6.67, which rounds to 7 and is raised to 8.
    font.setPixelSize(std::max(8, int(std::lround(width / kWidthPerTextPixel))));
    return font;
}

int pixelHeight(const Chart &chart, int width, const QFont &font)
{
    // The height is rounded up so the image has room for the chart's full computed height.
    return int(std::ceil(chartHeight(chart, width, QFontMetricsF(font).height())));
}

} // namespace

const Chart *reportChart(const ReportModel &model)
{
    for (const Element &element : model.elements) {
        // Charts are elements of a variant; the first element holding a Chart wins.
        if (const auto *chart = std::get_if<Chart>(&element))
            return chart;
    }
    return nullptr;
}

QFont chartPageFont()
{
    // An empty name selects the page's default face, here at 7.5 and not bold.
    return pageQFont(PageFont{QString(), 7.5, false});
}

void paintChart(QPainter &painter, const Chart &chart, const QRectF &box, const QFont &font)
{
    // The save/restore keeps this function's translation, font, pens and render hints out of the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ChartDrawing(painter, chart, box, font).draw();
    painter.restore();
}

namespace {

QImage drawnImage(const Chart &chart, int width, bool smooth)
{
    requireFonts();
    // The size is measured with the same font that draws the chart, so the computed height matches
    // the drawing.
    QFont font = pixelFont(pageQFont(PageFont{QString(), 10, false}), width);
    // Turning off antialiasing in the font as well as in the painter hint keeps glyph edges hard
    // before dithering.
    if (!smooth)
        font.setStyleStrategy(QFont::NoAntialias);
    QImage image(width, pixelHeight(chart, width, font), QImage::Format_RGB32);
    // A Format_RGB32 image starts out uninitialised, so it is filled white before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF box(0, 0, width, image.height());
    if (smooth) {
        paintChart(painter, chart, box, font);
    } else {
        // Red would dither to the bars' grey on a receipt.
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        ChartDrawing(painter, chart, box, font, kText).draw();
    }
    // Painting must end before the image is returned.
    painter.end();
    return image;
}

} // namespace

QByteArray chartSvg(const Chart &chart)
{
    requireFonts();
    // The family is requested by name alone; the text metrics come from whatever face Qt picks for
    // it.
    QFont family(u"Noto Sans CJK TC"_s);
    const QFont font = pixelFont(family, kChartPixelWidth);
    const int height = pixelHeight(chart, kChartPixelWidth, font);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kChartPixelWidth, height));
    // With the view box equal to the size, one SVG unit is one pixel of the layout.
    svg.setViewBox(QRect(0, 0, kChartPixelWidth, height));
    svg.setTitle(chart.title);
    QPainter painter(&svg);
    paintChart(painter, chart, QRectF(0, 0, kChartPixelWidth, height), font);
    // Ending the painter finishes the SVG output into the buffer before the buffer is read.
    painter.end();
    return buffer.data();
}

QImage chartImage(const Chart &chart, int width)
{
    return drawnImage(chart, width, true);
}

QImage receiptChartImage(const Chart &chart, int dots)
{
    // The white background and black text map straight to clear and set dots, while ordered
    // dithering turns grey fills into dot patterns.
    return drawnImage(chart, dots, false)
        .convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::OrderedDither);
}

} // namespace zelmora::output
