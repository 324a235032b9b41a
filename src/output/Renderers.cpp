/*
 * Draws laid-out report pages in two ways. paintPage paints one page onto a QPainter scaled to
 * twips; pdfDocument uses it to build a whole PDF in memory, and writePdf stores that PDF with
 * writeOutputFile. The receipt side turns the same page items into lines of character columns:
 * ReceiptLayout maps twip positions to columns and cuts items into fragments, receiptLines sorts
 * the fragments and groups them by height, and join merges each group into one line. receiptText
 * renders those lines as plain text. Page numbers given by callers are 1-based and pass through
 * resolvePageRange before use.
 */
#include "Renderers.h"

#include "ChartPainter.h"
#include "Document.h"
#include "OutputFile.h"
#include "PageFonts.h"
#include "ReportPage.h"
#include "base/CodePage.h"
#include "base/Error.h"

#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// paintPage scales by dotsPerInch / 1440. pdfDocument sets the writer's resolution to this value,
// so the PDF is painted at a scale of 1.
constexpr int kTwipsPerInch = 1440;
constexpr int kRuleThickness = 15;
// The printable part of an 80 mm roll is 72 mm.
constexpr double kPrintableShare = 72.0 / 80.0;

// The unit separator keeps the name and the size apart in the key. Without it, "A1" at size 2 and
// "A" at size 12 would give the same key.
QString fontKey(const PageFont &font)
{
    return font.name + u'\x1f' + QString::number(font.size) + (font.bold ? u"b"_s : u"r"_s);
}

} // namespace

void paintPage(QPainter &painter, const ReportPage &page, int pageIndex, double dotsPerInch)
{
    const Document &doc = page.document();
    // An index outside the document draws nothing and leaves the painter untouched.
    if (pageIndex < 0 || pageIndex >= doc.pages.size())
        return;
    // The scale multiplies the caller's transform; the restore at the end undoes it, together with
    // the render hints.
    painter.save();
    const double scale = dotsPerInch / kTwipsPerInch;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRect(0, 0, doc.width, doc.height), Qt::white);

    // Cache for this call only: each distinct font, size and weight is built once per page.
    QHash<QString, QFont> fonts;
    QPen rulePen(Qt::black, kRuleThickness, Qt::SolidLine, Qt::FlatCap);
    for (const PageItem &item : doc.pages.at(pageIndex).items) {
        switch (item.kind) {
        case ItemKind::Fill:
            painter.fillRect(item.box, item.color);
            break;
        case ItemKind::Rule:
            painter.setPen(rulePen);
            painter.drawLine(item.line);
            break;
        case ItemKind::Chart:
            paintChart(painter, *item.chart, item.box, chartPageFont());
            break;
        case ItemKind::Text: {
            const QString key = fontKey(item.font);
            auto it = fonts.find(key);
            if (it == fonts.end())
                it = fonts.insert(key, pageQFont(item.font));
            painter.setFont(*it);
            painter.setPen(Qt::black);
            // QRect::right() is left + width − 1, hence the + 1. With a box from 100 of width 200,
            // text from 150 of width 150 ends at 300 and still fits.
            const bool overflows = item.textX < item.box.left() || item.textX + item.textWidth > item.box.right() + 1;
            const bool isCell = item.origin == ItemOrigin::TableHeader || item.origin == ItemOrigin::TableBody;
            if (isCell && overflows) {
                // A cell never draws over its neighbours.
                painter.save();
                // The clip keeps the cell's left and right edges but reaches one box height above
                // and below, so ascenders and descenders that leave the box are not cut.
                painter.setClipRect(item.box.adjusted(0, -item.box.height(), 0, item.box.height()));
                painter.drawText(QPointF(item.textX, item.baseline), item.text);
                painter.restore();
            } else {
                painter.drawText(QPointF(item.textX, item.baseline), item.text);
            }
            break;
        }
        }
    }
    painter.restore();
}

// Takes the first text item, over all pages, that has a non-blank word. SkipEmptyParts folds runs
// of blanks, so "Daily  Report" gives "Daily Report", while "營 業 日 報 表" gives "營業日報表".
QString documentTitle(const ReportPage &page)
{
    for (const DocPage &docPage : page.document().pages) {
        for (const PageItem &item : docPage.items) {
            if (item.kind != ItemKind::Text)
                continue;
            const QStringList words = item.text.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            // Headings are spaced out ("營 業 日 報 表"); the blanks between
            // two wide characters are letter spacing, not word breaks.
            const auto wide = [](QChar c) { return codepage::byteWidth(QString(c)) == 2; };
            QString title = words.first();
            for (qsizetype i = 1; i < words.size(); ++i) {
                if (!wide(title.back()) || !wide(words.at(i).front()))
                    title += u' ';
                title += words.at(i);
            }
            return title;
        }
    }
    return {};
}

std::optional<QByteArray> pdfDocument(const ReportPage &page, QString *error, int firstPage, int lastPage)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const Document &doc = page.document();
    int first = firstPage;
    int last = lastPage;
    // first and last are resolved in place; a range with no page becomes an error instead of an
    // empty PDF.
    if (!resolvePageRange(int(doc.pages.size()), first, last))
        return fail(u"沒有可輸出的頁面"_s);
    try {
        requireFonts();
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&file);
            writer.setCreator(u"Zelmora"_s);
            writer.setTitle(documentTitle(page));
            // With 1440 dots per inch, one device unit is one twip.
            writer.setResolution(kTwipsPerInch);
            // Twenty twips are one point.
            writer.setPageSize(QPageSize(QSizeF(doc.width / 20.0, doc.height / 20.0), QPageSize::Point,
                                         u"Zelmora"_s, QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            // The fail lambda returns std::nullopt, so this exits with no PDF.
            if (!painter.begin(&writer))
                return fail(u"無法開始繪製"_s);
            for (int p = first; p <= last; ++p) {
                if (p > first)
                    writer.newPage();
                // p is 1-based and paintPage's index is 0-based. writer.resolution() is 1440 here,
                // so paintPage's scale is 1.
                paintPage(painter, page, p - 1, writer.resolution());
            }
            painter.end();
        }
        // painter.end() has finished the document inside the block above, so the buffer holds the
        // whole PDF.
        return file.data();
    } catch (const Error &e) {
        return fail(e.text());
    }
}

bool writePdf(const ReportPage &page, const QString &path, QString *error, int firstPage, int lastPage)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = u"無法寫入 PDF 檔 "_s + path + u": "_s + why;
        return false;
    };
    QString why;
    // Drawn in memory first, so that the file is written in one checked step.
    const std::optional<QByteArray> pdf = pdfDocument(page, &why, firstPage, lastPage);
    if (!pdf)
        return fail(why);
    // The drawing comes before this check, so a failed drawing is reported even when the path is
    // also empty.
    if (path.isEmpty())
        return fail(u"沒有檔名"_s);
    if (!writeOutputFile(path, *pdf, &why))
        return fail(why);
    // On success the error is cleared, so an earlier message held by the caller does not remain.
    if (error)
        error->clear();
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// One piece of a receipt line before the pieces of a line are joined.
struct Fragment
{
    // Page index, 0-based.
    int page = 0;
    // Twips from the top: the text box's top, or the rule's y.
    int y = 0;
    int sub = 0; ///< a piece of a line too long for its room continues below
    // The item's index on its page.
    int order = 0;
    bool rule = false;
    // Starting column. For double-size text it counts double-width columns.
    int col = 0;
    QString text;
    bool bold = false;
    bool large = false;
    bool centred = false;
    // Column where a rule ends, exclusive.
    int ruleTo = 0;
};

int charWidth(const QString &unit)
{
    // A single ASCII unit is 1 column. Anything else takes its byte width in the code page, for
    // example 2 for an ideograph.
    if (unit.size() == 1 && unit.at(0).unicode() < 0x80)
        return 1;
    return codepage::byteWidth(unit);
}

// Characters of a text (a surrogate pair is one).
QStringList characters(const QString &text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone surrogate becomes a unit of its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(text.mid(i, 2));
            ++i;
        } else {
            out.append(QString(text.at(i)));
        }
    }
    return out;
}

int textColumns(const QString &text)
{
    int width = 0;
    for (const QString &unit : characters(text))
        width += charWidth(unit);
    return width;
}

// Splits a text into pieces no wider than room columns; a character wider
// than the room gets a piece of its own.
QStringList wrapColumns(const QString &text, int room)
{
    // For example, "ABCDE" with room 2 gives "AB", "CD" and "E". An ideograph with room 1 gives a
    // piece of its own, because the piece is flushed only when it is not empty.
    QStringList pieces;
    QString piece;
    int width = 0;
    for (const QString &unit : characters(text)) {
        const int w = charWidth(unit);
        if (width + w > room && !piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
            width = 0;
        }
        piece += unit;
        width += w;
    }
    // An empty text still gives one empty piece, so it makes one line.
    if (!piece.isEmpty() || pieces.isEmpty())
        pieces.append(piece);
    return pieces;
}

// Cuts at the first character that does not fit and never splits a wide one: "AB中" with room 3
// gives "AB".
QString fitColumns(const QString &text, int room)
{
    QString out;
    int width = 0;
    for (const QString &unit : characters(text)) {
        const int w = charWidth(unit);
        if (width + w > room)
            break;
        out += unit;
        width += w;
    }
    return out;
}

// Only trailing blanks are removed; leading ones are kept because they place the text.
QString trimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Maps the page's twips onto the printer's columns. The printable share of the page width is
// centred, and its width is split evenly into the column count.
class ReceiptLayout
{
public:
    ReceiptLayout(const Document &doc, int columns)
        : m_columns(columns)
    {
        // For example, a 10000-twip page gives 9000 printable twips and an origin of 500. With 42
        // columns, each column is about 214.29 twips.
        const double printable = doc.width * kPrintableShare;
        m_origin = (doc.width - printable) / 2;
        m_twipsPerColumn = printable / columns;
    }

    int column(double x, int factor) const
    {
        // Rounds to the nearest column. With the numbers above, x = 2643 gives column 10, and with
        // factor 2 (double size) column 5.
        return int(std::lround((x - m_origin) / (m_twipsPerColumn * factor)));
    }

    void add(const PageItem &item, int page, int order, QList<Fragment> &out) const
    {
        // A chart is no text; a receipt printer prints it as an image of its own.
        if (item.kind == ItemKind::Fill || item.kind == ItemKind::Chart)
            return;
        if (item.kind == ItemKind::Rule) {
            // Only horizontal rules are kept; a sloped or vertical line has no form as a line of
            // characters.
            if (item.line.y1() != item.line.y2())
                return;
            Fragment f;
            f.page = page;
            f.y = item.line.y1();
            f.order = order;
            f.rule = true;
            f.col = std::clamp(column(std::min(item.line.x1(), item.line.x2()), 1), 0, m_columns);
            f.ruleTo = std::clamp(column(std::max(item.line.x1(), item.line.x2()), 1), 0, m_columns);
            // A rule that shrinks to nothing after clamping to the columns is dropped.
            if (f.ruleTo <= f.col)
                return;
            out.append(f);
            return;
        }

        // Text of 14 points or more prints double size, so only half the columns fit: 21 of 42.
        const bool large = item.font.size >= 14;
        const int factor = large ? 2 : 1;
        const int room = large ? m_columns / 2 : m_columns;
        const bool isCell = item.origin == ItemOrigin::TableHeader || item.origin == ItemOrigin::TableBody;
        const auto push = [&](const QString &text, int col, int sub, bool centred) {
            Fragment f;
            f.page = page;
            f.y = item.box.top();
            f.sub = sub;
            f.order = order;
            f.col = std::max(0, col);
            f.text = text;
            f.bold = item.font.bold;
            f.large = large;
            f.centred = centred;
            out.append(f);
        };

        if (isCell) {
            const int from = std::clamp(column(item.box.left(), factor), 0, room);
            const int to = std::clamp(column(item.box.left() + item.box.width(), factor), from, room);
            // A span of at least 2 keeps a wide character from ever being wider than its cell.
            const int span = std::max(2, to - from);
            // Left-aligned cells keep their leading blanks as indentation. Other cells are trimmed
            // on both sides so that alignment works on the visible text.
            const QString text = item.align == Align::Left ? trimmedRight(item.text) : item.text.trimmed();
            const QStringList pieces = wrapColumns(text, span);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const int w = textColumns(pieces.at(i));
                int col = from;
                if (item.align == Align::Right)
                    col = from + span - w;
                else if (item.align == Align::Center)
                    col = from + (span - w) / 2;
                push(pieces.at(i), col, int(i), false);
            }
            return;
        }

        // Right-aligned and centred paragraphs are placed against the whole line, not at their own
        // x: with room 42, a 10-column piece starts at 16 when centred and at 32 when
        // right-aligned.
        if (item.origin == ItemOrigin::writeParagraph && item.align != Align::Left) {
            const QStringList pieces = wrapColumns(trimmedRight(item.text), room);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const int w = textColumns(pieces.at(i));
                const bool centred = item.align == Align::Center;
                push(pieces.at(i), centred ? (room - w) / 2 : room - w, int(i), centred);
            }
            return;
        }

        // Other text starts at its own column, limited to the last column. It wraps in the room
        // left, with at least 2 columns, and every continuation keeps the same start.
        const int start = std::clamp(column(item.textX, factor), 0, std::max(0, room - 1));
        const QStringList pieces = wrapColumns(trimmedRight(item.text), std::max(2, room - start));
        for (qsizetype i = 0; i < pieces.size(); ++i)
            push(pieces.at(i), start, int(i), false);
    }

    // Joins the fragments of one line at their columns.
    ReceiptLine join(const QList<Fragment> &group) const
    {
        // A rule group becomes one rule from the smallest start to the largest end of its
        // fragments.
        ReceiptLine line;
        line.page = group.first().page + 1;
        if (group.first().rule) {
            line.rule = true;
            line.ruleFrom = group.first().col;
            line.ruleTo = group.first().ruleTo;
            for (const Fragment &f : group) {
                line.ruleFrom = std::min(line.ruleFrom, f.col);
                line.ruleTo = std::max(line.ruleTo, f.ruleTo);
            }
            return line;
        }
        QList<Fragment> sorted = group;
        // Stable, so fragments at the same column keep their item order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Fragment &a, const Fragment &b) { return a.col < b.col; });
        QString text;
        int width = 0;
        // The line is centred only if every fragment in it is. It is bold or large if any fragment
        // is.
        bool centred = true;
        for (const Fragment &f : sorted) {
            if (f.col > width) {
                text += QString(f.col - width, u' ');
                width = f.col;
            } else if (width > 0 && !f.text.isEmpty() && !text.endsWith(u' ') && !f.text.startsWith(u' ')) {
                // Text that runs into the next piece keeps a blank between them.
                text += u' ';
                ++width;
            }
            text += f.text;
            width += textColumns(f.text);
            line.bold = line.bold || f.bold;
            line.large = line.large || f.large;
            centred = centred && f.centred;
        }
        line.centred = centred;
        // Whatever passes the line's columns is cut off, at half the count for double size.
        line.text = trimmedRight(fitColumns(text, line.large ? m_columns / 2 : m_columns));
        return line;
    }

private:
    int m_columns;
    double m_origin = 0;
    double m_twipsPerColumn = 1;
};

} // namespace

namespace {

// A chart that starts a page of its own adds a page to the drawing but none
// to the text, which stays as it was before reports had charts.
int textPageCount(const Document &doc)
{
    // Trailing pages made only of charts are dropped, but at least one page always counts. A
    // chart-only page in the middle still counts. For example, three pages whose last holds only
    // charts give 2.
    qsizetype count = doc.pages.size();
    const auto chartOnly = [](const DocPage &page) {
        return !page.items.isEmpty() && std::all_of(page.items.begin(), page.items.end(), [](const PageItem &item) {
            return item.kind == ItemKind::Chart;
        });
    };
    while (count > 1 && chartOnly(doc.pages.at(count - 1)))
        --count;
    return int(count);
}

} // namespace

QList<ReceiptLine> receiptLines(const ReportPage &page, int columns, int firstPage, int lastPage)
{
    QList<ReceiptLine> lines;
    const Document &doc = page.document();
    int first = firstPage;
    int last = lastPage;
    // Fewer than 2 columns, or a range with no page, gives no lines.
    if (columns < 2 || !resolvePageRange(int(doc.pages.size()), first, last))
        return lines;

    const ReceiptLayout layout(doc, columns);
    // first and last are 1-based; p is the 0-based index.
    for (int p = first - 1; p < last; ++p) {
        QList<Fragment> fragments;
        const QList<PageItem> &items = doc.pages.at(p).items;
        for (qsizetype i = 0; i < items.size(); ++i)
            layout.add(items.at(i), p, int(i), fragments);
        // Top to bottom; at the same height a rule (drawn at the top of a
        // line) comes before the text.
        std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment &a, const Fragment &b) {
            if (a.y != b.y)
                return a.y < b.y;
            if (a.rule != b.rule)
                return a.rule;
            return a.sub < b.sub;
        });
        // A group is a run with the same height, rule flag and piece number. Two cells at one
        // height join into one line, and their second pieces form the next line.
        for (qsizetype i = 0; i < fragments.size();) {
            qsizetype j = i + 1;
            while (j < fragments.size() && fragments.at(j).y == fragments.at(i).y
                   && fragments.at(j).rule == fragments.at(i).rule && fragments.at(j).sub == fragments.at(i).sub)
                ++j;
            lines.append(layout.join(fragments.mid(i, j - i)));
            i = j;
        }
    }
    return lines;
}

QString receiptText(const ReportPage &page, int columns, int firstPage, int lastPage)
{
    const Document &doc = page.document();
    int first = firstPage;
    int last = lastPage;
    // The range is resolved against the text page count, not against all pages of the drawing.
    if (columns < 2 || !resolvePageRange(textPageCount(doc), first, last))
        return {};
    const QList<ReceiptLine> lines = receiptLines(page, columns, first, last);
    QString text;
    qsizetype next = 0;
    // Pages are separated by a form feed, with none after the last. A page without lines still
    // adds its form feed.
    for (int p = first; p <= last; ++p) {
        if (p > first)
            text += u'\f';
        // The lines come in page order, so one forward index walks them across all pages.
        for (; next < lines.size() && lines.at(next).page == p; ++next) {
            const ReceiptLine &line = lines.at(next);
            if (line.rule)
                text += QString(line.ruleFrom, u' ') + QString(line.ruleTo - line.ruleFrom, u'-');
            else
                text += line.text;
            text += u'\n';
        }
    }
    return text;
}

} // namespace zelmora::output
