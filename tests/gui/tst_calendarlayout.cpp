/*
 * Checks layoutMonth, which turns a date into a plain month layout with no widget involved. The
 * layout holds a header row 0 of weekday names, week rows 1 to 6 of day cells, the selected cell,
 * the last used row and the row-height rule. The file also checks pickedDateText, which joins a
 * month tag and a cell's text into a date string.
 */
#include "gui/CalendarLayout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestCalendarLayout : public QObject
{
    Q_OBJECT

private:
    // The week row and column (Sunday 0) that hold the day.
    static QPair<int, int> cellOf(const gui::CalendarLayout &layout, int day)
    {
        // Day cells are matched by their text, a space followed by the number; a day that is not
        // found returns (-1, -1).
        const QString text = u" "_s + QString::number(day);
        for (int row = 1; row <= gui::CalendarLayout::kWeekRows; ++row)
            for (int column = 0; column < gui::CalendarLayout::kColumns; ++column)
                if (layout.cells[row][column] == text)
                    return {row, column};
        return {-1, -1};
    }

private Q_SLOTS:
    void march2024()
    {
        // 15 March 2024 selects its own cell, and the title, tag and date text are all derived
        // from that date.
        const gui::CalendarLayout layout = gui::layoutMonth(QDate(2024, 3, 15));
        QCOMPARE(layout.title, u"2024年 3月"_s);
        QCOMPARE(layout.monthTag, u"2024/03"_s);
        QCOMPARE(layout.dateText, u"2024/03/15"_s);
        QCOMPARE(cellOf(layout, 1), qMakePair(1, 5));  // Friday
        QCOMPARE(cellOf(layout, 15), qMakePair(3, 5)); // Friday
        QCOMPARE(cellOf(layout, 31), qMakePair(6, 0)); // Sunday
        QCOMPARE(qMakePair(layout.selectedRow, layout.selectedColumn), qMakePair(3, 5));
        // lastRow is the week row of the month's last day; reaching a sixth row makes the divisor
        // 6.
        QCOMPARE(layout.lastRow, 6);
        QCOMPARE(layout.weekRowDivisor(), 6);
        // The header height comes off first: (620 - 20) / 6 gives 100.
        QCOMPARE(layout.weekRowHeight(620, 20), 100);
        // Cells before the first day stay empty.
        for (int column = 0; column < 5; ++column)
            QVERIFY(layout.cells[1][column].isEmpty());
        // Cells after the last day stay empty as well: row 6 holds only the 31st, in column 0.
        QVERIFY(layout.cells[6][1].isEmpty());
    }

    void february2015FillsFourRows()
    {
        // 1 February 2015 is a Sunday and the 28th a Saturday, so the month ends on week row 4.
        const gui::CalendarLayout layout = gui::layoutMonth(QDate(2015, 2, 10));
        QCOMPARE(cellOf(layout, 1), qMakePair(1, 0));
        QCOMPARE(cellOf(layout, 28), qMakePair(4, 6));
        QCOMPARE(layout.lastRow, 4);
        // The divisor stays 5 whenever the month has no sixth row, so (520 - 20) / 5 gives 100.
        QCOMPARE(layout.weekRowDivisor(), 5);
        QCOMPARE(layout.weekRowHeight(520, 20), 100);
        for (int row = 5; row <= 6; ++row)
            for (int column = 0; column < 7; ++column)
                QVERIFY(layout.cells[row][column].isEmpty());
    }

    void monthEndingInRowFiveSharesByFive()
    {
        // April 2024 starts on a Monday and ends on a Tuesday of week row 5.
        const gui::CalendarLayout layout = gui::layoutMonth(QDate(2024, 4, 1));
        QCOMPARE(cellOf(layout, 1), qMakePair(1, 1));
        QCOMPARE(cellOf(layout, 30), qMakePair(5, 2));
        QCOMPARE(layout.weekRowDivisor(), 5);
    }

    void monthStartingOnSaturday()
    {
        // June 2024 starts on a Saturday: the first week row holds day 1 alone.
        const gui::CalendarLayout layout = gui::layoutMonth(QDate(2024, 6, 30));
        QCOMPARE(cellOf(layout, 1), qMakePair(1, 6));
        QCOMPARE(cellOf(layout, 2), qMakePair(2, 0));
        QCOMPARE(cellOf(layout, 30), qMakePair(6, 0));
        // The selected cell follows the given date, the 30th, not the first of the month.
        QCOMPARE(qMakePair(layout.selectedRow, layout.selectedColumn), qMakePair(6, 0));
    }

    void headerRow()
    {
        const gui::CalendarLayout layout = gui::layoutMonth(QDate(2024, 3, 1));
        const QStringList expected{u"週日"_s, u"週一"_s, u"週二"_s, u"週三"_s,
                                   u"週四"_s, u"週五"_s, u"週六"_s};
        for (int column = 0; column < 7; ++column)
            QCOMPARE(layout.cells[0][column], expected.at(column));
    }

    void pickedDateText_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit gets a zero") << u" 5"_s << u"2024/03/05"_s;
        QTest::newRow("two digits") << u" 31"_s << u"2024/03/31"_s;
        QTest::newRow("empty cell") << QString() << QString();
    }
    void pickedDateText()
    {
        QFETCH(QString, cell);
        // The tag is followed by the day padded to two digits, without the cell's leading space;
        // an empty cell gives empty text.
        QTEST(gui::pickedDateText(u"2024/03"_s, cell), "expected");
    }
};

QTEST_GUILESS_MAIN(TestCalendarLayout)
#include "tst_calendarlayout.moc"
