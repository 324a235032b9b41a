// Prints a 40-page report (Chinese headings, tables, rules, bold and double
// size) to an ESC/POS file device, timing the rendering of the command stream
// and the whole print (render and send) and giving the byte count.
//
//   bench_escpos [OUTPUT_FOLDER]   keeps bench_escpos.bin there

#include "output/Devices.h"
#include "output/EscPos.h"
#include "output/ReportPage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

const QStringList kDepartments = {u"1-飲料"_s, u"2-主餐"_s,     u"3-甜點"_s, u"4-外帶便當"_s,
                                  u"5-酒類"_s, u"6-湯品小菜"_s, u"7-麵食"_s, u"8-素食"_s};

void writeDay(ReportPage &page, int day)
{
    const QLocale english(QLocale::English);
    page.setFontBold(true);
    page.setFontSize(12);
    page.setTextAlign(0);
    page.writeParagraph(u"        營 業 日 報 表"_s);
    page.writeParagraph(u"店名: 台北信義旗艦店"_s);
    page.writeParagraph(u"營業日: 2024/05/"_s + QString::number(day % 31 + 1).rightJustified(2, u'0') + u"(五)"_s);
    page.setCurrentY(page.currentY() + 100);

    page.setFontSize(11);
    page.setFontBold(false);
    const QString format = u"<1550#>1050#>600;"_s;
    const QString header = u"部門別#金額#比率;"_s;
    page.addTable(format, QString(), header);
    for (int i = 0; i < kDepartments.size(); ++i)
        page.addTable(format, header,
                      kDepartments.at(i) + u"#"_s + english.toString(1234 * (i + 1) + day * 17) + u"#"_s
                          + QString::number(5 + i * 3).rightJustified(2, u'0') + u"%#"_s,
                      std::nullopt, std::nullopt, true);
    page.writeParagraph(u"    各部門合計: 123,456   "_s);
    page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
    page.setFontBold(true);
    page.setCurrentY(page.currentY() + 100);
    page.writeParagraph(u"    營收總額: 135,801    "_s);
    page.setFontBold(false);
    page.writeParagraph(u"備註: 本日天候不佳，來客數較平日減少，外帶訂單增加，請注意備料與人力安排。"_s);
    page.setTextAlign(6);
    page.addTable(u"^3400;"_s, QString(), u"帳單共58筆(作廢2筆), 客數:143;"_s);
    page.setFontSize(14);
    page.setFontBold(true);
    page.writeParagraph(u"店長簽核: __________"_s);
    page.setFontSize(10);
    page.setFontBold(false);
    page.setCurrentY(page.currentY() + 300);
}

void report(const char *phase, qint64 us, const QString &detail)
{
    std::printf("%-22s %8.1f ms  %s\n", phase, us / 1000.0, qPrintable(detail));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    // The settings store of the bench's own, so that the user's column setting does not count.
    qputenv("ZELMORA_SETTINGS", QDir(temp.path()).filePath(u"settings.ini"_s).toLocal8Bit());

    ReportPage page;
    page.setMarginLeft(400);
    page.setTableSeparators(u"#;"_s);
    page.startDocument();
    int days = 0;
    while (page.pageCount() < 40)
        writeDay(page, days++);
    page.endDocument();
    std::printf("document               %d pages, %d reports, %d columns\n", page.pageCount(), days,
                escpos::receiptColumns());

    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = escpos::render(page, escpos::receiptColumns());
    report("render stream", timer.nsecsElapsed() / 1000, QString::number(bytes.size()) + u" bytes"_s);

    const QString path = QDir(folder).filePath(u"bench_escpos.bin"_s);
    const QString device = u"escpos:file:"_s + path;
    timer.restart();
    QString error;
    if (!printDocument(page, device, 0, 0, &error)) {
        std::fprintf(stderr, "print failed: %s\n", qPrintable(error));
        return 1;
    }
    report("print to file device", timer.nsecsElapsed() / 1000,
           QString::number(QFileInfo(path).size()) + u" bytes written"_s);

    timer.restart();
    if (!printDocument(page, device, 20, 20, &error)) {
        std::fprintf(stderr, "print failed: %s\n", qPrintable(error));
        return 1;
    }
    report("print one page", timer.nsecsElapsed() / 1000,
           QString::number(QFileInfo(path).size()) + u" bytes written"_s);

    if (argc > 1)
        std::printf("kept %s\n", qPrintable(path));
    return 0;
}
