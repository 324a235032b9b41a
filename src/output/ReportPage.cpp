/*
 * Lays report content out into a Document of pages in twips, keeping one writing position that
 * paragraphs, open text runs, tables, rules and charts all advance. Each public write opens a
 * document if none is open, takes the next block number, looks up cached font metrics and appends
 * positioned PageItems to the last page. It breaks to a new page when a line, row or chart would
 * pass the bottom margin. Text wraps through QTextLayout, and table rows are measured into
 * per-cell line lists before they are placed, so a row's height is known before the page-break
 * test. ReportPagePrivate holds all of this state, and the public methods forward to it.
 */
#include "ReportPage.h"

#include "Chart.h"
#include "Document.h"
#include "PageFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// Default margins in twips; x and y start at these so a new private state agrees with its own
// margins.
constexpr int kDefaultSideMargin = 240;
constexpr int kDefaultTopMargin = 720;
constexpr int kDefaultBottomMargin = 720;
// Table cell padding: kCellPadX on each side of the text, kCellPadY above and below a row's lines.
constexpr int kCellPadX = 50;
constexpr int kCellPadY = 20;

QStringList splitLines(const QString &text)
{
    // CR LF, lone CR and lone LF each count as one break; a text with no break yields one segment,
    // and the empty text yields one empty segment.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    return text.split(lineBreak);
}

// Measured widths use this so that blanks a wrapped line keeps at its end do not count; an
// all-blank text becomes empty.
QString trimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

struct FontEntry
{
    QFont font;
    // QFontMetricsF has no default constructor, so an entry starts with a default font's metrics
    // until fontEntry replaces them.
    QFontMetricsF metrics{QFont()};
    int ascent = 0;
    int lineHeight = 0;
};

struct LaidLine
{
    QString text;
    // One wrapped line as QTextLayout broke it, trailing blanks kept in text.
    int width = 0; ///< without trailing blanks
};

struct CellLayout
{
    QList<LaidLine> lines;
    // Shrinks below kCellPadX only for a single figure that fits the column but not its padding.
    int pad = kCellPadX;
};

struct RowLayout
{
    QList<CellLayout> columns;
    // Largest line count among the cells times the line height, plus top and bottom padding.
    int height = 0;
};

} // namespace

struct ReportPagePrivate
{
    Document doc;
    PageSize size;
    // Copied from size again by startDoc, so a setPageSize takes effect only with the next
    // document.
    int width = size.width;
    int height = size.length;
    QString device;
    bool open = false;
    int marginLeft = kDefaultSideMargin;
    int marginTop = kDefaultTopMargin;
    int marginRight = kDefaultSideMargin;
    int marginBottom = kDefaultBottomMargin;
    PageFont font{u"細明體"_s, 10, false};
    Align textAlign = Align::Left;
    // Added above and below each paragraph by writeParagraph, not by Text, tables or charts.
    int spaceBefore = 0;
    int spaceAfter = 0;

    // Writing position. x counts only when a line is open (atLineStart false);
    // y is the top of the current line; openHeight the height of what the
    // open line holds so far.
    int x = kDefaultSideMargin;
    int y = kDefaultTopMargin;
    bool atLineStart = true;
    int openHeight = 0;
    // Nothing written on the page and the position untouched: the first line
    // then follows a top margin set after the page began.
    bool pageFresh = true;

    // Stored as set, at least 1; previewPage() clamps it to the page count when read.
    int previewPage = 1;
    // Taken once per write call, so every item that one call produces shares the same number.
    int block = 0;
    // Keyed as fontEntry builds the key; lookups return references into this hash.
    QHash<QString, FontEntry> fonts;

    const FontEntry &fontEntry(const PageFont &f);
    QList<LaidLine> wrap(const QString &segment, const FontEntry &fe, int firstWidth, int width) const;
    RowLayout measureRow(const QStringList &cells, const QList<TableColumn> &columns, const FontEntry &fe);
    void placeRow(const RowLayout &row, ItemOrigin origin, int rowIndex, const std::optional<QColor> &color,
                  const QList<TableColumn> &columns, int x0, int blk, const FontEntry &fe);
    // Where a table of these columns starts: placed by the text alignment
    // where it is narrower than the margins allow.
    int tableLeft(const QList<TableColumn> &columns) const;

    void startDoc();
    // Every writing call goes through this, so writing before startDocument or after endDocument
    // replaces the old document with a new one.
    void ensureOpen()
    {
        if (!open)
            startDoc();
    }
    void newPage();
    void closeOpenLine();
    int pageIndex() const { return int(doc.pages.size()) - 1; }
    int left() const { return marginLeft; }
    // Kept at least one unit right of the left margin, so right minus left stays positive even
    // when the margins overlap; e.g. width 4535 with 240-twip side margins gives 4295.
    int right() const { return std::max(marginLeft + 1, width - marginRight); }
    int bottomLimit() const { return height - marginBottom; }
    // A line that would pass the bottom margin goes to the next page, unless
    // it is already the first thing below the top margin (it could never fit).
    bool needsBreak(int h) const { return y + h > bottomLimit() && y > marginTop; }
    // The baseline is the box top plus the ascent; the item records the page's current font.
    // Clearing pageFresh stops a later setMarginTop from moving y.
    void addText(ItemOrigin origin, const LaidLine &line, int textX, const QRect &box, Align align,
                 const FontEntry &fe, int blk)
    {
        PageItem item;
        item.kind = ItemKind::Text;
        item.origin = origin;
        item.box = box;
        item.text = line.text;
        item.textX = textX;
        item.textWidth = line.width;
        item.baseline = box.top() + fe.ascent;
        item.font = font;
        item.align = align;
        item.block = blk;
        doc.pages.last().items.append(item);
        pageFresh = false;
    }
};

const FontEntry &ReportPagePrivate::fontEntry(const PageFont &f)
{
    // Name, size and a bold or regular flag, joined with a separator character, so size 10 bold
    // and size 10 regular get separate entries.
    const QString key = f.name + u'\x1f' + QString::number(f.size) + (f.bold ? u"b"_s : u"r"_s);
    auto it = fonts.constFind(key);
    if (it != fonts.constEnd())
        return *it;
    // Reached only on a cache miss, before the QFont is built.
    requireFonts();
    FontEntry entry;
    entry.font = pageQFont(f);
    entry.metrics = QFontMetricsF(entry.font);
    entry.ascent = qRound(entry.metrics.ascent());
    // Ascent is rounded but the height is rounded up: ascent 11.2 and descent 2.9 give ascent 11
    // and line height 15.
    entry.lineHeight = int(std::ceil(entry.metrics.ascent() + entry.metrics.descent()));
    // Returns a reference to the entry stored in the cache, not to the local copy.
    return *fonts.insert(key, entry);
}

QList<LaidLine> ReportPagePrivate::wrap(const QString &segment, const FontEntry &fe, int firstWidth,
                                        int lineWidth) const
{
    if (segment.isEmpty())
        return {LaidLine{}};
    QList<LaidLine> out;
    QTextLayout layout(segment, fe.font);
    QTextOption option;
    // Breaks at word boundaries where it can, and inside a word only when the word alone is wider
    // than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (bool first = true;; first = false) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The first line gets firstWidth, the room left after an open run, and later lines get the
        // full width; the minimum of 1 keeps the width positive when the open run already reached
        // the right margin.
        line.setLineWidth(std::max(1, first ? firstWidth : lineWidth));
        const QString text = segment.mid(line.textStart(), line.textLength());
        // The text keeps its trailing blanks, but the width is measured without them, so right and
        // center alignment ignore them.
        out.append({text, int(std::ceil(fe.metrics.horizontalAdvance(trimmedRight(text))))});
    }
    layout.endLayout();
    return out;
}

// Margins, font, alignment and spacing survive; x is not reset because it counts only while a line
// is open.
void ReportPagePrivate::startDoc()
{
    width = size.width;
    height = size.length;
    // The previous document is dropped; startDoc leaves the cached fonts in place.
    doc = Document{};
    doc.width = width;
    doc.height = height;
    doc.pages.append(DocPage{});
    open = true;
    y = marginTop;
    atLineStart = true;
    openHeight = 0;
    pageFresh = true;
    block = 0;
}

void ReportPagePrivate::newPage()
{
    doc.pages.append(DocPage{});
    y = marginTop;
    atLineStart = true;
    openHeight = 0;
    pageFresh = true;
}

void ReportPagePrivate::closeOpenLine()
{
    if (atLineStart)
        return;
    // Moves y below the open line by the tallest height written on it; at line start nothing
    // changes, so a second call has no effect.
    y += openHeight;
    openHeight = 0;
    atLineStart = true;
}

RowLayout ReportPagePrivate::measureRow(const QStringList &cells, const QList<TableColumn> &columns,
                                        const FontEntry &fe)
{
    RowLayout row;
    int lines = 1;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // Cells past the last column are ignored; missing cells count as empty.
        const QString text = c < cells.size() ? cells.at(c) : QString();
        const int columnWidth = columns.at(c).width;
        // E.g. a 1000-twip column gives 900 for the text; columns of 100 or less get 1.
        const int inner = std::max(1, columnWidth - 2 * kCellPadX);
        CellLayout cell;
        const QStringList segments = splitLines(text);
        if (segments.size() == 1) {
            const int natural = int(std::ceil(fe.metrics.horizontalAdvance(trimmedRight(text))));
            // E.g. column 1000, inner 900: a figure of width 950 stays whole with pad (1000 - 950)
            // / 2 = 25, while one of width 1100 wraps.
            if (natural > inner && natural <= columnWidth) {
                // A figure that fits the column but not its padding gives up
                // the padding rather than break.
                cell.lines.append({text, natural});
                cell.pad = (columnWidth - natural) / 2;
            }
        }
        // Every segment wraps and adds at least one line, so blank lines inside a cell still add
        // to the row's height.
        if (cell.lines.isEmpty()) {
            for (const QString &segment : segments)
                cell.lines.append(wrap(segment, fe, inner, inner));
        }
        lines = std::max(lines, int(cell.lines.size()));
        row.columns.append(cell);
    }
    row.height = lines * fe.lineHeight + 2 * kCellPadY;
    return row;
}

void ReportPagePrivate::placeRow(const RowLayout &row, ItemOrigin origin, int rowIndex,
                                 const std::optional<QColor> &color, const QList<TableColumn> &columns, int x0,
                                 int blk, const FontEntry &fe)
{
    int total = 0;
    for (const TableColumn &column : columns)
        total += column.width;
    // The fill is appended only for a set, valid color, and before the cell texts, so it precedes
    // them in the page's items.
    if (color && color->isValid()) {
        PageItem fill;
        fill.kind = ItemKind::Fill;
        fill.origin = origin;
        fill.box = QRect(x0, y, total, row.height);
        fill.color = *color;
        fill.block = blk;
        fill.row = rowIndex;
        fill.font = font;
        doc.pages.last().items.append(fill);
    }
    int columnX = x0;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const TableColumn &column = columns.at(c);
        const CellLayout &cell = row.columns.at(c);
        for (qsizetype i = 0; i < cell.lines.size(); ++i) {
            const LaidLine &line = cell.lines.at(i);
            // Empty lines get no item but keep their slot, since line i sits at i line heights
            // below the padding.
            if (line.text.isEmpty())
                continue;
            // Column at 240, width 1000, pad 50, line width 300: left gives 290, right gives 240 +
            // 1000 - 50 - 300 = 890, center gives 240 + 350 = 590 and ignores the pad.
            int textX = columnX + cell.pad;
            if (column.align == Align::Right)
                textX = columnX + column.width - cell.pad - line.width;
            else if (column.align == Align::Center)
                textX = columnX + (column.width - line.width) / 2;
            const QRect box(columnX, y + kCellPadY + int(i) * fe.lineHeight, column.width, fe.lineHeight);
            addText(origin, line, textX, box, column.align, fe, blk);
            // addText appended the item last; it is tagged here with its row and column.
            PageItem &item = doc.pages.last().items.last();
            item.row = rowIndex;
            item.column = int(c);
        }
        columnX += column.width;
    }
    y += row.height;
    pageFresh = false;
}

int ReportPagePrivate::tableLeft(const QList<TableColumn> &columns) const
{
    int total = 0;
    for (const TableColumn &column : columns)
        total += column.width;
    const int room = right() - left();
    // A table as wide as the room or wider starts at the left margin whatever the alignment. E.g.
    // room 4055 and total 3000 centred gives 240 + 527 = 767.
    if (total >= room)
        return left();
    if (textAlign == Align::Center)
        return left() + (room - total) / 2;
    if (textAlign == Align::Right)
        return left() + room - total;
    return left();
}

// ---------------------------------------------------------------------------

ReportPage::ReportPage()
    : d(std::make_unique<ReportPagePrivate>())
{
    // Set before any document opens, so document() reports the page size before the first write.
    d->doc.width = d->width;
    d->doc.height = d->height;
}

ReportPage::~ReportPage() = default;

void ReportPage::setPageSize(const PageSize &size)
{
    d->size = size;
}

QString ReportPage::deviceName() const
{
    return d->device;
}

void ReportPage::setDeviceName(const QString &name)
{
    d->device = name;
}

void ReportPage::startDocument()
{
    d->startDoc();
}

void ReportPage::endDocument()
{
    d->closeOpenLine();
    d->open = false;
}

bool ReportPage::isDocOpen() const
{
    return d->open;
}

int ReportPage::marginLeft() const
{
    return d->marginLeft;
}

int ReportPage::marginTop() const
{
    return d->marginTop;
}

int ReportPage::marginRight() const
{
    return d->marginRight;
}

int ReportPage::marginBottom() const
{
    return d->marginBottom;
}

void ReportPage::setMarginLeft(int twips)
{
    d->marginLeft = twips;
}

void ReportPage::setMarginTop(int twips)
{
    d->marginTop = twips;
    // Only while the open document's page is fresh: once anything was written, a page was begun by
    // setCurrentY, or y was moved by setCurrentY, the new margin applies from the next page on.
    if (d->open && d->pageFresh)
        d->y = twips;
}

void ReportPage::setMarginRight(int twips)
{
    d->marginRight = twips;
}

void ReportPage::setMarginBottom(int twips)
{
    d->marginBottom = twips;
}

double ReportPage::pageWidth() const
{
    // The current document's width; a pending setPageSize shows here only after startDoc.
    return d->width;
}

double ReportPage::pageHeight() const
{
    return d->height;
}

QString ReportPage::fontName() const
{
    return d->font.name;
}

double ReportPage::fontSize() const
{
    return d->font.size;
}

bool ReportPage::fontBold() const
{
    return d->font.bold;
}

void ReportPage::setFontName(const QString &name)
{
    d->font.name = name;
}

void ReportPage::setFontSize(double points)
{
    d->font.size = points;
}

void ReportPage::setFontBold(bool bold)
{
    d->font.bold = bold;
}

void ReportPage::setBaseFont(const QString &name, double points)
{
    d->font.name = name;
    d->font.size = points;
}

Align ReportPage::textAlign() const
{
    return d->textAlign;
}

void ReportPage::setTextAlign(Align align)
{
    d->textAlign = align;
}

void ReportPage::setSpacing(int before, int after)
{
    d->spaceBefore = before;
    d->spaceAfter = after;
}

int ReportPage::spaceBefore() const
{
    return d->spaceBefore;
}

int ReportPage::spaceAfter() const
{
    return d->spaceAfter;
}

void ReportPage::writeParagraph(const QString &text)
{
    d->ensureOpen();
    const int blk = d->block++;
    const FontEntry &fe = d->fontEntry(d->font);
    const Align align = d->textAlign;
    const int left = d->left();
    const int right = d->right();
    const QRect lineBox(left, 0, right - left, fe.lineHeight);

    // A paragraph after Text finishes the open line first.
    bool continuing = !d->atLineStart;
    if (!continuing)
        d->y += d->spaceBefore;

    const QStringList segments = splitLines(text);
    for (const QString &segment : segments) {
        const int startX = continuing ? d->x : left;
        // Only the first segment can continue the open line, since continuing is cleared after
        // each written line.
        const QList<LaidLine> lines = d->wrap(segment, fe, right - startX, right - left);
        for (const LaidLine &line : lines) {
            int lineHeight = fe.lineHeight;
            int textX = left;
            Align lineAlign = align;
            if (continuing) {
                textX = d->x;
                lineAlign = Align::Left;
                lineHeight = std::max(d->openHeight, fe.lineHeight);
            } else {
                // The break test applies only to lines that start fresh; a continued line stays on
                // the open line's page.
                if (d->needsBreak(fe.lineHeight))
                    d->newPage();
                if (align == Align::Center)
                    textX = left + (right - left - line.width) / 2;
                else if (align == Align::Right)
                    textX = right - line.width;
            }
            // The box spans the whole margin width at y; the alignment is carried by textX.
            d->addText(ItemOrigin::writeParagraph, line, textX, lineBox.translated(0, d->y), lineAlign, fe, blk);
            d->y += lineHeight;
            continuing = false;
            d->openHeight = 0;
            d->atLineStart = true;
        }
    }
    // spaceAfter is added once after all lines, and an empty text still gets both spacings and one
    // line.
    d->y += d->spaceAfter;
    d->pageFresh = false;
}

// Leaves the last line open: x moves to the end of the run and openHeight keeps the tallest height
// on the line. E.g. "A\r\n\r\nB" writes A, closes its line by its height, then adds one full line
// height for the empty segment, so B lands after a blank line.
void ReportPage::writeText(const QString &text)
{
    d->ensureOpen();
    const int blk = d->block++;
    const FontEntry &fe = d->fontEntry(d->font);
    const int left = d->left();
    const int right = d->right();

    const QStringList segments = splitLines(text);
    for (qsizetype s = 0; s < segments.size(); ++s) {
        if (s > 0) {
            d->y += d->openHeight > 0 ? d->openHeight : fe.lineHeight;
            d->openHeight = 0;
            d->atLineStart = true;
        }
        const QString &segment = segments.at(s);
        if (segment.isEmpty())
            continue;
        const int startX = d->atLineStart ? left : d->x;
        const QList<LaidLine> lines = d->wrap(segment, fe, right - startX, right - left);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                // A wrapped continuation closes the open line before it is placed.
                d->y += std::max(d->openHeight, fe.lineHeight);
                d->openHeight = 0;
                d->atLineStart = true;
            }
            // Page breaks happen only at a line start; text continuing an open line stays on its
            // page.
            if (d->atLineStart && d->needsBreak(fe.lineHeight))
                d->newPage();
            const int textX = d->atLineStart ? left : d->x;
            const LaidLine &line = lines.at(i);
            d->addText(ItemOrigin::Text, line, textX, QRect(left, d->y, right - left, fe.lineHeight), Align::Left,
                       fe, blk);
            // x uses the full advance, trailing blanks included, unlike line.width, so a following
            // run keeps the space.
            d->x = textX + int(std::ceil(fe.metrics.horizontalAdvance(line.text)));
            d->atLineStart = false;
            d->openHeight = std::max(d->openHeight, fe.lineHeight);
        }
    }
    d->pageFresh = false;
}

int ReportPage::currentX() const
{
    return d->atLineStart ? d->marginLeft : d->x;
}

int ReportPage::currentY() const
{
    return d->y;
}

void ReportPage::setCurrentY(int twips)
{
    // Clears openHeight and pageFresh, so a later setMarginTop cannot override the position given
    // here.
    d->y = twips;
    d->openHeight = 0;
    d->pageFresh = false;
}

void ReportPage::addTable(const PageTable &table)
{
    // Checked before ensureOpen, so an empty table neither opens a document nor takes a block
    // number.
    if (table.header.isEmpty() && table.rows.isEmpty() && table.totals.isEmpty())
        return;
    d->ensureOpen();
    // The table starts below a line Text left open.
    d->closeOpenLine();
    const int blk = d->block++;
    const FontEntry &fe = d->fontEntry(d->font);
    const int x0 = d->tableLeft(table.columns);
    const QList<TableColumn> &columns = table.columns;

    const bool withHeader = !table.header.isEmpty();
    // Measured once and reused for every repeated header.
    const RowLayout header = withHeader ? d->measureRow(table.header, columns, fe) : RowLayout{};
    if (withHeader) {
        QList<TableColumn> headerColumns = columns;
        for (TableColumn &column : headerColumns)
            column.align = column.headerAlign.value_or(column.align);
        if (d->needsBreak(header.height))
            d->newPage();
        d->placeRow(header, ItemOrigin::TableHeader, 0, table.headerColor, headerColumns, x0, blk, fe);
        d->y += table.headerGap;
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        // The gap is added before the break test and so counts toward it; after a break y restarts
        // at the top margin and the gap is gone.
        d->y += table.rowGap;
        const RowLayout row = d->measureRow(table.rows.at(r), columns, fe);
        if (d->needsBreak(row.height)) {
            d->newPage();
            if (withHeader)
                d->placeRow(header, ItemOrigin::TableHeader, 0, table.repeatedHeaderColor, columns, x0, blk, fe);
        }
        d->placeRow(row, ItemOrigin::TableBody, int(r), std::nullopt, columns, x0, blk, fe);
    }
    // Totals never repeat the header; their row indices continue after the body rows, so with 5
    // rows they are 5, 6 and so on.
    for (qsizetype r = 0; r < table.totals.size(); ++r) {
        const RowLayout row = d->measureRow(table.totals.at(r), columns, fe);
        if (d->needsBreak(row.height))
            d->newPage();
        d->placeRow(row, ItemOrigin::TableBody, int(table.rows.size() + r), table.totalsColor, columns, x0, blk,
                    fe);
    }
    // Leaves the position at a line start directly below the table.
    d->atLineStart = true;
    d->openHeight = 0;
}

void ReportPage::drawLine(int x1, int y1, int x2, int y2)
{
    d->ensureOpen();
    const int blk = d->block++;
    const int top = std::min(y1, y2);
    // On a page with no items the rule stays where it is, even below the margin.
    if (top > d->bottomLimit() && !d->doc.pages.last().items.isEmpty()) {
        // A rule below the bottom margin belongs to what follows it: it
        // moves to the top of the next page, and the position with it.
        const int shift = d->marginTop - top;
        const int cursor = d->y;
        d->newPage();
        y1 += shift;
        y2 += shift;
        // E.g. top margin 720 and a rule at 15000 give a shift of -14280: a position at 15200
        // becomes 920, while a position above the rule becomes the top margin.
        d->y = cursor >= top ? cursor + shift : d->marginTop;
    }
    PageItem item;
    item.kind = ItemKind::Rule;
    item.origin = ItemOrigin::Line;
    item.line = QLine(x1, y1, x2, y2);
    // QRect from two points includes both corners, so a horizontal rule gets a box one unit high.
    item.box = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
    item.font = d->font;
    item.block = blk;
    d->doc.pages.last().items.append(item);
    d->pageFresh = false;
}

void ReportPage::drawChart(const Chart &chart, int height)
{
    d->ensureOpen();
    d->closeOpenLine();
    // A chart taller than the whole page area still goes at the top of a page, since needsBreak is
    // false there.
    if (d->needsBreak(height))
        d->newPage();
    PageItem item;
    item.kind = ItemKind::Chart;
    item.origin = ItemOrigin::Chart;
    item.box = QRect(d->left(), d->y, d->right() - d->left(), height);
    item.font = d->font;
    item.block = d->block++;
    // The document holds its own copy of the chart behind a shared pointer to const.
    item.chart = std::make_shared<const Chart>(chart);
    d->doc.pages.last().items.append(item);
    d->y += height;
    d->pageFresh = false;
}

void ReportPage::newPage()
{
    d->ensureOpen();
    d->newPage();
}

int ReportPage::pageCount() const
{
    return int(d->doc.pages.size());
}

int ReportPage::previewPage() const
{
    // E.g. a stored 5 with 3 pages gives 3; with no pages it gives 1.
    return std::clamp(d->previewPage, 1, std::max(1, pageCount()));
}

void ReportPage::setPreviewPage(int page)
{
    d->previewPage = std::max(1, page);
}

const Document &ReportPage::document() const
{
    return d->doc;
}

} // namespace zelmora::output
