#pragma once

#include "Align.h"
#include "Chart.h"
#include "db/Decimal.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>

#include <optional>
#include <variant>

namespace zelmora::output {

/// How a text line or a table is set: font, alignment between the margins
/// and the space around a paragraph.
struct TextStyle
{
    QString font = QStringLiteral("細明體");
    double size = 10;
    bool bold = false;
    Align align = Align::Left;
    int spaceBefore = 100;
    int spaceAfter = 20;
};

/// A table cell: its text as shown and, for a figure, the figure; for a text,
/// its label as programs read it: the whole name, without the padding or cut
/// the receipt gives it.
struct Cell
{
    enum class Kind { Text, Day, Amount, Count, Share, Empty };
    Kind kind = Kind::Empty;
    QString shown;
    Decimal value;
    QString label;
    /// The day a row stands for, on the row's label.
    QDate day;

    static Cell text(const QString &label) { return text(label, label); }
    static Cell text(const QString &label, const QString &shown) { return {Kind::Text, shown, {}, label, {}}; }
    /// A day row's label; programs read it without the receipt's blanks.
    static Cell ofDay(const QDate &day, const QString &shown)
    {
        return {Kind::Day, shown, {}, shown.trimmed(), day};
    }
    static Cell amount(const Decimal &value, const QString &shown) { return {Kind::Amount, shown, value, {}, {}}; }
    static Cell count(qint64 n, const QString &shown)
    {
        return count(Decimal::fromUnits(n * Decimal::kUnit), shown);
    }
    static Cell count(const Decimal &n, const QString &shown) { return {Kind::Count, shown, n, {}, {}}; }
    static Cell share(const Decimal &percent, const QString &shown)
    {
        return {Kind::Share, shown, percent, {}, {}};
    }
    /// No figure, with what the page shows in its place.
    static Cell empty(const QString &shown = {}) { return {Kind::Empty, shown, {}, {}, {}}; }
};

/// A figure under its label, as the JSON carries it.
struct Figure
{
    QString label;
    Cell::Kind kind = Cell::Kind::Amount;
    Decimal value;
};

/// A line of text. A line that shows one figure names it, so that exports
/// can carry the figure itself rather than its formatted text.
struct TextLine
{
    QString text;
    TextStyle style;
    /// Part of the table export (the CSV); a print time or a note is not.
    bool exported = true;
    /// Ends the line without the space that closes a paragraph.
    bool plainLine = false;
    std::optional<Figure> figure;
};

/// A figure that the page shows only inside other text, such as the counts
/// in a sentence: the JSON carries it alone, the page and the CSV do not.
struct FigureInText
{
    Figure figure;
};

/// Vertical space in twips; negative moves back up.
struct Space
{
    int twips = 0;
};

/// A horizontal rule from the left margin.
struct Rule
{
    int width = 0;
};

/// Page margins. On a receipt roll narrower than narrowBelow both side
/// margins become narrowMargin.
struct Margins
{
    int left = 400;
    std::optional<int> right = std::nullopt;
    std::optional<int> top = std::nullopt;
    std::optional<int> narrowBelow = std::nullopt;
    int narrowMargin = 150;
};

/// The signature block: an empty line, then the text.
struct Signature
{
    QString text;
    TextStyle style;
};

/// A new page, when the report already runs over more than one.
struct PageBreakPastFirst
{
};

/// A row that only the table export shows: a break between sections when
/// empty, or a line the page shows in another form.
struct ExportRow
{
    QStringList cells;
};

struct Column
{
    QString name;
    Align align = Align::Left;
    int width = 0; ///< twips
    /// The column title's own alignment, where it differs. Initialised, so
    /// that a column written without it is no missing initializer.
    std::optional<Align> headerAlign = std::nullopt;
    /// The name as programs read it, where the printed one is padded; empty: the name.
    QString label = {};
};

/// A table with named columns. With a header, the column names are drawn
/// above the first row and again on each page the table continues on.
struct Table
{
    QString name;
    QList<Column> columns;
    bool header = false;
    QList<QList<Cell>> rows;
    TextStyle style;
    /// Fill of the column titles above the first row, and where they are
    /// drawn again on a continuation page.
    std::optional<QColor> headerColor;
    std::optional<QColor> repeatedHeaderColor;
    /// Space under the column titles and above each row.
    int headerGap = 0;
    int rowGap = 0;
    /// Closing rows (totals, averages) under the rows, filled with
    /// totalsColor and never under repeated column titles.
    QList<QList<Cell>> totals;
    std::optional<QColor> totalsColor;
};

using Element = std::variant<TextLine, FigureInText, Space, Rule, Margins, Signature, ExportRow, PageBreakPastFirst,
                             Table, Chart>;

/// A report as data: what is on it, in order, with no page positions. The
/// layout puts it on a report page; the CSV and JSON come from it.
struct ReportModel
{
    /// The report's kind as programs name it ("daily", "shift", ...).
    QString kind;
    /// The title, also the CSV file name a save proposes.
    QString title;
    /// The dates the report covers, by role ("date", "from", "to").
    QList<std::pair<QString, QDate>> dates;
    /// Columns of every row of the CSV; none: the report has no CSV.
    std::optional<int> exportColumns = 100;
    QList<Element> elements;
};

/// Adds elements to a model in order, carrying the current text style from
/// one element to the next as a page does.
class ModelBuilder
{
public:
    explicit ModelBuilder(ReportModel &model) : m_model(model) {}

    TextStyle style;

    const ReportModel &model() const { return m_model; }
    void line(const QString &text);
    /// A line the table export leaves out.
    void note(const QString &text);
    /// A line ended without a paragraph's closing space, left out of the export.
    void plainLine(const QString &text);
    /// A line that shows one amount under a label.
    void figure(const QString &label, const Decimal &amount, const QString &text);
    /// As figure, a line the table export leaves out.
    void figureNote(const QString &label, const Decimal &amount, const QString &text);
    /// As figureNote, ended without a paragraph's closing space.
    void plainFigure(const QString &label, const Decimal &amount, const QString &text);
    /// A count that the page shows inside another line or cell.
    void countInText(const QString &label, const Decimal &n);
    void countInText(const QString &label, qint64 n);
    void space(int twips);
    void rule(int width);
    void margins(const Margins &margins);
    void signature(const QString &text);
    void exportBreak();
    void exportRow(const QStringList &cells);
    void pageBreakPastFirst();
    /// A chart, after the tables; the table export leaves it out.
    void chart(Chart chart);
    /// Adds the table with the current style; rows are added to the returned table.
    Table &table(const QString &name, const QList<Column> &columns, bool header);

private:
    ReportModel &m_model;
};

} // namespace zelmora::output
