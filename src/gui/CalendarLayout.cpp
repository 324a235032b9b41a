/*
 * Builds the widget-free grid model of one month for the calendar picker, and turns a clicked
 * cell's text back into a date text.
 */
#include "CalendarLayout.h"

using namespace Qt::StringLiterals;

namespace zelmora::gui {

QStringList weekdayCaptions()
{
    return {u"週日"_s, u"週一"_s, u"週二"_s, u"週三"_s, u"週四"_s, u"週五"_s, u"週六"_s};
}

CalendarLayout layoutMonth(const QDate &date)
{
    CalendarLayout layout;
    const QStringList captions = weekdayCaptions();
    for (int column = 0; column < CalendarLayout::kColumns; ++column)
        layout.cells[0][column] = captions.at(column);

    const QDate first(date.year(), date.month(), 1);
    // The day count runs from the 1st to the 1st of the next month, for example 29 for 2024/02.
    const int days = int(first.daysTo(first.addMonths(1)));
    // Qt numbers Monday 1 to Sunday 7; taking it modulo 7 puts Sunday at 0 to match the columns.
    const int firstWeekday = first.dayOfWeek() % 7; // Sunday 0 .. Saturday 6

    layout.monthTag = date.toString(u"yyyy/MM"_s);
    layout.dateText = date.toString(u"yyyy/MM/dd"_s);
    layout.title = QString::number(date.year()) + u"年 "_s + QString::number(date.month()) + u"月"_s;

    int row = 1;
    // Starts one column before the first day, because the loop moves before it writes. A month
    // starting on Sunday starts at -1, so its 1st lands in column 0. March 2024 starts on Friday
    // (5): days 1 and 2 fill row 1 and the 31st reaches row 6.
    int column = firstWeekday - 1;
    for (int day = 1; day <= days; ++day) {
        if (column == CalendarLayout::kColumns - 1) {
            ++row;
            column = 0;
        } else {
            ++column;
        }
        layout.cells[row][column] = u" "_s + QString::number(day);
        if (day == date.day()) {
            layout.selectedRow = row;
            layout.selectedColumn = column;
        }
    }
    layout.lastRow = row;
    return layout;
}

QString pickedDateText(const QString &monthTag, const QString &cellText)
{
    const QString trimmed = cellText.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Pads the day to two digits: tag "2024/03" and cell " 5" give "2024/03/05".
    return monthTag + u"/"_s + trimmed.rightJustified(2, u'0');
}

} // namespace zelmora::gui
