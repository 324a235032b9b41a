/*
 * Tests for ReportPage, which places text, table cells, colour fills and rules, in twips, on pages
 * that are read back through document().pages. Each test sets up a page (its size, margins,
 * spacing, font and alignment) and then writes through writeParagraph, writeText, addTable or
 * drawLine. It then checks the PageItem boxes, baselines and text x positions together with the
 * currentX/currentY cursor. The tests also cover pagination: lines, table rows and rules that pass
 * the bottom margin move to a new page, and a table header is repeated at the top of each
 * continuation page.
 */
#include "output/Document.h"
#include "output/PageFonts.h"
#include "output/ReportPage.h"
#include "base/SettingsStore.h"

#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

// Keeps only the text items and drops every other kind, such as fills and rules, in the order the
// page holds them. Tests index into this list by position.
QList<PageItem> textItems(const ReportPage &page, int pageIndex)
{
    QList<PageItem> out;
    for (const PageItem &item : page.document().pages.at(pageIndex).items)
        if (item.kind == ItemKind::Text)
            out.append(item);
    return out;
}

QList<PageItem> allTextItems(const ReportPage &page)
{
    QList<PageItem> out;
    for (int p = 0; p < page.pageCount(); ++p)
        out.append(textItems(page, p));
    return out;
}

// Counts distinct tops of header text, so a header row of three cells counts once, and a second
// header row on the same page would count twice.
int headerRowsOn(const ReportPage &page, int pageIndex)
{
    QSet<int> tops;
    for (const PageItem &item : textItems(page, pageIndex))
        if (item.origin == ItemOrigin::TableHeader)
            tops.insert(item.box.top());
    return int(tops.size());
}

} // namespace

class TestReportPage : public QObject
{
    Q_OBJECT

private:
    // Holds the settings file for the whole run, so it must stay valid until the last test.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the settings variable at a file inside the temporary directory, so the settings
        // go there.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
    }

    void init()
    {
        // Deleting the file before each test means no test sees settings that an earlier one left
        // behind.
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
    }

    void pageSizeTakesEffectWithTheNextDocument()
    {
        ReportPage page;
        QCOMPARE(page.pageWidth(), 4535.0);
        QCOMPARE(page.pageHeight(), 15840.0);
        page.startDocument();
        // Changing the size while a document is open leaves that document's height alone. Only the
        // next startDocument takes the new size, both for the cursor limits and for
        // document().width/height.
        page.setPageSize({.width = 3288, .length = 8000});
        QCOMPARE(page.pageHeight(), 15840.0);
        page.startDocument();
        QCOMPARE(page.pageHeight(), 8000.0);
        QCOMPARE(page.pageWidth(), 3288.0);
        QCOMPARE(page.document().height, 8000);
        QCOMPARE(page.document().width, 3288);
    }

    void paragraphMovesDownOneLine()
    {
        ReportPage page;
        page.startDocument();
        const int top = page.currentY();
        QCOMPARE(top, page.marginTop());
        page.writeParagraph(u"營業日報表"_s);
        const int step = page.currentY() - top;
        // A 10-point line: more than the 200-twip em, less than twice it.
        QVERIFY2(step > 200 && step < 400, qPrintable(QString::number(step)));

        const QList<PageItem> items = textItems(page, 0);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().text, u"營業日報表"_s);
        QCOMPARE(items.first().box.top(), top);
        QVERIFY(items.first().baseline > top && items.first().baseline < top + step);

        // An empty paragraph still emits a text item with empty text and still advances one full
        // line, here to 2 * step below top.
        page.writeParagraph(QString());
        QCOMPARE(page.currentY() - top, 2 * step);
        QCOMPARE(textItems(page, 0).size(), 2);
        QCOMPARE(textItems(page, 0).last().text, QString());

        // Spacing before and after adds to the step exactly.
        page.setSpacing(100, 20);
        const int before = page.currentY();
        page.writeParagraph(u"店名: 測試店"_s);
        QCOMPARE(page.currentY() - before, step + 120);
        // The before-spacing moves the box down. With before = currentY, the item starts at before
        // + 100, and the 20 after the text is added below it.
        QCOMPARE(textItems(page, 0).last().box.top(), before + 100);

        // A bigger font takes a taller line.
        page.setSpacing(0, 0);
        // Spacing is cleared first so the comparison sees only the line height: a 20-point line
        // must be taller than one and a half 10-point steps.
        page.setFontSize(20);
        const int big = page.currentY();
        page.writeParagraph(u"營業"_s);
        QVERIFY(page.currentY() - big > step * 3 / 2);
    }

    void fixedPitchForMingLiU()
    {
        // The reports line amounts up with blanks counted in code-page bytes:
        // a Chinese character must be exactly as wide as two Latin ones.
        QCOMPARE(substituteFamily(u"細明體"_s), u"Zelmora Sans Mono CJK TC"_s);
        QCOMPARE(substituteFamily(u"新細明體"_s), u"Zelmora Serif CJK TC"_s);
        QCOMPARE(substituteFamily(u"MS Sans Serif"_s), u"Zelmora Sans CJK TC"_s);
        QCOMPARE(substituteFamily(u"Times New Roman"_s), u"Zelmora Sans CJK TC"_s);
        // The name mapping is checked in any case, but the width checks need the real font. When
        // Qt resolves the mono family to something else, the test is skipped instead of failed.
        if (QFontInfo(pageQFont(PageFont{u"細明體"_s, 10, false})).family() != u"Zelmora Sans Mono CJK TC"_s)
            QSKIP("fonts-noto-cjk is not installed");

        ReportPage page;
        page.setTextAlign(Align::Left);
        page.setBaseFont(u"細明體"_s, 11);
        page.setFontBold(true);
        // Counting a Chinese character as two cells, both lines are 21 cells: 4 blanks + 5×2 + 7
        // for ": 1,234", and 8 blanks + 3×2 + 7.
        page.writeParagraph(u"    各部門合計: 1,234"_s);
        page.writeParagraph(u"        服務費: 1,234"_s);
        page.writeParagraph(u"營業日報表"_s);
        page.writeParagraph(u"1234567890"_s);
        const QList<PageItem> items = textItems(page, 0);
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(0).textWidth, items.at(1).textWidth);
        // The first pair shows that blanks and characters pad alike. This pair sets five Chinese
        // characters against ten digits, 10 cells each.
        QCOMPARE(items.at(2).textWidth, items.at(3).textWidth);
    }

    // Each row pairs an alignment with where the paragraph must land. The same alignment also
    // places the table as a whole.
    void textAlign_data()
    {
        QTest::addColumn<Align>("align");
        QTest::addColumn<int>("where"); // 0 left margin, 1 centre, 2 right margin
        QTest::newRow("left") << Align::Left << 0;
        QTest::newRow("centred") << Align::Center << 1;
        QTest::newRow("right") << Align::Right << 2;
    }

    void textAlign()
    {
        QFETCH(Align, align);
        QFETCH(int, where);
        ReportPage page;
        page.startDocument();
        page.setMarginLeft(400);
        page.setMarginRight(300);
        page.setTextAlign(align);
        page.writeParagraph(u"帳單共58筆"_s);
        // The table is 2000 wide (two 1000 columns) and is placed by the page alignment, not by
        // the columns' own Left/Right.
        page.addTable({.columns = {{1000, Align::Left}, {1000, Align::Right}}, .rows = {{u"日期"_s, u"金額"_s}}});

        const PageItem line = textItems(page, 0).first();
        const int left = 400;
        // No page size is set, so right is the default width minus 300: 4535 - 300 = 4235.
        const int right = int(page.pageWidth()) - 300;
        if (where == 0)
            QCOMPARE(line.textX, left);
        else if (where == 1)
            QVERIFY(qAbs((line.textX + line.textWidth / 2) - (left + right) / 2) <= 1);
        else
            QCOMPARE(line.textX + line.textWidth, right);

        const PageItem cell = textItems(page, 0).at(1);
        QCOMPARE(cell.column, 0);
        // Centred: 400 + (4235 - 400 - 2000) / 2 = 400 + 917 = 1317. Right: 4235 - 2000 = 2235.
        // Index 1 is the first cell only because the paragraph fits on one line.
        const int tableLeft = where == 0 ? left : where == 1 ? left + (right - left - 2000) / 2 : right - 2000;
        QCOMPARE(cell.box.left(), tableLeft);
    }

    // No startDocument here, so writeParagraph opens the document. Each wrapped line must start at
    // 400 and end at or before 4535 - 240 = 4295. Joined, the lines must give back the input
    // exactly, so wrapping neither drops nor adds a character.
    void paragraphWrapsAtRightMargin()
    {
        ReportPage page;
        page.setMarginLeft(400);
        page.setMarginRight(240);
        const QString text = u"本店營業時間為每日上午十一時至晚上九時，週一公休，敬請見諒。歡迎再度光臨"_s;
        page.writeParagraph(text);
        const QList<PageItem> items = textItems(page, 0);
        QVERIFY(items.size() > 1);
        QString joined;
        for (const PageItem &item : items) {
            QCOMPARE(item.textX, 400);
            QVERIFY(item.textX + item.textWidth <= int(page.pageWidth()) - 240);
            joined += item.text;
        }
        QCOMPARE(joined, text);
        for (qsizetype i = 1; i < items.size(); ++i)
            QVERIFY(items.at(i).box.top() > items.at(i - 1).box.top());
    }

    // writeText keeps the cursor on the same line and advances currentX by the text's width, so
    // the next text item starts exactly where the previous one ended.
    void textStaysOnTheLine()
    {
        ReportPage page;
        page.startDocument();
        const int top = page.currentY();
        page.writeText(u"交班: "_s);
        QCOMPARE(page.currentY(), top);
        const int afterFirst = page.currentX();
        QVERIFY(afterFirst > page.marginLeft());
        page.writeText(u"_______"_s);
        QCOMPARE(page.currentY(), top);
        QVERIFY(page.currentX() > afterFirst);
        QCOMPARE(textItems(page, 0).at(1).textX, afterFirst);

        // CR LF ends the line.
        page.writeText(u" 接班: _______\r\n"_s);
        QCOMPARE(page.currentX(), page.marginLeft());
        const int lineHeight = page.currentY() - top;
        QVERIFY(lineHeight > 200);

        // A paragraph after Text finishes the same line.
        page.writeText(u"營業日: "_s);
        const int x = page.currentX();
        page.writeParagraph(u"2024/05/31(五)"_s);
        const QList<PageItem> items = textItems(page, 0);
        // The paragraph continues the second line at x, the cursor after the label. It then ends
        // that line, so the cursor drops one more line and returns to the margin.
        QCOMPARE(items.last().box.top(), top + lineHeight);
        QCOMPARE(items.last().textX, x);
        QCOMPARE(page.currentY(), top + 2 * lineHeight);
        QCOMPARE(page.currentX(), page.marginLeft());
    }

    // Each row takes one line, and the table follows the Left alignment at margin 400. The columns
    // total 1550 + 1050 + 600 = 3200.
    void tableRowsAndTotals()
    {
        ReportPage page;
        page.setMarginLeft(400);
        page.setTextAlign(Align::Left);
        page.startDocument();
        const QList<TableColumn> columns = {{1550, Align::Left}, {1050, Align::Right}, {600, Align::Right}};

        int y = page.currentY();
        page.addTable({.columns = columns, .rows = {{u"1-飲料"_s, u"1,234"_s, u"33%"_s}}});
        const int rowHeight = page.currentY() - y;
        QVERIFY(rowHeight > 200);
        // Without totals or a colour the table emits no fill, so its first item is a cell.
        QVERIFY(page.document().pages.first().items.first().kind != ItemKind::Fill);

        // A cell past the last column is not drawn; the totals come on their fill.
        y = page.currentY();
        page.addTable({.columns = columns,
                       .rows = {{u"12-主餐"_s, u"98,765"_s, u"05%"_s, u"多餘"_s}},
                       .totals = {{u"合計"_s, u"99,999"_s, u"100%"_s}},
                       .totalsColor = QColor(Qt::yellow)});
        // The body row and the totals row take one rowHeight each, so the extra fourth cell adds
        // neither a line nor a column.
        QCOMPARE(page.currentY() - y, 2 * rowHeight);
        QList<PageItem> fills;
        for (const PageItem &item : page.document().pages.first().items)
            if (item.kind == ItemKind::Fill)
                fills.append(item);
        QCOMPARE(fills.size(), 1);
        QCOMPARE(fills.first().color, QColor(255, 255, 0));
        // The fill covers only the totals row: it starts at the left margin 400, one row below y,
        // and spans all three columns, 3200 wide.
        QCOMPARE(fills.first().box, QRect(400, y + rowHeight, 3200, rowHeight));

        // Left cells start and right-aligned cells end at the same place whatever their length.
        const QList<PageItem> cells = textItems(page, 0);
        // Nine items are three cells in each of the two body rows and the totals row; the extra
        // cell is absent. Indices 0, 3 and 6 are therefore the first column of each row.
        QCOMPARE(cells.size(), 9);
        QCOMPARE(cells.at(0).text, u"1-飲料"_s);
        QCOMPARE(cells.at(6).text, u"合計"_s);
        QCOMPARE(cells.at(0).textX, cells.at(3).textX);
        QCOMPARE(cells.at(0).textX, cells.at(6).textX);
        QCOMPARE(cells.at(1).align, Align::Right);
        for (int row : {1, 2})
            QCOMPARE(cells.at(1).textX + cells.at(1).textWidth,
                     cells.at(1 + 3 * row).textX + cells.at(1 + 3 * row).textWidth);
        // The right-aligned second column ends within its own span, which ends at 400 + 1550 +
        // 1050 = 3000, and starts past the first column's edge at 1950.
        QVERIFY(cells.at(1).textX + cells.at(1).textWidth <= 400 + 1550 + 1050);
        QVERIFY(cells.at(1).textX > 400 + 1550);
    }

    // A long name in a 900-wide column wraps into several items that carry column 0, each inside
    // that column's box. The amount in column 1 stays one item, and the row grows tall enough for
    // all the name lines.
    void cellTextWrapsInItsColumn()
    {
        ReportPage page;
        page.startDocument();
        page.setTextAlign(Align::Left);
        const int y = page.currentY();
        page.addTable({.columns = {{900, Align::Left}, {900, Align::Right}},
                       .rows = {{u"這是一個很長的部門名稱"_s, u"1,234"_s}}});
        QList<PageItem> nameLines;
        for (const PageItem &item : textItems(page, 0)) {
            if (item.column == 0)
                nameLines.append(item);
            else
                QCOMPARE(item.text, u"1,234"_s);
        }
        QVERIFY(nameLines.size() > 1);
        QString joined;
        for (const PageItem &line : nameLines) {
            QVERIFY(line.textX >= line.box.left());
            QVERIFY(line.textX + line.textWidth <= line.box.left() + 900);
            joined += line.text;
        }
        QCOMPARE(joined, u"這是一個很長的部門名稱"_s);
        // Each wrapped line needs more than the 200-twip em, so the row is taller than the line
        // count times 200.
        QVERIFY(page.currentY() - y > int(nameLines.size()) * 200);
    }

    // A table with columns but no header, rows or totals writes nothing and keeps the open
    // writeText line. The cursor stays put, and the only item on the page is the text.
    void emptyTableWritesNothing()
    {
        ReportPage page;
        page.startDocument();
        page.writeText(u"交班: "_s);
        const int x = page.currentX();
        const int y = page.currentY();
        page.addTable({.columns = {{1000, Align::Left}}});
        QCOMPARE(page.currentX(), x);
        QCOMPARE(page.currentY(), y);
        QCOMPARE(page.document().pages.first().items.size(), 1);

        // A table with a row ends the open line first.
        page.addTable({.columns = {{1000, Align::Left}}, .rows = {{u"a"_s}}});
        QCOMPARE(page.currentX(), page.marginLeft());
        QVERIFY(textItems(page, 0).last().box.top() > y);
    }

    // pageCount is 0 before the first document. endDocument closes the document but keeps its
    // pages for reading.
    void newPageAndPageCount()
    {
        ReportPage page;
        QCOMPARE(page.pageCount(), 0);
        page.startDocument();
        QCOMPARE(page.pageCount(), 1);
        page.writeParagraph(u"第一頁"_s);
        page.newPage();
        QCOMPARE(page.pageCount(), 2);
        QCOMPARE(page.currentY(), page.marginTop());
        page.writeParagraph(u"第二頁"_s);
        page.endDocument();
        QVERIFY(!page.isDocOpen());
        QCOMPARE(page.pageCount(), 2);
        QCOMPARE(textItems(page, 1).first().text, u"第二頁"_s);

        page.setPreviewPage(2);
        QCOMPARE(page.previewPage(), 2);
        // A preview page past the page count is ignored, and the earlier choice stays.
        page.setPreviewPage(9);
        QCOMPARE(page.previewPage(), 2);

        // A new document starts empty.
        page.startDocument();
        QCOMPARE(page.pageCount(), 1);
        QVERIFY(page.document().pages.first().items.isEmpty());
    }

    void writingOutsideADocumentOpensOne()
    {
        ReportPage page;
        page.writeParagraph(u"沒有開始文件"_s);
        QVERIFY(page.isDocOpen());
        QCOMPARE(page.pageCount(), 1);
        page.endDocument();
        // After endDocument, writing starts a fresh document, so the earlier paragraph is gone and
        // only the new one remains.
        page.writeParagraph(u"新的文件"_s);
        QVERIFY(page.isDocOpen());
        QCOMPARE(allTextItems(page).size(), 1);
        QCOMPARE(allTextItems(page).first().text, u"新的文件"_s);
    }

    // Before anything is written, a new top margin moves the cursor to it (700, not 1200). Once a
    // line is on the page, changing the margin no longer pulls the cursor back up.
    void topMarginSetAfterStartMovesTheFirstLine()
    {
        ReportPage page;
        page.setMarginTop(1200);
        page.startDocument();
        page.setMarginTop(700);
        QCOMPARE(page.currentY(), 700);
        page.writeParagraph(u"營 業 日 報 表"_s);
        QCOMPARE(textItems(page, 0).first().box.top(), 700);
        page.setMarginTop(300);
        QVERIFY(page.currentY() > 700);
    }

    // A 6000-long page with margins of 700 and 600 leaves 4700 for lines. The 100 lines must
    // spread over more than five pages, with each page starting at 700 and every item ending above
    // 5400. The numbers must run from 1 to 100 with none lost or repeated across the breaks.
    void hundredLinesPaginate()
    {
        ReportPage page;
        page.setPageSize({.length = 6000});
        page.setMarginTop(700);
        page.setMarginBottom(600);
        page.startDocument();
        for (int i = 1; i <= 100; ++i)
            page.writeParagraph(u"第"_s + QString::number(i) + u"行 營業額"_s);
        page.endDocument();

        QVERIFY(page.pageCount() > 5);
        int expected = 1;
        for (int p = 0; p < page.pageCount(); ++p) {
            const QList<PageItem> items = textItems(page, p);
            QVERIFY(!items.isEmpty());
            QCOMPARE(items.first().box.top(), 700);
            for (const PageItem &item : items) {
                QVERIFY(item.box.bottom() < 6000 - 600);
                QCOMPARE(item.text, u"第"_s + QString::number(expected++) + u"行 營業額"_s);
            }
        }
        QCOMPARE(expected, 101);
    }

    // 40 rows overflow a 5000-long page several times. Each page must carry exactly one header row
    // and start with its first cell, and each body row must still appear once, in order.
    void headerAtTheTopOfEveryPage()
    {
        ReportPage page;
        page.setPageSize({.length = 5000});
        page.startDocument();
        PageTable table{.columns = {{1550, Align::Left}, {1050, Align::Right}, {600, Align::Right}},
                        .header = {u"部門別"_s, u"金額"_s, u"比率"_s}};
        for (int i = 1; i <= 40; ++i)
            table.rows.append({QString::number(i) + u"-部門"_s, u"1,000"_s, u"02%"_s});
        page.addTable(table);
        page.endDocument();

        QVERIFY(page.pageCount() >= 3);
        for (int p = 0; p < page.pageCount(); ++p) {
            QCOMPARE(headerRowsOn(page, p), 1);
            const PageItem first = textItems(page, p).first();
            QCOMPARE(first.origin, ItemOrigin::TableHeader);
            QCOMPARE(first.text, u"部門別"_s);
        }
        int rows = 0;
        for (const PageItem &item : allTextItems(page)) {
            if (item.origin == ItemOrigin::TableBody && item.column == 0)
                QCOMPARE(item.text, QString::number(++rows) + u"-部門"_s);
        }
        QCOMPARE(rows, 40);
    }

    void continuationPages_data()
    {
        QTest::addColumn<bool>("coloured");
        QTest::newRow("repeated header on a fill") << true;
        QTest::newRow("repeated header without fill") << false;
    }

    void continuationPages()
    {
        QFETCH(bool, coloured);
        ReportPage page;
        page.setPageSize({.length = 5000});
        page.startDocument();
        // The first column asks for a centred header over left-aligned cells. headerGap is added
        // below the header and rowGap above each row.
        PageTable table{.columns = {{1000, Align::Left, Align::Center}, {1000, Align::Right}},
                        .header = {u"日期"_s, u"金額"_s},
                        .headerColor = QColor(Qt::yellow),
                        .repeatedHeaderColor = coloured ? std::optional<QColor>(Qt::cyan) : std::nullopt,
                        .headerGap = 10,
                        .rowGap = 20};
        for (int i = 1; i <= 60; ++i)
            table.rows.append({QString::number(i), QString::number(i * 100)});
        page.addTable(table);
        QVERIFY(page.pageCount() >= 3);

        const auto firstRowOn = [&](int p) {
            for (const PageItem &item : textItems(page, p))
                if (item.origin == ItemOrigin::TableBody && item.column == 0)
                    return item;
            return PageItem{};
        };

        // At the top: the header on its fill, aligned as it asks, the rows
        // below the gap under the header and the gap above each row.
        const QList<PageItem> &top = page.document().pages.first().items;
        QCOMPARE(top.at(0).kind, ItemKind::Fill);
        QCOMPARE(top.at(0).color, QColor(Qt::yellow));
        const int rowHeight = top.at(0).box.height();
        const PageItem date = top.at(1);
        QCOMPARE(date.text, u"日期"_s);
        // Centred in the 1000-wide column: the box's left edge plus half the space the text
        // leaves.
        QCOMPARE(date.textX, date.box.left() + (1000 - date.textWidth) / 2);
        const PageItem first = firstRowOn(0);
        // On the first page, the first row sits rowHeight + 10 + 20 = rowHeight + 30 below the
        // header top: the header height, the header gap, then the row's own gap.
        QCOMPARE(first.box.top() - date.box.top(), rowHeight + 10 + 20);
        // Index 4 skips the two header cells and the first row's two cells. Between rows only the
        // row gap is added: rowHeight + 20.
        const PageItem second = textItems(page, 0).at(4);
        QCOMPARE(second.text, u"2"_s);
        QCOMPARE(second.box.top() - first.box.top(), rowHeight + 20);

        // Where the rows continue: the header aligned as the rows, on its own
        // fill if any, and the row right under it.
        for (int p = 1; p < page.pageCount(); ++p) {
            const QList<PageItem> &items = page.document().pages.at(p).items;
            // A continuation page starts with the cyan fill when repeatedHeaderColor is set, and
            // with the header text otherwise. The first page's yellow is not carried over.
            QCOMPARE(items.first().kind, coloured ? ItemKind::Fill : ItemKind::Text);
            if (coloured)
                QCOMPARE(items.first().color, QColor(Qt::cyan));
            const PageItem title = textItems(page, p).first();
            QCOMPARE(title.origin, ItemOrigin::TableHeader);
            QCOMPARE(title.text, u"日期"_s);
            const PageItem row = firstRowOn(p);
            // The repeated header follows the row alignment (left), not the centring of the first
            // header. The first row follows it directly, with no header gap or row gap.
            QCOMPARE(title.textX, row.textX);
            QCOMPARE(row.box.top() - title.box.top(), rowHeight);
        }
    }

    // A table with a header but only totals rows shows its header once. Totals that run onto later
    // pages get no repeated header, and so no header fill either.
    void totalsNeverUnderARepeatedHeader()
    {
        ReportPage page;
        page.setPageSize({.length = 5000});
        page.startDocument();
        PageTable table{.columns = {{1000, Align::Left}, {1000, Align::Right}},
                        .header = {u"日期"_s, u"金額"_s},
                        .repeatedHeaderColor = QColor(Qt::yellow)};
        for (int i = 1; i <= 60; ++i)
            table.totals.append({u"合計"_s, QString::number(i)});
        page.addTable(table);
        QVERIFY(page.pageCount() >= 3);
        QCOMPARE(headerRowsOn(page, 0), 1);
        for (int p = 1; p < page.pageCount(); ++p) {
            QCOMPARE(headerRowsOn(page, p), 0);
            QCOMPARE(page.document().pages.at(p).items.first().kind, ItemKind::Text);
        }
    }

    void ruleBelowTheBottomMovesToTheNextPage()
    {
        ReportPage page;
        page.setPageSize({.length = 5000});
        page.setMarginTop(700);
        page.setMarginBottom(600);
        page.startDocument();
        page.writeParagraph(u"營收淨額"_s);
        page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
        QCOMPARE(page.pageCount(), 1);

        // 4500 lies below the bottom limit 5000 - 600 = 4400, so the rule cannot be drawn on this
        // page.
        page.setCurrentY(4500);
        page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
        QCOMPARE(page.pageCount(), 2);
        const PageItem rule = page.document().pages.at(1).items.first();
        QCOMPARE(rule.kind, ItemKind::Rule);
        // The rule is moved, not clipped: the new page starts with it at the top margin 700 with
        // its x span kept, and the cursor moves there too.
        QCOMPARE(rule.line, QLine(page.marginLeft(), 700, page.marginLeft() + 3200, 700));
        QCOMPARE(page.currentY(), 700);
    }
};

QTEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
