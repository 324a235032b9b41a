// The report page's tables (addTable) and the receipt text drawn from them,
// on arbitrary cell texts, column widths and alignments.
//
// Input: options and the header (one line each), then the rows, one a line.
// Options: the text alignment ("<", ">", "^"; else left), then the columns,
// each an alignment mark and a width in twips ("<1250>750^1400"; none: one
// column of 2000); a "c" after them colours the header where it is repeated.
// Cells are separated by tabs; a row that starts with "=" is a closing row;
// "\n", "\r" and "\\" in a cell stand for line feed, carriage return and
// backslash.

#include "FuzzSupport.h"

#include "output/Document.h"
#include "output/Renderers.h"
#include "output/ReportPage.h"

#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zelmora;
using namespace zelmora::output;
using namespace Qt::StringLiterals;

namespace {

std::optional<Align> alignOfMark(QChar mark)
{
    switch (mark.unicode()) {
    case u'<':
        return Align::Left;
    case u'>':
        return Align::Right;
    case u'^':
        return Align::Center;
    default:
        return std::nullopt;
    }
}

// Widths as the reports give them: from 1 twip to far wider than the page.
QList<TableColumn> columnsOf(const QString &options)
{
    QList<TableColumn> columns;
    static const QRegularExpression column(u"([<>^])(\\d{1,5})"_s);
    for (const QRegularExpressionMatch &m : column.globalMatch(options)) {
        const int width = m.captured(2).toInt();
        if (width > 0)
            columns.append({width, *alignOfMark(m.captured(1).at(0))});
    }
    if (columns.isEmpty())
        columns.append({2000, Align::Left});
    return columns;
}

QStringList cellsOf(const QString &line)
{
    QStringList cells;
    for (const QString &cell : line.split(u'\t'))
        cells.append(fuzz::unescape(cell));
    return cells;
}

// What a cell shows, put together again from its laid-out lines: all of its
// text but the line breaks.
void checkNothingLost(const ReportPage &page, const PageTable &table)
{
    QHash<std::pair<int, int>, QString> shown;
    for (const DocPage &p : page.document().pages) {
        for (const PageItem &item : p.items) {
            if (item.kind == ItemKind::Text && item.origin == ItemOrigin::TableBody)
                shown[{item.row, item.column}] += item.text;
        }
    }
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    const QList<QStringList> rows = table.rows + table.totals;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < std::min(rows.at(r).size(), table.columns.size()); ++c) {
            QString expected = rows.at(r).at(c);
            expected.remove(lineBreak);
            if (shown.value({int(r), int(c)}) != expected)
                fuzz::fail("a cell does not show its text",
                           expected + u" / "_s + shown.value({int(r), int(c)}));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir settingsDir;
    qputenv("ZELMORA_SETTINGS", (settingsDir.path() + u"/settings.ini"_s).toLocal8Bit());
    // Never destroyed: Qt's font caches then stay reachable to the end,
    // rather than being torn down after the application during exit.
    static auto *application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    fuzz::installQuietUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 3);
    const QString options = fuzz::text(f.at(0));
    const QString header = fuzz::text(f.at(1));
    const QString body = fuzz::text(f.at(2));

    PageTable table;
    table.columns = columnsOf(options);
    if (!header.isEmpty())
        table.header = cellsOf(header);
    table.headerColor = QColor(Qt::yellow);
    if (options.contains(u'c'))
        table.repeatedHeaderColor = QColor(Qt::yellow);
    for (const QString &line : body.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'='))
            table.totals.append(cellsOf(line.mid(1)));
        else
            table.rows.append(cellsOf(line));
    }

    ReportPage page;
    page.setMarginTop(1200);
    page.setMarginBottom(1000);
    page.setTextAlign(options.isEmpty() ? Align::Left : alignOfMark(options.at(0)).value_or(Align::Left));
    page.startDocument();
    page.addTable(table);
    checkNothingLost(page, table);
    page.writeParagraph(body.left(64));
    page.addTable(table);
    page.endDocument();
    receiptText(page);
    return 0;
}
