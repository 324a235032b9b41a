/*
 * Fills a ReportPage with daily sales reports in Chinese text, one after another, until the page
 * count reaches a target, as material for testing the page writer. writeSampleDocument sets the
 * left margin before startDocument and the top margin and font after it, then calls writeDay with
 * a growing day counter while pageCount is below the target. writeDay only draws through the
 * page's font, spacing, alignment and current position. It ends at size 10, not bold and
 * left-aligned, which is the state the next call's headings start from.
 */
#include "SampleDocument.h"

#include "output/ReportPage.h"

#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace zelmora::support {

namespace {

using output::Align;
using output::PageTable;
using output::ReportPage;

// Draws one daily report; day changes only the date and the amounts, so each call gives different
// but predictable figures.
void writeDay(ReportPage &page, int day)
{
    static const QStringList departments = {u"1-飲料"_s, u"2-主餐"_s,     u"3-甜點"_s, u"4-外帶便當"_s,
                                            u"5-酒類"_s, u"6-湯品小菜"_s, u"7-麵食"_s, u"8-素食"_s};
    const QLocale english(QLocale::English);
    page.setFontBold(true);
    page.setFontSize(12);
    page.setSpacing(100, 20);
    page.setTextAlign(Align::Left);
    page.writeParagraph(u"        營 業 日 報 表"_s);
    page.writeParagraph(u"店名: 台北信義旗艦店"_s);
    // day % 31 + 1 keeps the date within 01 to 31: day 0 gives 01, day 30 gives 31, and day 31
    // wraps back to 01.
    page.writeParagraph(u"營業日: 2024/05/"_s + QString::number(day % 31 + 1).rightJustified(2, u'0') + u"(五)"_s);
    page.setCurrentY(page.currentY() + 100);

    page.setFontSize(11);
    page.setFontBold(false);
    PageTable departmentTable{.columns = {{1550, Align::Left}, {1050, Align::Right}, {600, Align::Right}},
                              .header = {u"部門別"_s, u"金額"_s, u"比率"_s}};
    for (int i = 0; i < departments.size(); ++i) {
        // Amounts grow with department and day: on day 2 the third department (i = 2) gets 1234 *
        // 3 + 2 * 17 = 3736, shown by the English locale as 3,736, with a ratio of 5 + 2 * 3 = 11,
        // written "11%".
        departmentTable.rows.append({departments.at(i), english.toString(1234 * (i + 1) + day * 17),
                                     QString::number(5 + i * 3).rightJustified(2, u'0') + u"%"_s});
    }
    page.addTable(departmentTable);
    page.setCurrentY(page.currentY() + 50);
    // These totals are fixed texts and are not summed from the table above.
    page.writeParagraph(u"    各部門合計: 123,456   "_s);
    page.writeParagraph(u"        服務費: 12,345    "_s);
    // A rule 3200 units wide, drawn from the current position.
    page.drawLine(page.currentX(), page.currentY(), page.currentX() + 3200, page.currentY());
    page.setFontBold(true);
    page.setCurrentY(page.currentY() + 100);
    page.writeParagraph(u"    營收總額: 135,801    "_s);
    page.setFontBold(false);
    page.writeParagraph(u"備註: 本日天候不佳，來客數較平日減少，外帶訂單增加，請注意備料與人力安排。"_s);
    page.setCurrentY(page.currentY() + 200);
    page.setFontSize(10);
    page.setTextAlign(Align::Center);
    // A table of one centred column and one row gives the single centred line.
    page.addTable({.columns = {{3400, Align::Center}}, .rows = {{u"帳單共58筆(作廢2筆), 客數:143"_s}}});
    page.setTextAlign(Align::Left);
    page.setFontSize(14);
    page.setFontBold(true);
    page.writeParagraph(u"店長簽核: __________"_s);
    page.setFontSize(10);
    page.setFontBold(false);
    page.setCurrentY(page.currentY() + 300);

    // A week of the monthly report: yellow titles and total, rows with the titles attached.
    const QColor yellow(Qt::yellow);
    PageTable week{.columns = {{900, Align::Left, Align::Center},
                               {1100, Align::Right},
                               {600, Align::Right},
                               {700, Align::Right}},
                   .header = {u"日期"_s, u"營業淨額"_s, u"客數"_s, u"支出"_s},
                   .headerColor = yellow,
                   .repeatedHeaderColor = yellow,
                   .headerGap = 10,
                   .rowGap = 20,
                   .totalsColor = yellow};
    static const QStringList weekdays = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
    int net = 0;
    for (int d = 1; d <= 7; ++d) {
        // net sums the seven amounts: on day 0 it is 7 * 30000 + 1234 * 28 = 244,552, and each
        // later day adds 49.
        const int amount = 30000 + d * 1234 + day * 7;
        net += amount;
        // The day number is padded with a space to two places and followed by its weekday in
        // brackets; expenses are -50 times the day.
        week.rows.append({QString::number(d).rightJustified(2, u' ') + u"("_s + weekdays.at(d - 1) + u")"_s,
                          english.toString(amount), QString::number(80 + d), u"-"_s + QString::number(d * 50)});
    }
    // The fixed visitor and expense totals equal the column sums: 81 + … + 87 = 588 and -50 * 28 =
    // -1400.
    week.totals.append({u"總合計"_s, english.toString(net), u"588"_s, u"-1400"_s});
    page.addTable(week);
    page.setCurrentY(page.currentY() + 300);
}

} // namespace

// Returns how many times writeDay ran, so a target the page count has already reached writes no
// day and returns 0.
int writeSampleDocument(ReportPage &page, int pages)
{
    page.setMarginLeft(400);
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
