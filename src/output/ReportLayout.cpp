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

// Separators that no report text holds, so that a cell is never split.
const QChar kColumnSeparator = QChar(0x1F);
const QChar kRowSeparator = QChar(0x1E);

void applyStyle(ReportPage &page, const TextStyle &style)
{
    page.setFontName(style.font);
    page.setFontSize(style.size);
    page.setFontBold(style.bold);
    page.setTextAlign(style.align == Align::Center ? 6 : style.align == Align::Right ? 5 : 0);
    page.setSpacing(style.spaceBefore, style.spaceAfter);
}

QString tableFormat(const QList<Column> &columns, bool titles = false)
{
    QStringList parts;
    for (const Column &c : columns) {
        const Align align = titles && c.headerAlign ? *c.headerAlign : c.align;
        const QChar mark = align == Align::Right ? u'>' : align == Align::Center ? u'^' : u'<';
        parts.append(mark + QString::number(c.width));
    }
    return parts.join(kColumnSeparator) + kRowSeparator;
}

QString tableRow(const QStringList &cells)
{
    return cells.join(kColumnSeparator) + kRowSeparator;
}

QStringList shownCells(const QList<Cell> &cells)
{
    QStringList shown;
    for (const Cell &cell : cells)
        shown.append(cell.shown);
    return shown;
}

QStringList columnNames(const QList<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names.append(c.name);
    return names;
}

// One call per row, as a table written a row at a time: the header goes
// above the first row and onto each page the table continues on.
void writeTable(ReportPage &page, const Table &table)
{
    applyStyle(page, table.style);
    const QString format = tableFormat(table.columns);
    QString header;
    if (table.header) {
        header = tableRow(columnNames(table.columns));
        page.addTable(tableFormat(table.columns, true), QString(), header, std::nullopt, table.headerColor);
        page.setCurrentY(page.currentY() + table.headerGap);
    }
    for (const QList<Cell> &row : table.rows) {
        page.setCurrentY(page.currentY() + table.rowGap);
        page.addTable(format, header, tableRow(shownCells(row)), table.repeatedHeaderColor, std::nullopt,
                      table.header);
    }
    for (const QList<Cell> &row : table.totals)
        page.addTable(format, QString(), tableRow(shownCells(row)), std::nullopt, table.totalsColor);
}

void setMargins(ReportPage &page, const Margins &m)
{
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
        page.writeParagraph(QString());
        page.writeParagraph(signature.text);
    }
    void operator()(const ExportRow &) const {}
    void operator()(const PageBreakPastFirst &) const
    {
        if (page.pageCount() > 1)
            page.newPage();
    }
    void operator()(const Table &table) const { writeTable(page, table); }
    void operator()(const Chart &chart) const
    {
        const double width = page.pageWidth() - page.marginLeft() - page.marginRight();
        const double textHeight = QFontMetricsF(chartPageFont()).height();
        page.drawChart(chart, int(std::ceil(chartHeight(chart, width, textHeight))));
    }
};

} // namespace

void layOut(const ReportModel &model, ReportPage &page)
{
    const QString separators = page.tableSeparators();
    page.setTableSeparators(QString(kColumnSeparator) + kRowSeparator);
    for (const Element &element : model.elements)
        std::visit(ElementWriter{page}, element);
    page.setTableSeparators(separators);
}

} // namespace zelmora::output
