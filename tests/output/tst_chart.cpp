/*
 * Exercises chart output from end to end. It checks chartGeometry's tick ranges, bar rectangles
 * and zero line for column, stacked and line charts. It checks how chartPeriods splits a date
 * range into days, weeks or months, and how rangeChart sums daily values into those periods. It
 * checks a payment-share chart as SVG, as PDF vectors, as nothing in receipt text, and as a GS v 0
 * raster in ESC/POS. Small helpers build a one-series column chart, fixed payment totals and a
 * model whose last element is the chart. decodeRaster turns ESC/POS bytes back into a picture so
 * it can be compared pixel by pixel.
 */
#include "output/Chart.h"
#include "output/ChartPainter.h"
#include "output/EscPos.h"
#include "output/Renderers.h"
#include "output/ReportLayout.h"
#include "output/ReportModel.h"
#include "output/ReportPage.h"
#include "reports/DailyReport.h"
#include "reports/ReportCharts.h"
#include "reports/ReportContext.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::output;

namespace {

constexpr double kTextHeight = 20;
const QSizeF kSize(1000, 600);

// Builds a one-series chart with one bar per value, labelled 1, 2, 3 in order. As stackedAndLine
// shows, the false flag leaves a bar unshaded and the empty last field gives it no line point.
Chart columnChart(const QList<int> &values)
{
    Chart chart;
    chart.series = {u"銷售額"_s};
    for (qsizetype i = 0; i < values.size(); ++i)
        chart.bars.append({QString::number(i + 1), {Decimal(values.at(i))}, false, {}, {}});
    return chart;
}

// The raster images of an ESC/POS stream (GS v 0), stacked into one picture.
QImage decodeRaster(const QByteArray &bytes)
{
    QList<QImage> bands;
    // Each GS v 0 command is read as three command bytes, a mode byte at offset 3, the width in
    // bytes little-endian at 4–5 and the row count little-endian at 6–7. Then come widthBytes ×
    // rows bitmap bytes from offset 8.
    for (qsizetype at = bytes.indexOf("\x1dv0"); at >= 0; at = bytes.indexOf("\x1dv0", at + 1)) {
        const auto byte = [&](qsizetype i) { return int(quint8(bytes.at(at + i))); };
        // Example: width bytes 0x40, 0x00 give 64 bytes, so the band is 512 dots wide, which
        // matches the 42-column case below.
        const int widthBytes = byte(4) + 256 * byte(5);
        const int rows = byte(6) + 256 * byte(7);
        QImage band(widthBytes * 8, rows, QImage::Format_RGB32);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < widthBytes * 8; ++x) {
                // Bits run most significant first, so x = 9 reads bit 0x40 of the row's second
                // byte.
                const bool dot = byte(8 + y * widthBytes + x / 8) & (0x80 >> (x % 8));
                band.setPixel(x, y, dot ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        bands.append(band);
        // Jumps past the bitmap, less one because the loop resumes its search at at + 1. Without
        // this, bitmap bytes that happen to hold the command sequence would be read as another
        // image.
        at += 8 + qsizetype(widthBytes) * rows - 1;
    }
    int height = 0;
    for (const QImage &band : bands)
        height += band.height();
    // With no raster command in the stream the result is a null image, whose width of 0 fails the
    // comparison in escPosRasterAtDotWidth.
    if (bands.isEmpty())
        return {};
    // The picture takes the first band's width, and the bands are stacked top to bottom in stream
    // order.
    QImage image(bands.first().width(), height, QImage::Format_RGB32);
    QPainter painter(&image);
    int y = 0;
    for (const QImage &band : bands) {
        painter.drawImage(0, y, band);
        y += band.height();
    }
    return image;
}

// Cash 19367, the named amounts 3180, 5970, -150 and 0, and other 2487 add up to 30854, the total
// every test passes to paymentShareChart. The set includes a negative amount and an unnamed zero
// entry.
reports::PayTypeTotals payTypes()
{
    reports::PayTypeTotals t;
    t.written = true;
    t.cashAmount = Decimal(19367);
    t.names = {u"信用卡"_s, u"悠遊卡"_s, u"禮券"_s, QString()};
    t.amounts = {Decimal(3180), Decimal(5970), Decimal(-150), Decimal(0)};
    t.otherAmount = Decimal(2487);
    return t;
}

// Builds a heading line, a two-column table with one row, and the chart as the last element.
// receiptTextLeavesChartsOut relies on that order when it drops the last element.
ReportModel modelWithChart(const Chart &chart)
{
    ReportModel model;
    ModelBuilder b(model);
    b.line(u"營 業 日 報 表"_s);
    b.table(u"t"_s, {{u"付款方式"_s, Align::Left, 1250}, {u"金額"_s, Align::Right, 1400}}, false)
        .rows.append({Cell::text(u"收銀現金"_s), Cell::text(u"19,367"_s)});
    b.chart(chart);
    return model;
}

} // namespace

// Registered so that a QTest data column can carry a PeriodLength.
Q_DECLARE_METATYPE(zelmora::output::PeriodLength)

class TestChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives bar values with the tick range and step the axis must choose. In every row
    // the range takes in zero, and the step is 1, 2 or 5 times a power of ten; for example, 1234
    // and 8760 give 0..10000 in steps of 2000.
    void geometry_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<qint64>("step");
        QTest::newRow("heights in proportion") << QList<int>{100, 250, 400} << qint64(0) << qint64(400) << qint64(100);
        QTest::newRow("ticks at 2 x 10^n") << QList<int>{1234, 8760} << qint64(0) << qint64(10000) << qint64(2000);
        QTest::newRow("ticks at 5 x 10^n") << QList<int>{2100, 230} << qint64(0) << qint64(2500) << qint64(500);
        QTest::newRow("negative below zero") << QList<int>{-300, 700, 0} << qint64(-400) << qint64(800) << qint64(200);
        QTest::newRow("all negative") << QList<int>{-40, -90} << qint64(-100) << qint64(0) << qint64(20);
        QTest::newRow("one day") << QList<int>{5000} << qint64(0) << qint64(5000) << qint64(1000);
        QTest::newRow("small amounts keep whole ticks") << QList<int>{3} << qint64(0) << qint64(3) << qint64(1);
    }

    void geometry()
    {
        QFETCH(QList<int>, values);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(qint64, step);
        const Chart chart = columnChart(values);
        const ChartGeometry g = chartGeometry(chart, kSize, kTextHeight);
        QVERIFY(!g.empty);
        QCOMPARE(g.ticks.low, low);
        QCOMPARE(g.ticks.high, high);
        QCOMPARE(g.ticks.step, step);
        // The top tick maps to the plot's top edge and the bottom tick to its bottom edge, so the
        // scale spans exactly the tick range.
        QCOMPARE(g.valueAt(double(high)), g.plot.top());
        QCOMPARE(g.valueAt(double(low)), g.plot.bottom());
        QCOMPARE(g.bars.size(), values.size());
        // Pixels per unit of value. In "negative below zero" the range is 1200 units, so the -300
        // bar is a quarter of the plot's height.
        const double perUnit = g.plot.height() / double(high - low);
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QRectF r = g.bars.at(i).rect;
            QVERIFY(qAbs(r.height() - perUnit * qAbs(values.at(i))) < 1e-6);
            // A negative bar hangs below the zero line, a positive one stands on it.
            if (values.at(i) < 0)
                QCOMPARE(r.top(), g.zero);
            else if (values.at(i) > 0)
                QCOMPARE(r.bottom(), g.zero);
            // Checking the centre keeps every bar inside the plot horizontally as well as
            // vertically.
            QVERIFY(g.plot.contains(r.center()));
        }
        // One day is one bar in the middle of the plot.
        if (values.size() == 1)
            QCOMPARE(g.centres.first(), g.plot.center().x());
    }

    // An empty chart and a chart of all zeros both count as empty: no bars are laid out, yet
    // chartImage still returns a non-null image at width 400.
    void emptyRangeSaysSo()
    {
        for (const QList<int> &values : {QList<int>{}, QList<int>{0, 0, 0}}) {
            Chart chart = columnChart(values);
            chart.emptyText = u"此期間無交易資料"_s;
            const ChartGeometry g = chartGeometry(chart, kSize, kTextHeight);
            QVERIFY(g.empty);
            QVERIFY(g.bars.isEmpty());
            const QImage image = chartImage(chart, 400);
            QVERIFY(!image.isNull());
        }
    }

    void stackedAndLine()
    {
        Chart chart;
        chart.series = {u"現金"_s, u"其他"_s};
        chart.stacked = true;
        chart.lineName = u"客數"_s;
        // Bar 1 stacks 300 and 200 up to 500. Bar 2 stacks 100 up from zero and -50 down from it,
        // is flagged for shading, and carries a line value of 10 against bar 1's 40.
        chart.bars = {{u"1"_s, {Decimal(300), Decimal(200)}, false, {}, Decimal(40)},
                      {u"2"_s, {Decimal(100), Decimal(-50)}, true, {}, Decimal(10)}};
        const ChartGeometry g = chartGeometry(chart, kSize, kTextHeight);
        // Both axes have a step below zero and four above (the line's 40 at
        // step 10 needs four), so that their zeros and grid lines coincide.
        QCOMPARE(g.ticks.low, qint64(-200));
        // One 200-unit step below zero and four above take in the stacks' range of -50..500.
        QCOMPARE(g.ticks.high, qint64(800));
        QCOMPARE(g.lineTicks.low, qint64(-10));
        QCOMPARE(g.lineValueAt(0), g.zero);
        // On the line axis, 20 is two 10-unit steps above zero, as 400 is two 200-unit steps on
        // the bar axis, so both axes share grid lines.
        QCOMPARE(g.lineValueAt(20), g.valueAt(400));
        // The second segment stands on the first.
        QCOMPARE(g.bars.at(1).rect.bottom(), g.bars.at(0).rect.top());
        // Segments are laid out bar by bar: indices 0 and 1 are the first bar's two series and 2
        // and 3 the second bar's, so index 3 is the -50 segment hanging from zero.
        QCOMPARE(g.bars.at(1).rect.top(), g.valueAt(500));
        QCOMPARE(g.bars.at(3).rect.top(), g.zero);
        // Only the second bar was flagged, so there is one shaded band.
        QCOMPARE(g.shaded.size(), 1);
        // The line has an axis of its own.
        QCOMPARE(g.linePoints.size(), 2);
        // The legend count of three checked below covers the two series and the line name.
        QCOMPARE(g.linePoints.at(0).y(), g.lineValueAt(40));
        QCOMPARE(g.lineTicks.high, qint64(40));
        // Stacks of several series are told apart by a legend.
        QCOMPARE(g.legend.size(), 3);
    }

    // Each row gives a range, how many periods it splits into, the first and last labels, how many
    // periods are weekends, and the period length. Up to 62 days a bar is a day, from 63 days to
    // two years less a day it is a week, and from two years on it is a month.
    void periods_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstLabel");
        QTest::addColumn<QString>("lastLabel");
        QTest::addColumn<int>("weekends");
        QTest::addColumn<PeriodLength>("length");
        // May 2024 has eight weekend days. Daily labels give month and day on the first bar and
        // only the day after that.
        QTest::newRow("a month, a bar a day")
            << QDate(2024, 5, 1) << QDate(2024, 5, 31) << 31 << u"5/1"_s << u"31"_s << 8 << PeriodLength::Day;
        QTest::newRow("62 days still daily")
            << QDate(2024, 1, 1) << QDate(2024, 3, 2) << 62 << u"1/1"_s << u"2"_s << 17 << PeriodLength::Day;
        // 3 January 2024 is a Wednesday, so the first week runs to Sunday 7 January. The rest
        // start on the nine Mondays from 8 January to 4 March, ten periods in all. Weeks are never
        // flagged as weekends.
        QTest::newRow("63 days by the week") << QDate(2024, 1, 3) << QDate(2024, 3, 5) << 10 << u"1/3"_s
                                             << u"3/4"_s << 0 << PeriodLength::Week;
        QTest::newRow("two years less a day by the week")
            << QDate(2022, 1, 1) << QDate(2023, 12, 31) << 105 << u"1/1"_s << u"12/25"_s << 0
            << PeriodLength::Week;
        // January 2022 through January 2024 is 25 months, labelled as year/month.
        QTest::newRow("two years by the month") << QDate(2022, 1, 1) << QDate(2024, 1, 1) << 25
                                                << u"2022/01"_s << u"2024/01"_s << 0 << PeriodLength::Month;
        QTest::newRow("one day") << QDate(2024, 2, 29) << QDate(2024, 2, 29) << 1 << u"2/29"_s << u"2/29"_s
                                 << 0 << PeriodLength::Day;
        // An end before the begin gives no periods, so the row carries no labels.
        QTest::newRow("end before begin") << QDate(2024, 2, 2) << QDate(2024, 2, 1) << 0 << QString()
                                          << QString() << 0 << PeriodLength::Day;
    }

    void periods()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, count);
        QFETCH(QString, firstLabel);
        QFETCH(QString, lastLabel);
        QFETCH(int, weekends);
        QFETCH(PeriodLength, length);
        QCOMPARE(periodLength(from, to), length);
        const QList<ChartPeriod> periods = chartPeriods(from, to);
        QCOMPARE(periods.size(), count);
        if (count == 0)
            return;
        QCOMPARE(periods.first().label, firstLabel);
        QCOMPARE(periods.last().label, lastLabel);
        QCOMPARE(int(std::count_if(periods.begin(), periods.end(), [](const ChartPeriod &p) { return p.weekend; })),
                 weekends);
        // The periods cover the range without gap or overlap.
        QCOMPARE(periods.first().first, from);
        QCOMPARE(periods.last().last, to);
        for (qsizetype i = 1; i < periods.size(); ++i)
            QCOMPARE(periods.at(i).first, periods.at(i - 1).last.addDays(1));
        // periodOf gives the index of the period that holds a date, and -1 for a date past the
        // last period.
        QCOMPARE(periodOf(periods, to), periods.size() - 1);
        QCOMPARE(periodOf(periods, to.addDays(1)), qsizetype(-1));
    }

    void rangeChartSumsDaysIntoWeeks()
    {
        reports::ReportContext context;
        const QDate from(2024, 1, 3); // a Wednesday
        // 70 days in all, past the 62-day limit, so the range is split by the week.
        const QDate to = from.addDays(69);
        QList<reports::DayValues> days;
        for (QDate d = from; d <= to; d = d.addDays(1))
            days.append({d, {Decimal(100)}, Decimal(2)});
        const Chart chart = reports::rangeChart(context, from, to, u"營業淨額"_s, {u"營業淨額"_s}, days, u"客數"_s);
        // Wednesday to Sunday is five days of 100 each.
        QCOMPARE(chart.bars.first().values.first(), Decimal(500)); // Wednesday to Sunday
        // The first full week is seven days of 100, and seven days of 2 on the line.
        QCOMPARE(chart.bars.at(1).values.first(), Decimal(700));
        QCOMPARE(*chart.bars.at(1).line, Decimal(14));
        Decimal total;
        for (const ChartBar &bar : chart.bars)
            total += bar.values.first();
        // All 70 days of 100 survive the grouping, with none lost or counted twice.
        QCOMPARE(total, Decimal(7000));
        // The average is the total divided with divFloor by the number of bars, not by the number
        // of days.
        QCOMPARE(*chart.average, total.divFloor(Decimal(int(chart.bars.size()))));
    }

    // Each row gives the report's date pattern, its separator and the label the first month bar
    // must get. In the CC patterns years count in the Republic of China era, so 2022 becomes 111.
    void monthsInTheInstallationsCalendar_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("first");
        QTest::newRow("YYYY/MM/DD") << u"YYYY/MM/DD"_s << u"/"_s << u"2022/01"_s;
        QTest::newRow("ROC with dots") << u"CC/MM/DD"_s << u"."_s << u"111.01"_s;
        // The compact pattern has no separator of its own, yet the label still joins year and
        // month with the configured one.
        QTest::newRow("compact ROC") << u"CCMMDD"_s << u"/"_s << u"111/01"_s;
        QTest::newRow("year and month only") << u"YYYY/MM"_s << u"/"_s << u"2022/01"_s;
    }

    // Past two years a bar is a month, named as the report names its dates.
    void monthsInTheInstallationsCalendar()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, separator);
        QFETCH(QString, first);
        reports::ReportContext context;
        context.dates.calendar = calendar;
        context.dates.separator = separator;
        // 15 January 2022 to 1 March 2024 is past two years, so each bar is a month, January 2022
        // through March 2024, 27 in all. The single day of data falls in the first month.
        const Chart chart = reports::rangeChart(context, QDate(2022, 1, 15), QDate(2024, 3, 1), u"營業淨額"_s,
                                                {u"營業淨額"_s}, {{QDate(2022, 1, 20), {Decimal(5)}, {}}});
        QCOMPARE(chart.bars.size(), 27);
        QCOMPARE(chart.bars.first().label, first);
        QCOMPARE(chart.bars.first().values.first(), Decimal(5));
    }

    void goldenSvg()
    {
        reports::ReportContext context;
        const Chart chart = reports::paymentShareChart(context, payTypes(), Decimal(30854));
        const QByteArray svg = chartSvg(chart);
        const QString path = QStringLiteral(ZELMORA_TEST_DATA_DIR) + u"/chart-payment-shares.svg"_s;
        // Setting ZELMORA_UPDATE_GOLDEN rewrites the stored SVG from the current output before the
        // comparison. A deliberate change to the drawing is then accepted by running the test once
        // with the variable set.
        if (qEnvironmentVariableIsSet("ZELMORA_UPDATE_GOLDEN")) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(svg);
        }
        QFile golden(path);
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(QString::fromUtf8(svg), QString::fromUtf8(golden.readAll()));
        // The negative amount is a bar of its own, with its share.
        QVERIFY(svg.contains(">-150  -1%<"));
    }

    void pdfDrawsChartAsVectors()
    {
        // The text check needs the external pdftotext tool, so the test is skipped when that tool
        // is not on the path.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        reports::ReportContext context;
        ReportPage page;
        layOut(modelWithChart(reports::paymentShareChart(context, payTypes(), Decimal(30854))), page);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"chart.pdf"_s);
        QString error;
        QVERIFY2(writePdf(page, pdf, &error), qPrintable(error));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Vectors: no image object anywhere in the file.
        QVERIFY(!bytes.contains("/Subtype /Image"));
        // Both spellings of the image subtype are checked, with and without a space between the
        // name tokens.
        QVERIFY(!bytes.contains("/Subtype/Image"));
        QProcess text;
        text.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
        // Waits up to a minute for pdftotext to finish.
        QVERIFY(text.waitForFinished(60000));
        const QString extracted = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(extracted.contains(u"付款方式比例"_s), qPrintable(extracted));
        // pdftotext may separate the amount from its share by one space or two, so either is
        // accepted. 19367 of 30854 is 62.8%, shown as 62%.
        QVERIFY2(extracted.contains(u"19,367 62%"_s) || extracted.contains(u"19,367  62%"_s), qPrintable(extracted));
    }

    // Lays out the same model with and without the chart. Receipt text and default ESC/POS at 42
    // columns must come out identical, so a chart adds nothing unless raster output is asked for.
    void receiptTextLeavesChartsOut()
    {
        reports::ReportContext context;
        ReportModel without = modelWithChart({});
        // The chart is the last element modelWithChart adds, so removing it leaves only the
        // heading and the table.
        without.elements.removeLast();
        ReportPage plain;
        layOut(without, plain);
        ReportPage charted;
        layOut(modelWithChart(reports::paymentShareChart(context, payTypes(), Decimal(30854))), charted);
        QCOMPARE(receiptText(charted), receiptText(plain));
        QCOMPARE(escpos::render(charted, 42), escpos::render(plain, 42));
    }

    void escPosRasterAtDotWidth_data()
    {
        // 42 columns must give a raster 512 dots wide and 48 columns one 576 dots wide.
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("dots");
        QTest::newRow("42 columns, 512 dots") << 42 << 512;
        QTest::newRow("48 columns, 576 dots") << 48 << 576;
    }

    void escPosRasterAtDotWidth()
    {
        QFETCH(int, columns);
        QFETCH(int, dots);
        // The 42-column case draws a chart with a negative bar; the 48-column case draws a single
        // small bar.
        const Chart chart = columns == 42 ? columnChart({1200, 800, -300, 2500}) : columnChart({5});
        ReportPage page;
        layOut(modelWithChart(chart), page);
        // The final true turns on chart images, which the default render call in
        // receiptTextLeavesChartsOut leaves out.
        const QByteArray bytes = escpos::render(page, columns, 0, 0, true);
        const QImage decoded = decodeRaster(bytes);
        QCOMPARE(decoded.width(), dots);
        // receiptChartImage at the same dot width is the reference. The decoded stream must equal
        // it pixel for pixel after both are thresholded at grey 128.
        const QImage expected = receiptChartImage(chart, dots);
        QCOMPARE(decoded.height(), expected.height());
        int black = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < dots; ++x) {
                const bool dark = qGray(expected.pixel(x, y)) < 128;
                QCOMPARE(qGray(decoded.pixel(x, y)) < 128, dark);
                black += dark;
            }
        // Requiring more black dots than one row's width rules out a match between two almost
        // blank images.
        QVERIFY(black > dots);
        // The image comes after the text and before the cut.
        QVERIFY(bytes.indexOf("\x1dv0") > bytes.indexOf(QByteArray("\x1c&")));
        // GS V is the ESC/POS paper cut, so the last cut must come after the last image.
        QVERIFY(bytes.lastIndexOf("\x1dV") > bytes.lastIndexOf("\x1dv0"));
    }
};

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
