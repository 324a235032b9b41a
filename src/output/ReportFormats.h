#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelmora::output {

class ReportTarget;

/// The forms a built report is handed out in, by the batch program's files,
/// the web view's downloads and mail attachments alike.
enum class ReportFormat {
    Csv,      ///< the table rows, as the preview's save writes them
    Json,     ///< the model's figures and tables
    Pdf,      ///< the pages
    Text,     ///< the receipt text
    ChartSvg, ///< the report's chart alone
    ChartPng,
};

/// The format a file extension or a download names ("csv", "json", "pdf",
/// "txt", "svg", "png"); none for another.
std::optional<ReportFormat> reportFormatNamed(const QString &name);

/// The report in that format; empty, with the reason in error, when it cannot
/// be made (a chart the report does not have, a page that cannot be drawn).
std::optional<QByteArray> reportBytes(const ReportTarget &target, ReportFormat format, QString *error = nullptr);

} // namespace zelmora::output
