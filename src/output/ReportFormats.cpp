/*
 * Maps format names to ReportFormat and makes a built report's bytes in each format. CSV comes
 * from the target's mirror, JSON from its model, PDF and receipt text from its page, and SVG and
 * PNG from the model's chart.
 */
#include "ReportFormats.h"

#include "ChartPainter.h"
#include "Renderers.h"
#include "ReportExport.h"
#include "ReportTarget.h"
#include "base/Error.h"

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

std::optional<QByteArray> chartBytes(const ReportTarget &target, ReportFormat format, QString *error)
{
    // A report without a chart gives no bytes and this reason, for SVG and PNG alike.
    const Chart *chart = reportChart(target.model);
    if (!chart) {
        if (error)
            *error = u"the report has no chart (a section of it failed)"_s;
        return std::nullopt;
    }
    try {
        if (format == ReportFormat::ChartSvg)
            return chartSvg(*chart);
        // The PNG is written into an in-memory buffer; a failed save gives the reason below.
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        // Twice the pixels, so that the picture stays sharp on a phone's screen.
        if (chartImage(*chart, kChartPixelWidth * 2).save(&png, "PNG"))
            return png.data();
        if (error)
            *error = u"無法產生 PNG 圖"_s;
    } catch (const Error &e) {
        if (error)
            *error = e.text();
    }
    return std::nullopt;
}

} // namespace

std::optional<ReportFormat> reportFormatNamed(const QString &name)
{
    static const QList<std::pair<QString, ReportFormat>> names = {
        {u"csv"_s, ReportFormat::Csv},       {u"json"_s, ReportFormat::Json},    {u"pdf"_s, ReportFormat::Pdf},
        {u"txt"_s, ReportFormat::Text},      {u"svg"_s, ReportFormat::ChartSvg}, {u"png"_s, ReportFormat::ChartPng},
    };
    for (const auto &[named, format] : names) {
        // Case is ignored, so "PDF" gives Pdf, while a name with a leading dot matches nothing.
        if (name.compare(named, Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

std::optional<QByteArray> reportBytes(const ReportTarget &target, ReportFormat format, QString *error)
{
    switch (format) {
    case ReportFormat::Csv:
        return target.mirror.toCsv();
    case ReportFormat::Json:
        return toJson(target.model);
    case ReportFormat::Pdf:
        // PDF and text cover every page, and the text uses the default 42 columns.
        return pdfDocument(target.page, error);
    case ReportFormat::Text:
        return receiptText(target.page).toUtf8();
    case ReportFormat::ChartSvg:
    case ReportFormat::ChartPng:
        return chartBytes(target, format, error);
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

} // namespace zelmora::output
