#pragma once

#include "Align.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zelmora::output {

/// A column of a table on the page.
struct TableColumn
{
    int width = 0; ///< twips
    Align align = Align::Left;
    /// The header's own alignment at the table's top, where it differs.
    std::optional<Align> headerAlign = std::nullopt;
};

/// A table as the page draws it, in the current font, placed by the text
/// alignment. The header goes above the first row and again on each page the
/// rows continue on, where it is aligned as the rows are.
struct PageTable
{
    QList<TableColumn> columns;
    /// The header's cells; none: no header.
    QStringList header;
    std::optional<QColor> headerColor;
    std::optional<QColor> repeatedHeaderColor;
    /// Space under the header at the table's top, and above each row.
    int headerGap = 0;
    int rowGap = 0;
    QList<QStringList> rows;
    /// Closing rows under the rows, never under a repeated header.
    QList<QStringList> totals;
    std::optional<QColor> totalsColor;
};

struct Document;
struct Chart;

/// The size of the receipt page in twips: 80 mm wide and 11 inches long
/// unless the store sets its own.
struct PageSize
{
    int width = 4535;
    int length = 15840;
};

/// The report page: a document of pages in twips (1/1440 inch) on an 80 mm
/// receipt roll, written through the operations the reports use. Text is laid
/// out with real font metrics and paginated; renderers draw the same pages on
/// screen, on a printer, into a PDF and as receipt text.
class ReportPage
{
public:
    ReportPage();
    ~ReportPage();
    ReportPage(const ReportPage &) = delete;
    ReportPage &operator=(const ReportPage &) = delete;

    QString deviceName() const;
    void setDeviceName(const QString &name);

    /// Clears the page and opens a new document of one empty page, of the
    /// page size set last. Writing while no document is open starts one the
    /// same way, so writing after endDocument begins a new document.
    void startDocument();
    /// The size of the documents started from now on.
    void setPageSize(const PageSize &size);
    /// Closes the document; pages can then be shown and printed.
    void endDocument();
    bool isDocOpen() const;

    int marginLeft() const;
    int marginTop() const;
    int marginRight() const;
    int marginBottom() const;
    void setMarginLeft(int twips);
    /// Set before anything is written on a new page, the top margin also
    /// moves the writing position there.
    void setMarginTop(int twips);
    void setMarginRight(int twips);
    void setMarginBottom(int twips);

    /// Width of the page in twips (the receipt roll).
    double pageWidth() const;
    /// Height of a page in twips (a setting of the receipt roll).
    double pageHeight() const;

    QString fontName() const;
    double fontSize() const;
    bool fontBold() const;
    void setFontName(const QString &name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    /// The page's default font.
    void setBaseFont(const QString &name, double points);

    /// Where paragraphs and tables stand between the margins.
    Align textAlign() const;
    void setTextAlign(Align align);

    /// The paired spacing settings (120 and 70 after a reset; reports set
    /// 100/20 or 110/50): space above and below a paragraph, in twips.
    void setSpacing(int before, int after);
    int spaceBefore() const;
    int spaceAfter() const;

    /// Writes the text as a paragraph at the current position and moves below
    /// it; the empty text writes an empty line. Lines wrap at the right margin
    /// and a line that would pass the bottom margin goes to a new page.
    void writeParagraph(const QString &text);
    /// Writes text at the current position without ending the paragraph; a CR
    /// LF inside the text ends a line.
    void writeText(const QString &text);

    /// The writing position: currentY is the top of the next line; currentX
    /// is the left margin unless Text left a line open.
    int currentX() const;
    int currentY() const;
    void setCurrentY(int twips);

    /// Writes the table below the current position; a row that would pass
    /// the bottom margin goes to a new page. A table without header or rows
    /// writes nothing.
    void addTable(const PageTable &table);

    /// Draws a straight line on the current page. A line that lies wholly
    /// below the bottom margin moves to the top of a new page, with the
    /// writing position, as the text that follows it would.
    void drawLine(int x1, int y1, int x2, int y2);
    /// Draws the chart at the writing position between the margins, height
    /// twips high, on a new page when it would pass the bottom margin, and
    /// moves below it.
    void drawChart(const Chart &chart, int height);
    /// Ends the current page and starts the next.
    void newPage();
    int pageCount() const;

    /// The page shown in the preview, 1 to pageCount.
    int previewPage() const;
    void setPreviewPage(int page);

    /// The laid-out document, for the renderers.
    const Document &document() const;

private:
    std::unique_ptr<struct ReportPagePrivate> d;
};

} // namespace zelmora::output
