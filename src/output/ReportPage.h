#pragma once

#include "Align.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zelmora::output {

struct TableColumn
{
    Align align = Align::Left;
    int width = 0; ///< twips
};

/// A parsed table format such as "<1250#>750#>1400;".
struct TableFormat
{
    QList<TableColumn> columns;
    /// Parses a format with the given column and row separators; throws
    /// zelmora::Error with a clear text when it is malformed.
    static TableFormat parse(const QString &format, QChar columnSeparator, QChar rowSeparator);
    int totalWidth() const;
};

/// Splits a table body into rows of cells (each row ended by the row separator;
/// a last row without one counts too).
QList<QStringList> splitTableBody(const QString &body, QChar columnSeparator, QChar rowSeparator);

/// The colour of a Visual Basic colour number (&HBBGGRR), e.g. 65535 yellow.
QColor vbColor(int bgr);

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

    /// Two characters: column separator, row separator ("|;" after a reset).
    /// Setting fewer than two, or two equal ones, throws zelmora::Error.
    QString tableSeparators() const;
    void setTableSeparators(const QString &separators);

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

    /// The report control's codes: the code modulo 4 gives left (0), right
    /// (1), centred (2) or justified (3, written as left). So 6 centres
    /// paragraphs and tables between the margins; 0, 3 and 7 start at the left margin.
    int textAlign() const;
    void setTextAlign(int code);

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

    /// Writes a table. header: one row in the body's form, or empty. The
    /// colours fill the header and body rows. repeatHeader (the sixth
    /// argument): the header is drawn again where the table continues on a
    /// new page. Successive calls with repeatHeader, the same format and the
    /// same header form one table written a row at a time: its header is
    /// drawn at its top (not where a row equal to the header is right above
    /// it) and at the top of each page it continues on, never above every
    /// row. Throws zelmora::Error on a malformed format.
    void addTable(const QString &format, const QString &header, const QString &body,
                  std::optional<QColor> headerColor = std::nullopt, std::optional<QColor> bodyColor = std::nullopt,
                  bool repeatHeader = false);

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
