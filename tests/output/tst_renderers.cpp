/*
 * Tests the report renderers built from a ReportPage. receiptLines and receiptText turn page
 * content into fixed-column lines for a receipt printer, paintPage draws a page with QPainter, and
 * writePdf writes a PDF file. Receipt widths and positions are measured with codepage::byteWidth,
 * so wide characters take more than one column. The PDF checks also use the poppler-utils tools
 * pdfinfo, pdffonts and pdftoppm when they are installed, and skip those parts otherwise.
 */
#include "output/Document.h"
#include "output/Renderers.h"
#include "output/ReportPage.h"
#include "base/CodePage.h"
#include "support/SampleDocument.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

// Returns the column where the first occurrence of part ends: the byte width of the line up to and
// including part, or -1 when part is absent. For example, "  1,234" with part "1,234" gives 2 + 5
// = 7.
int endColumn(const QString &line, const QString &part)
{
    const qsizetype at = line.indexOf(part);
    return at < 0 ? -1 : zelmora::codepage::byteWidth(line.left(at + part.size()));
}

// Runs the tool with a 60-second limit and returns its standard output. Timeouts, failure to start
// and a nonzero exit all give an empty string.
QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the number after "Pages:" in pdfinfo's output; returns -1 when no such line exists,
// including when the tool failed.
int pdfPageCount(const QString &path)
{
    const QString info = runTool(u"pdfinfo"_s, {path});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class TestRenderers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the settings file at the temporary directory before any test runs.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
    }

    void receiptNeverWiderThanItsColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("42 columns") << 42;
        QTest::newRow("48 columns") << 48;
        QTest::newRow("32 columns") << 32;
    }

    // Every line must fit its room: the full column count, or half of it for large lines. For
    // example, with 42 columns a large line may be at most 21 bytes wide.
    void receiptNeverWiderThanItsColumns()
    {
        QFETCH(int, columns);
        ReportPage page;
        zelmora::support::writeSampleDocument(page, 2);
        page.startDocument();
        page.setFontSize(16);
        page.writeParagraph(u"TM88收銀月報表(P)2024年5月份全店彙總"_s);
        page.setFontSize(10);
        page.setTextAlign(Align::Center);
        page.writeParagraph(u"備註: 本日天候不佳，來客數較平日減少，外帶訂單增加，請注意備料與人力安排。"_s);
        page.addTable({.columns = {{600, Align::Left}, {3800, Align::Right}},
                       .rows = {{u"很長的部門名稱很長"_s, u"12,345,678,901,234,567"_s}}});
        page.endDocument();

        const QList<ReceiptLine> lines = receiptLines(page, columns);
        QVERIFY(lines.size() > 5);
        bool sawLarge = false;
        for (const ReceiptLine &line : lines) {
            const int room = line.large ? columns / 2 : columns;
            QVERIFY2(zelmora::codepage::byteWidth(line.text) <= room, qPrintable(line.text));
            sawLarge = sawLarge || line.large;
        }
        QVERIFY(sawLarge);
        // Nothing is lost: a line too long continues on the next.
        QString all;
        for (const ReceiptLine &line : lines)
            all += line.text.trimmed();
        // The long number may be split across two lines after a comma, so either the whole number
        // or its leading part is accepted.
        QVERIFY(all.contains(u"12,345,678,901,234,567"_s) || all.contains(u"12,345,678,901,234,"_s));
        QVERIFY(all.contains(u"請注意備料與人力安排。"_s));
    }

    void centredTitle()
    {
        ReportPage page;
        page.setTextAlign(Align::Center);
        page.setFontBold(true);
        page.writeParagraph(u"營業日報表"_s);
        page.setTextAlign(Align::Left);
        page.setFontBold(false);
        page.writeParagraph(u"店名: 測試店"_s);
        const QList<ReceiptLine> lines = receiptLines(page);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).centred);
        QVERIFY(lines.at(0).bold);
        // The title is five wide characters, 10 columns wide. Centring it in 42 columns leaves (42
        // - 10) / 2 = 16 leading spaces.
        QCOMPARE(lines.at(0).text, QString(16, u' ') + u"營業日報表"_s);
        QVERIFY(!lines.at(1).centred);
        QVERIFY(!lines.at(1).bold);
    }

    void tableCellsAtTheirColumns()
    {
        ReportPage page;
        page.setMarginLeft(400);
        page.setTextAlign(Align::Left);
        page.addTable({.columns = {{1550, Align::Left}, {1050, Align::Right}, {600, Align::Right}},
                       .header = {u"部門別"_s, u"金額"_s, u"比率"_s},
                       .rows = {{u"1-飲料"_s, u"1,234"_s, u"33%"_s},
                                {u"12-主餐類"_s, u"98,765"_s, u"05%"_s},
                                {u"其它"_s, u"5"_s, u"100%"_s}}});

        const QList<ReceiptLine> lines = receiptLines(page);
        QCOMPARE(lines.size(), 4);
        // The 80 mm page maps onto 42 columns of the printable 72 mm: the
        // left margin of 400 twips is column 2, the columns end at 18, 29, 35.
        QCOMPARE(lines.at(1).text, u"  1-飲料                1,234   33%"_s);
        for (const ReceiptLine &line : lines.mid(1)) {
            QCOMPARE(line.text.left(2), u"  "_s);
            QVERIFY(line.text.at(2) != u' ');
        }
        QCOMPARE(endColumn(lines.at(2).text, u"98,765"_s), 29);
        // Searching for "5 " and subtracting the trailing space gives the column where the lone
        // "5" ends.
        QCOMPARE(endColumn(lines.at(3).text, u"5 "_s) - 1, 29);
        QCOMPARE(endColumn(lines.at(2).text, u"05%"_s), 35);
        QCOMPARE(endColumn(lines.at(3).text, u"100%"_s), 35);
        // The right-aligned header cell ends at the same column as the amounts beneath it.
        QCOMPARE(endColumn(lines.at(0).text, u"金額"_s), 29);
    }

    void ruleBoldLargeAndTextLines()
    {
        ReportPage page;
        page.setMarginLeft(400);
        page.setTextAlign(Align::Left);
        page.writeParagraph(u"    營收淨額: 1,234"_s);
        page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
        page.setFontBold(true);
        page.writeParagraph(u" POS結帳總額: 5,678"_s);
        page.setFontBold(false);
        page.setFontSize(14);
        page.writeParagraph(u"交  班  表 - 早班"_s);
        page.setFontSize(10);
        page.writeText(u"交班: _______"_s);
        page.writeText(u" 接班: _______\r\n"_s);
        // A line that is not horizontal has no place on a receipt.
        page.drawLine(400, page.currentY(), 800, page.currentY() + 300);

        const QList<ReceiptLine> lines = receiptLines(page);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0).text, u"      營收淨額: 1,234"_s);
        QVERIFY(lines.at(1).rule);
        QVERIFY(lines.at(1).text.isEmpty());
        // The rule runs from the 400-twip margin to 400 + 3200 = 3600 twips. In the table test,
        // the columns total 400 + 1550 + 1050 + 600 = 3600 twips and end at column 35, the same
        // end seen here.
        QCOMPARE(lines.at(1).ruleFrom, 2);
        QCOMPARE(lines.at(1).ruleTo, 35);
        QVERIFY(lines.at(2).bold);
        QVERIFY(!lines.at(2).large);
        QVERIFY(lines.at(3).large);
        QVERIFY(!lines.at(3).bold);
        // On the large line, the two-column margin shows as a single leading space.
        QCOMPARE(lines.at(3).text, u" 交  班  表 - 早班"_s);
        // Two writeText calls join into one receipt line, which the \r\n ends.
        QCOMPARE(lines.at(4).text, u"  交班: _______ 接班: _______"_s);

        const QString text = receiptText(page);
        // In plain text the rule becomes 33 dashes after the two-space margin, covering columns 2
        // to 35.
        QVERIFY(text.contains(u"\n  "_s + QString(33, u'-') + u"\n"_s));
        QVERIFY(text.endsWith(u"接班: _______\n"_s));
    }

    void pageBreaks()
    {
        ReportPage page;
        page.writeParagraph(u"第一頁"_s);
        page.newPage();
        page.newPage();
        page.writeParagraph(u"第三頁"_s);
        const QList<ReceiptLine> lines = receiptLines(page);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).page, 1);
        QCOMPARE(lines.at(1).page, 3);
        // Each page break adds one form feed, so the empty second page still shows as a second \f.
        // Page numbers start at 1; a range holding only the empty page gives no lines, and a range
        // past the end gives an empty string.
        QCOMPARE(receiptText(page), u"第一頁\n\f\f第三頁\n"_s);
        QCOMPARE(receiptText(page, 42, 3, 3), u"第三頁\n"_s);
        QCOMPARE(receiptLines(page, 42, 2, 2).size(), 0);
        QCOMPARE(receiptText(page, 42, 4, 5), QString());
    }

    void paintsFillsAndText()
    {
        ReportPage page;
        page.setTextAlign(Align::Left);
        page.addTable({.columns = {{1000, Align::Left}, {1000, Align::Right}},
                       .header = {u"日期"_s, u"金額"_s},
                       .headerColor = QColor(Qt::yellow),
                       .rows = {{u"05/01"_s, u"1,000"_s}}});
        // The coloured header is drawn as the first item of the first page, a fill under the
        // header cells.
        const PageItem fill = page.document().pages.first().items.first();
        QCOMPARE(fill.kind, ItemKind::Fill);

        const double dpi = 144;
        QImage image(int(page.pageWidth() * dpi / 1440), 600, QImage::Format_RGB32);
        // The image starts black, so a white bottom-right pixel proves paintPage draws the page
        // background itself.
        image.fill(Qt::black);
        QPainter painter(&image);
        paintPage(painter, page, 0, dpi);
        painter.end();

        // A point 20 by 10 twips inside the fill box, scaled by dpi / 1440; at 144 dpi that
        // divides the twips by 10.
        const QPoint corner = QPoint(fill.box.left() + 20, fill.box.top() + 10) * dpi / 1440;
        QCOMPARE(image.pixelColor(corner), QColor(255, 255, 0));
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::white));
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        QVERIFY(dark > 50);
    }

    void pdfOfSampleDocument()
    {
        ReportPage page;
        zelmora::support::writeSampleDocument(page, 2);
        QVERIFY(page.pageCount() > 1);
        const QString path = m_dir.filePath(u"sample.pdf"_s);
        QString error;
        QVERIFY2(writePdf(page, path, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every PDF begins with the five bytes "%PDF-".
        QVERIFY(file.read(5) == "%PDF-");
        file.close();

        if (QStandardPaths::findExecutable(u"pdffonts"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
            QSKIP("poppler-utils (pdffonts, pdftoppm, pdfinfo) is not installed");

        QCOMPARE(pdfPageCount(path), page.pageCount());
        const QString fonts = runTool(u"pdffonts"_s, {path});
        QVERIFY2(fonts.contains(u"CJK"_s), qPrintable(fonts));

        const QString prefix = m_dir.filePath(u"sample"_s);
        runTool(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"150"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, path, prefix});
        QImage image;
        // Both page-number forms of pdftoppm's output file name are accepted.
        QVERIFY(image.load(prefix + u"-1.png"_s) || image.load(prefix + u"-01.png"_s));
        // The page is the 80 mm roll: 4535 twips at 150 dpi.
        QVERIFY(qAbs(image.width() - 472) <= 1);
        qint64 dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        // At least half a percent of the rendered page must be dark, which shows text was drawn.
        QVERIFY2(dark > qint64(image.width()) * image.height() / 200, qPrintable(QString::number(dark)));
    }

    void pdfWholeOrNotAtAll()
    {
        const QString path = m_dir.filePath(u"kept.pdf"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier report");
        }
        ReportPage empty;
        QString error;
        // A document with no pages fails with an error message and leaves the existing file's
        // bytes unchanged.
        QVERIFY(!writePdf(empty, path, &error));
        QVERIFY(!error.isEmpty());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier report"));

        ReportPage page;
        page.writeParagraph(u"一"_s);
        page.newPage();
        page.writeParagraph(u"二"_s);
        const QString missing = m_dir.filePath(u"no-such-folder/out.pdf"_s);
        // A target folder that does not exist fails with an error naming the path and creates no
        // file.
        QVERIFY(!writePdf(page, missing, &error));
        QVERIFY(error.contains(missing));
        QVERIFY(!QFile::exists(missing));

        const QString second = m_dir.filePath(u"second.pdf"_s);
        // Pages 2 to 2 of a two-page document give a PDF with exactly one page.
        QVERIFY2(writePdf(page, second, &error, 2, 2), qPrintable(error));
        if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        QCOMPARE(pdfPageCount(second), 1);
    }
};

QTEST_MAIN(TestRenderers)
#include "tst_renderers.moc"
