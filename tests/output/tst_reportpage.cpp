#include "output/Document.h"
#include "output/PageFonts.h"
#include "output/ReportPage.h"
#include "base/Error.h"
#include "base/SettingsStore.h"

#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

QString describe(const TableFormat &format)
{
    QStringList parts;
    for (const TableColumn &column : format.columns) {
        const QChar mark = column.align == Align::Left ? u'L' : column.align == Align::Right ? u'R' : u'C';
        parts.append(mark + QString::number(column.width));
    }
    return parts.join(u' ');
}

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
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
    }

    void init()
    {
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
    }

    void parseFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separators");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("errorPart");

        QTest::newRow("one centred column") << u"^3400;"_s << u"|;"_s << u"C3400"_s << QString();
        QTest::newRow("label and two figures, #;") << u"<1250#>750#>1400;"_s << u"#;"_s << u"L1250 R750 R1400"_s
                                                   << QString();
        QTest::newRow("four columns, |;") << u"<900|>1100|>600|>700;"_s << u"|;"_s << u"L900 R1100 R600 R700"_s
                                          << QString();
        QTest::newRow("blanks around columns") << u" <900 | >1100 ;"_s << u"|;"_s << u"L900 R1100"_s << QString();
        QTest::newRow("trailing blanks") << u"^2500;  "_s << u"|;"_s << u"C2500"_s << QString();

        QTest::newRow("empty") << QString() << u"|;"_s << QString() << u"格式是空的"_s;
        QTest::newRow("blank") << u"   "_s << u"|;"_s << QString() << u"格式是空的"_s;
        QTest::newRow("no row separator") << u"<900|>1100"_s << u"|;"_s << QString() << u"缺少列結束字元"_s;
        QTest::newRow("row separator of the other pair") << u"<900#>1100;"_s << u"|#"_s << QString()
                                                         << u"列結束字元之後還有文字"_s;
        QTest::newRow("first column without mark") << u"900|>1100;"_s << u"|;"_s << QString()
                                                   << u"第1欄缺少對齊符號"_s;
        QTest::newRow("second column without mark") << u"<900#1100;"_s << u"#;"_s << QString()
                                                    << u"第2欄缺少對齊符號"_s;
        QTest::newRow("missing width") << u"<|>1100;"_s << u"|;"_s << QString() << u"第1欄缺少寬度"_s;
        QTest::newRow("non-numeric width") << u"<900|>11x0;"_s << u"|;"_s << QString() << u"第2欄的寬度不是數字"_s;
        QTest::newRow("negative width") << u"<-900;"_s << u"|;"_s << QString() << u"第1欄的寬度不是數字"_s;
        QTest::newRow("zero width") << u"<900|>0;"_s << u"|;"_s << QString() << u"第2欄的寬度是零"_s;
        QTest::newRow("empty column") << u"<900||>600;"_s << u"|;"_s << QString() << u"第2欄是空的"_s;
        QTest::newRow("wider than a page position holds")
            << u"<2000000000|>2000000000;"_s << u"|;"_s << QString() << u"表格總寬度超過"_s;
        QTest::newRow("other column separator") << u"<900#>600;"_s << u"|;"_s << QString()
                                                << u"第1欄的寬度不是數字"_s;
    }

    void parseFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, separators);
        QFETCH(QString, columns);
        QFETCH(QString, errorPart);
        try {
            const TableFormat parsed = TableFormat::parse(format, separators.at(0), separators.at(1));
            QVERIFY2(errorPart.isEmpty(), "a malformed format was accepted");
            QCOMPARE(describe(parsed), columns);
        } catch (const zelmora::Error &e) {
            QVERIFY2(!errorPart.isEmpty(), qPrintable(e.text()));
            QVERIFY2(e.text().contains(errorPart), qPrintable(e.text()));
            QVERIFY2(e.text().contains(format), qPrintable(e.text()));
        }
    }

    void splitBody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("separators");
        QTest::addColumn<QString>("rows");

        QTest::newRow("empty") << QString() << u"|;"_s << QString();
        QTest::newRow("one row ended") << u"a|b;"_s << u"|;"_s << u"[a,b]"_s;
        QTest::newRow("one row not ended") << u"a|b"_s << u"|;"_s << u"[a,b]"_s;
        QTest::newRow("two rows") << u"a#1;b#2;"_s << u"#;"_s << u"[a,1][b,2]"_s;
        QTest::newRow("trailing column separator") << u"飲料#1,200#33%#"_s << u"#;"_s << u"[飲料,1,200,33%,]"_s;
        QTest::newRow("empty row between") << u"a;;b;"_s << u"|;"_s << u"[a][][b]"_s;
        QTest::newRow("just a row separator") << u";"_s << u"|;"_s << u"[]"_s;
        QTest::newRow("blanks kept") << u"  現金收入#650;"_s << u"#;"_s << u"[  現金收入,650]"_s;
    }

    void splitBody()
    {
        QFETCH(QString, body);
        QFETCH(QString, separators);
        QFETCH(QString, rows);
        QString seen;
        for (const QStringList &row : splitTableBody(body, separators.at(0), separators.at(1)))
            seen += u'[' + row.join(u',') + u']';
        QCOMPARE(seen, rows);
    }

    void vbColours()
    {
        QCOMPARE(vbColor(65535), QColor(255, 255, 0));
        QCOMPARE(vbColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(vbColor(0xFF0000), QColor(0, 0, 255));
        QCOMPARE(vbColor(0x800000), QColor(0, 0, 128));
    }

    void pageSizeTakesEffectWithTheNextDocument()
    {
        ReportPage page;
        QCOMPARE(page.pageWidth(), 4535.0);
        QCOMPARE(page.pageHeight(), 15840.0);
        page.startDocument();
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

        page.writeParagraph(QString());
        QCOMPARE(page.currentY() - top, 2 * step);
        QCOMPARE(textItems(page, 0).size(), 2);
        QCOMPARE(textItems(page, 0).last().text, QString());

        // Spacing before and after adds to the step exactly.
        page.setSpacing(100, 20);
        const int before = page.currentY();
        page.writeParagraph(u"店名: 測試店"_s);
        QCOMPARE(page.currentY() - before, step + 120);
        QCOMPARE(textItems(page, 0).last().box.top(), before + 100);

        // A bigger font takes a taller line.
        page.setSpacing(0, 0);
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
        if (QFontInfo(pageQFont(PageFont{u"細明體"_s, 10, false})).family() != u"Zelmora Sans Mono CJK TC"_s)
            QSKIP("fonts-noto-cjk is not installed");

        ReportPage page;
        page.setTextAlign(0);
        page.setBaseFont(u"細明體"_s, 11);
        page.setFontBold(true);
        page.writeParagraph(u"    各部門合計: 1,234"_s);
        page.writeParagraph(u"        服務費: 1,234"_s);
        page.writeParagraph(u"營業日報表"_s);
        page.writeParagraph(u"1234567890"_s);
        const QList<PageItem> items = textItems(page, 0);
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(0).textWidth, items.at(1).textWidth);
        QCOMPARE(items.at(2).textWidth, items.at(3).textWidth);
    }

    void textAlign_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("where"); // 0 left margin, 1 centre, 2 right margin
        QTest::newRow("0 left") << 0 << 0;
        QTest::newRow("3 left") << 3 << 0;
        QTest::newRow("6 centred") << 6 << 1;
        QTest::newRow("7 left") << 7 << 0;
        QTest::newRow("2 centred") << 2 << 1;
        QTest::newRow("1 right") << 1 << 2;
    }

    void textAlign()
    {
        QFETCH(int, code);
        QFETCH(int, where);
        ReportPage page;
        page.startDocument();
        page.setMarginLeft(400);
        page.setMarginRight(300);
        page.setTextAlign(code);
        page.writeParagraph(u"帳單共58筆"_s);
        page.addTable(u"<1000|>1000;"_s, QString(), u"日期|金額;"_s);

        const PageItem line = textItems(page, 0).first();
        const int left = 400;
        const int right = int(page.pageWidth()) - 300;
        if (where == 0)
            QCOMPARE(line.textX, left);
        else if (where == 1)
            QVERIFY(qAbs((line.textX + line.textWidth / 2) - (left + right) / 2) <= 1);
        else
            QCOMPARE(line.textX + line.textWidth, right);

        const PageItem cell = textItems(page, 0).at(1);
        QCOMPARE(cell.column, 0);
        const int tableLeft = where == 0 ? left : where == 1 ? left + (right - left - 2000) / 2 : right - 2000;
        QCOMPARE(cell.box.left(), tableLeft);
    }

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
        QCOMPARE(items.last().box.top(), top + lineHeight);
        QCOMPARE(items.last().textX, x);
        QCOMPARE(page.currentY(), top + 2 * lineHeight);
        QCOMPARE(page.currentX(), page.marginLeft());
    }

    void tableRowPerCall()
    {
        ReportPage page;
        page.setTableSeparators(u"#;"_s);
        page.setMarginLeft(400);
        page.setTextAlign(0);
        page.startDocument();
        const QString format = u"<1550#>1050#>600;"_s;

        int y = page.currentY();
        page.addTable(format, QString(), u"1-飲料#1,234#33%#"_s, std::nullopt, vbColor(65535));
        const int rowHeight = page.currentY() - y;
        QVERIFY(rowHeight > 200);
        page.addTable(format, QString(), u"12-主餐#98,765#05%#"_s);
        QCOMPARE(page.currentY() - y, 2 * rowHeight);

        const QList<PageItem> &items = page.document().pages.first().items;
        QCOMPARE(items.first().kind, ItemKind::Fill);
        QCOMPARE(items.first().color, QColor(255, 255, 0));
        QCOMPARE(items.first().box, QRect(400, y, 3200, rowHeight));

        // Right-aligned cells end at the same place whatever their length;
        // the trailing column separator gives no fourth cell.
        const QList<PageItem> cells = textItems(page, 0);
        QCOMPARE(cells.size(), 6);
        QCOMPARE(cells.at(0).text, u"1-飲料"_s);
        QCOMPARE(cells.at(0).textX, cells.at(3).textX);
        QCOMPARE(cells.at(1).align, Align::Right);
        QCOMPARE(cells.at(1).textX + cells.at(1).textWidth, cells.at(4).textX + cells.at(4).textWidth);
        QVERIFY(cells.at(1).textX + cells.at(1).textWidth <= 400 + 1550 + 1050);
        QVERIFY(cells.at(1).textX > 400 + 1550);

        // A body of two rows writes two rows in one call.
        y = page.currentY();
        page.addTable(format, QString(), u"a#1#2;b#3#4;"_s);
        QCOMPARE(page.currentY() - y, 2 * rowHeight);
    }

    void cellTextWrapsInItsColumn()
    {
        ReportPage page;
        page.startDocument();
        page.setTextAlign(0);
        const int y = page.currentY();
        page.addTable(u"<900|>900;"_s, QString(), u"這是一個很長的部門名稱|1,234;"_s);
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
        QVERIFY(page.currentY() - y > int(nameLines.size()) * 200);
    }

    void malformedTableWritesNothing()
    {
        ReportPage page;
        page.startDocument();
        const int y = page.currentY();
        QVERIFY_THROWS_EXCEPTION(zelmora::Error, page.addTable(u"<900|1100;"_s, QString(), u"a|b;"_s));
        QCOMPARE(page.currentY(), y);
        QVERIFY(page.document().pages.first().items.isEmpty());
        QVERIFY_THROWS_EXCEPTION(zelmora::Error, page.setTableSeparators(u"|"_s));
        QCOMPARE(page.tableSeparators(), u"|;"_s);
    }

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
        page.writeParagraph(u"新的文件"_s);
        QVERIFY(page.isDocOpen());
        QCOMPARE(allTextItems(page).size(), 1);
        QCOMPARE(allTextItems(page).first().text, u"新的文件"_s);
    }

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

    void rowTableHeaderOnlyOnContinuationPages()
    {
        // The daily and monthly reports write the column titles as a row,
        // then each row with the titles attached as a header and the sixth
        // argument true.
        ReportPage page;
        page.setPageSize({.length = 5000});
        page.setTableSeparators(u"#;"_s);
        page.startDocument();
        const QString format = u"<1550#>1050#>600;"_s;
        const QString header = u"部門別#金額#比率;"_s;
        page.addTable(format, QString(), header);
        for (int i = 1; i <= 40; ++i)
            page.addTable(format, header, QString::number(i) + u"-部門#1,000#02%#"_s, std::nullopt, std::nullopt,
                          true);
        page.endDocument();

        QVERIFY(page.pageCount() >= 3);
        QCOMPARE(headerRowsOn(page, 0), 0);
        for (int p = 1; p < page.pageCount(); ++p) {
            QCOMPARE(headerRowsOn(page, p), 1);
            const PageItem first = textItems(page, p).first();
            QCOMPARE(first.origin, ItemOrigin::TableHeader);
            QCOMPARE(first.text, u"部門別"_s);
        }
        int rows = 0;
        for (const PageItem &item : allTextItems(page))
            rows += item.origin == ItemOrigin::TableBody && item.column == 0 ? 1 : 0;
        QCOMPARE(rows, 41);
    }

    void rowTableHeaderDrawnOnceAtTop()
    {
        ReportPage page;
        page.startDocument();
        page.writeParagraph(u"TM88收銀月報表(P)"_s);
        const QString format = u"<950|>900|>900|>900;"_s;
        const QString header = u"日期|現金|信用卡 |結帳額;"_s;
        for (int day = 1; day <= 5; ++day)
            page.addTable(format, header, u"05/0"_s + QString::number(day) + u"|100|0|100;"_s, vbColor(65535),
                          std::nullopt, true);
        QCOMPARE(headerRowsOn(page, 0), 1);
        const QList<PageItem> items = textItems(page, 0);
        QCOMPARE(items.at(1).origin, ItemOrigin::TableHeader);

        // The header drawn with an empty body counts as the row above.
        ReportPage other;
        other.addTable(format, header, QString(), vbColor(65535));
        for (int day = 1; day <= 3; ++day)
            other.addTable(format, header, u"05/0"_s + QString::number(day) + u"|100|0|100;"_s, std::nullopt,
                           std::nullopt, true);
        QCOMPARE(headerRowsOn(other, 0), 1);
    }

    void headerRepeatsOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("sixth argument true") << true;
        QTest::newRow("without the sixth argument") << false;
    }

    void headerRepeatsOnlyWhenAsked()
    {
        QFETCH(bool, repeat);
        ReportPage page;
        page.setPageSize({.length = 5000});
        page.startDocument();
        QString body;
        for (int i = 1; i <= 60; ++i)
            body += QString::number(i) + u"|"_s + QString::number(i * 100) + u";"_s;
        page.addTable(u"<1000|>1000;"_s, u"日期|金額;"_s, body, vbColor(65535), std::nullopt, repeat);
        QVERIFY(page.pageCount() >= 3);
        QCOMPARE(headerRowsOn(page, 0), 1);
        for (int p = 1; p < page.pageCount(); ++p)
            QCOMPARE(headerRowsOn(page, p), repeat ? 1 : 0);
        // The repeated header keeps its colour.
        const PageItem fill = page.document().pages.at(1).items.first();
        QCOMPARE(fill.kind == ItemKind::Fill, repeat);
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

        page.setCurrentY(4500);
        page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
        QCOMPARE(page.pageCount(), 2);
        const PageItem rule = page.document().pages.at(1).items.first();
        QCOMPARE(rule.kind, ItemKind::Rule);
        QCOMPARE(rule.line, QLine(page.marginLeft(), 700, page.marginLeft() + 3200, 700));
        QCOMPARE(page.currentY(), 700);
    }
};

QTEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
