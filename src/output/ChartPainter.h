#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

class QFont;
class QPainter;

namespace zelmora::output {

struct Chart;
struct ReportModel;

/// The report's chart, the first in it; null when it has none.
const Chart *reportChart(const ReportModel &model);

/// Draws the chart into box, its text in font (whose height sets the
/// proportions). The one drawing of a chart: the page, the PDF (as vector
/// paths), the SVG and the receipt printer's image all come from it.
void paintChart(QPainter &painter, const Chart &chart, const QRectF &box, const QFont &font);

/// The chart's text on a report page (in twips): the page's sans face.
QFont chartPageFont();

/// Width of a chart in an SVG file or on a web page, in pixels: legible on
/// a 375-pixel phone without being scaled down.
constexpr int kChartPixelWidth = 400;

/// The chart as an SVG document kChartPixelWidth wide, its text in the
/// web pages' Chinese font.
QByteArray chartSvg(const Chart &chart);
/// The chart drawn on a white image of the given width in pixels.
QImage chartImage(const Chart &chart, int width);
/// The chart as a receipt printer's dots, dots wide: drawn without
/// anti-aliasing, so that text and lines print solid, and dithered, so that
/// the fills keep their shades.
QImage receiptChartImage(const Chart &chart, int dots);

} // namespace zelmora::output
