#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QPainter;

namespace zelmora::output {

class ReportPage;

/// Draws one page (0-based) of the document with the painter, whose device
/// has the given resolution; the same drawing serves screen, printer and PDF.
void paintPage(QPainter &painter, const ReportPage &page, int pageIndex, double dotsPerInch);

/// The report's title as its heading reads: the first text of the document,
/// blanks between two Chinese characters dropped and other runs of blanks
/// made one ("        營 業 日 報 表" gives "營業日報表").
QString documentTitle(const ReportPage &page);

/// Pages first to last (1-based; 0 and 0 for all) as a PDF document, titled
/// documentTitle(); empty with the reason in error when it cannot be drawn.
std::optional<QByteArray> pdfDocument(const ReportPage &page, QString *error = nullptr, int firstPage = 0,
                                      int lastPage = 0);

/// Writes pages first to last (1-based; 0 and 0 for all) into a PDF file,
/// whole or not at all, titled documentTitle(). False with a reason in error when it could not be written.
bool writePdf(const ReportPage &page, const QString &path, QString *error = nullptr, int firstPage = 0,
              int lastPage = 0);

/// One printed line of a receipt printer.
struct ReceiptLine
{
    /// Fixed-width, a CJK character two columns wide (its code-page bytes),
    /// never wider than the line; leading blanks place it, also when centred.
    /// A large line holds half the columns, since the printer doubles it.
    QString text;
    bool bold = false;
    bool large = false;    ///< written at 14 points or more: double size on a receipt printer
    bool centred = false;  ///< a centred paragraph (a printer centring by itself prints text.trimmed())
    bool rule = false;     ///< a horizontal rule; text is empty
    int ruleFrom = 0;      ///< rule: first column it covers
    int ruleTo = 0;        ///< rule: the column after the last it covers
    int page = 1;          ///< 1-based page of the document the line belongs to
};

/// The document as lines of a receipt printer with the given number of columns
/// (42 for font A on a 512-dot line, 48 on a 576-dot line). The columns span
/// the printable 72 mm of an 80 mm roll (nine tenths of the page width, centred);
/// text and table cells stand at their positions on the page scaled to columns,
/// right-aligned cells right-justified; a cell or line too long for its room
/// continues on the next line. Lines come in page order, top to bottom.
QList<ReceiptLine> receiptLines(const ReportPage &page, int columns = 42, int firstPage = 0, int lastPage = 0);

/// The receipt lines as plain text, one line each, ended by LF; a rule as
/// dashes over its columns; a form feed before the first line of each page after the first.
QString receiptText(const ReportPage &page, int columns = 42, int firstPage = 0, int lastPage = 0);

} // namespace zelmora::output
