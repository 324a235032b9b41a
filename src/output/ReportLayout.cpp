/*
 * Writes a report model onto a ReportPage in element order. The ElementWriter visitor turns each
 * element into page calls. Text lines, signatures and tables first set the page's font, alignment
 * and spacing from their style, so a style stays on the page until the next such element.
 * ExportRow and FigureInText exist only for the exports and draw nothing. Table cells reach the
 * page as their shown text only.
 */
#include "ReportLayout.h"

#include "ChartPainter.h"
#include "ReportModel.h"
#include "ReportPage.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

void applyStyle(ReportPage &page, const TextStyle &style)
{
    page.setFontName(style.font);
    page.setFontSize(style.size);
    page.setFontBold(style.bold);
    page.setTextAlign(style.align);
    page.setSpacing(style.spaceBefore, style.spaceAfter);
}

QStringList shownCells(const QList<Cell> &cells)
{
    QStringList shown;
    for (const Cell &cell : cells)
        shown.append(cell.shown);
    return shown;
}

QList<QStringList> shownRows(const QList<QList<Cell>> &rows)
{
    QList<QStringList> shown;
    for (const QList<Cell> &row : rows)
        shown.append(shownCells(row));
    return shown;
}

// Column names fill the header only when the table shows one, while widths and alignments are
// always carried; the cells' figures are dropped.
PageTable pageTable(const Table &table)
{
    PageTable out;
    for (const Column &c : table.columns) {
        out.columns.append({c.width, c.align, c.headerAlign});
        if (table.header)
            out.header.append(c.name);
    }
    out.headerColor = table.headerColor;
    out.repeatedHeaderColor = table.repeatedHeaderColor;
    out.headerGap = table.headerGap;
    out.rowGap = table.rowGap;
    out.rows = shownRows(table.rows);
    out.totals = shownRows(table.totals);
    out.totalsColor = table.totalsColor;
    return out;
}

void setMargins(ReportPage &page, const Margins &m)
{
    // Below narrowBelow both sides take the narrow margin: with narrowBelow 4000 and a page width
    // of 3600, left and right become narrowMargin (150 unless set). Otherwise the right margin
    // changes only when given, and the top applies in both cases.
    if (m.narrowBelow && page.pageWidth() < *m.narrowBelow) {
        page.setMarginLeft(m.narrowMargin);
        page.setMarginRight(m.narrowMargin);
    } else {
        page.setMarginLeft(m.left);
        if (m.right)
            page.setMarginRight(*m.right);
    }
    if (m.top)
        page.setMarginTop(*m.top);
}

struct ElementWriter
{
    ReportPage &page;

    void operator()(const TextLine &line) const
    {
        applyStyle(page, line.style);
        // A plain line ends with CRLF through writeText, so it lacks the paragraph's closing
        // space.
        if (line.plainLine)
            page.writeText(line.text + u"\r\n"_s);
        else
            page.writeParagraph(line.text);
    }
    void operator()(const FigureInText &) const {}
    void operator()(const Space &space) const { page.setCurrentY(page.currentY() + space.twips); }
    void operator()(const Rule &rule) const
    {
        page.drawLine(page.currentX(), page.currentY(), page.currentX() + rule.width, page.currentY());
    }
    void operator()(const Margins &margins) const { setMargins(page, margins); }
    void operator()(const Signature &signature) const
    {
        applyStyle(page, signature.style);
        // The empty paragraph gives the blank line above the signature, in the signature's style.
        page.writeParagraph(QString());
        page.writeParagraph(signature.text);
    }
    void operator()(const ExportRow &) const {}
    void operator()(const PageBreakPastFirst &) const
    {
        // On a report still on its first page this does nothing.
        if (page.pageCount() > 1)
            page.newPage();
    }
    void operator()(const Table &table) const
    {
        applyStyle(page, table.style);
        page.addTable(pageTable(table));
    }
    void operator()(const Chart &chart) const
    {
        // The chart fills the width between the margins, and its height comes from chartHeight
        // with the chart font's line height, rounded up: 120.2 becomes 121.
        const double width = page.pageWidth() - page.marginLeft() - page.marginRight();
        const double textHeight = QFontMetricsF(chartPageFont()).height();
        page.drawChart(chart, int(std::ceil(chartHeight(chart, width, textHeight))));
    }
};

} // namespace

void layOut(const ReportModel &model, ReportPage &page)
{
    for (const Element &element : model.elements)
        std::visit(ElementWriter{page}, element);
}

} // namespace zelmora::output
