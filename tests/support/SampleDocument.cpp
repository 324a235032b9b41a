#include "SampleDocument.h"

#include "output/ReportPage.h"

#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace zelmora::support {

namespace {

using output::ReportPage;
using output::vbColor;

void writeDay(ReportPage &page, int day)
{
    static const QStringList departments = {u"1-飲料"_s, u"2-主餐"_s,     u"3-甜點"_s, u"4-外帶便當"_s,
                                            u"5-酒類"_s, u"6-湯品小菜"_s, u"7-麵食"_s, u"8-素食"_s};
    const QLocale english(QLocale::English);
    page.setFontBold(true);
    page.setFontSize(12);
    page.setSpacing(100, 20);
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
    for (int i = 0; i < departments.size(); ++i) {
        const QString amount = english.toString(1234 * (i + 1) + day * 17);
        page.addTable(format, header,
                      departments.at(i) + u"#"_s + amount + u"#"_s + QString::number(5 + i * 3).rightJustified(2, u'0')
                          + u"%#"_s,
                      std::nullopt, std::nullopt, true);
    }
    page.setCurrentY(page.currentY() + 50);
    page.writeParagraph(u"    各部門合計: 123,456   "_s);
    page.writeParagraph(u"        服務費: 12,345    "_s);
    page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
    page.setFontBold(true);
    page.setCurrentY(page.currentY() + 100);
    page.writeParagraph(u"    營收總額: 135,801    "_s);
    page.setFontBold(false);
    page.writeParagraph(u"備註: 本日天候不佳，來客數較平日減少，外帶訂單增加，請注意備料與人力安排。"_s);
    page.setCurrentY(page.currentY() + 200);
    page.setFontSize(10);
    page.setTextAlign(6);
    page.addTable(u"^3400;"_s, QString(), u"帳單共58筆(作廢2筆), 客數:143;"_s);
    page.setTextAlign(0);
    page.setFontSize(14);
    page.setFontBold(true);
    page.writeParagraph(u"店長簽核: __________"_s);
    page.setFontSize(10);
    page.setFontBold(false);
    page.setCurrentY(page.currentY() + 300);

    // A week of the monthly report: yellow titles and total, rows with the titles attached.
    page.setTableSeparators(u"|;"_s);
    const QString titles = u"日期|營業淨額|客數|支出;"_s;
    page.addTable(u"^900|>1100|>600|>700;"_s, QString(), titles, std::nullopt, vbColor(65535));
    page.setCurrentY(page.currentY() + 10);
    static const QStringList weekdays = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
    int net = 0;
    for (int d = 1; d <= 7; ++d) {
        const int amount = 30000 + d * 1234 + day * 7;
        net += amount;
        page.setCurrentY(page.currentY() + 20);
        page.addTable(u"<900|>1100|>600|>700;"_s, titles,
                      QString::number(d).rightJustified(2, u' ') + u"("_s + weekdays.at(d - 1) + u")|"_s
                          + english.toString(amount) + u"|"_s + QString::number(80 + d) + u"|-"_s
                          + QString::number(d * 50) + u";"_s,
                      vbColor(65535), std::nullopt, true);
    }
    page.addTable(u"<900|>1100|>600|>700;"_s, QString(), u"總合計|"_s + english.toString(net) + u"|588|-1400;"_s,
                  std::nullopt, vbColor(65535));
    page.setTableSeparators(u"#;"_s);
    page.setCurrentY(page.currentY() + 300);
}

} // namespace

int writeSampleDocument(ReportPage &page, int pages)
{
    page.setMarginLeft(400);
    page.setTableSeparators(u"#;"_s);
    page.startDocument();
    page.setMarginTop(700);
    page.setFontName(u"細明體"_s);
    int days = 0;
    while (page.pageCount() < pages)
        writeDay(page, days++);
    page.endDocument();
    return days;
}

} // namespace zelmora::support
