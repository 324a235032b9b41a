/*
 * Exercises the shared date picker on screen. Each test calls pickDate, which does not return
 * while the picker is open, and acts on the open dialog from a zero-delay timer queued just before
 * the call; pickWhile wraps that pattern. The tests read the month title, the date label and the
 * cell grid, whose table row 0 holds the first week row below a header of weekday names. A clock
 * fixed at 10 July 2024 makes "today" predictable.
 */
#include "gui/CalendarDialog.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using gui::CalendarDialog;

class TestCalendarDialog : public QObject
{
    Q_OBJECT

private:
    // Holds the error file set in initTestCase and is removed along with the test object.
    QTemporaryDir m_dir;
    // Receives the UI calls the picker makes, such as message boxes, once m_globals installs it;
    // oneInstanceKeptBetweenPicks expects it to have recorded none.
    RecordingUi m_ui;
    // Optional so the guard can be built in initTestCase, after m_ui exists, and dropped in
    // cleanupTestCase before the test object goes.
    std::optional<support::GlobalsGuard> m_globals;

    // Every helper goes through instance(), so all tests act on the one picker that
    // oneInstanceKeptBetweenPicks checks is kept.
    static CalendarDialog &picker() { return CalendarDialog::instance(); }
    // The grid, title and date label are looked up by object name on each call rather than cached.
    static QTableWidget *grid() { return picker().findChild<QTableWidget *>(u"fgCal"_s); }
    static QString title() { return picker().findChild<QLabel *>(u"Label1"_s)->text(); }
    static QString lblDate() { return picker().findChild<QLabel *>(u"lblDate"_s)->text(); }

    // Clicks the cell of the week row (1 to 6, below the header) and weekday column.
    static void clickCell(int weekRow, int column)
    {
        QTableWidget *table = grid();
        // Week rows count from 1 but the table's row 0 holds week row 1, so clickCell(2, 2) clicks
        // table cell (1, 2), which is 5 March in March 2024.
        const QRect rect = table->visualRect(table->model()->index(weekRow - 1, column));
        // The click goes to the viewport, because item views take their mouse events there.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The week row and column of the current cell.
    static QPair<int, int> currentCell() { return {grid()->currentRow() + 1, grid()->currentColumn()}; }

    // Runs the pick while acting on the open picker; the picker is closed
    // afterwards if the actions left it open.
    static bool pickWhile(const std::function<bool()> &pick, const std::function<void()> &act)
    {
        // Stays false if the timer never ran while the picker was up; that case only warns and
        // does not fail the test.
        bool wasShown = false;
        // A zero timer fires once events are processed, which happens while pick() waits with the
        // picker open; the lambda's references to this frame's locals stay usable because pick()
        // has not yet returned.
        QTimer::singleShot(0, &picker(), [&] {
            wasShown = picker().isVisible();
            act();
            // Rejecting a picker that is still open ends pick() so the test can go on; actions
            // that picked or cancelled have already closed it.
            if (picker().isVisible())
                picker().reject();
        });
        const bool result = pick();
        if (!wasShown)
            qWarning("the picker was not shown");
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installs m_ui as the UI for the whole run; cleanupTestCase removes it again.
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        // Fixes now at 10 July 2024 09:00, the "today" that textThatIsNoDateOpensTodaysMonth
        // expects when the text holds no date.
        setFixedNow(QDateTime(QDate(2024, 7, 10), QTime(9, 0)));
    }
    void cleanupTestCase()
    {
        m_globals.reset();
    }

    void march2024Layout()
    {
        QString shownTitle;
        QPair<int, int> selected;
        QString selectedText;
        // The title and the current cell are read while the picker is open; the grid items checked
        // after it closes still hold March.
        pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                  [&] {
                      shownTitle = title();
                      selected = currentCell();
                      selectedText = grid()->currentItem()->text();
                  });
        QCOMPARE(shownTitle, u"2024年 3月"_s);
        // 1 March 2024 is a Friday (column 5) in week row 1, so 15 March falls in week row 3,
        // column 5.
        QCOMPARE(selected, qMakePair(3, 5));
        // Day cells carry a leading space before the number.
        QCOMPARE(selectedText, u" 15"_s);
        QCOMPARE(grid()->item(0, 5)->text(), u" 1"_s);
        // Table row 5 is week row 6, and 31 March is its Sunday.
        QCOMPARE(grid()->item(5, 0)->text(), u" 31"_s);
        QCOMPARE(grid()->horizontalHeaderItem(0)->text(), u"週日"_s);
        QCOMPARE(grid()->horizontalHeaderItem(6)->text(), u"週六"_s);
    }

    // The week rows share the height below the header, by 6 when the month
    // reaches a sixth row and by 5 otherwise, and fill it to the pixel: no
    // sliver of an empty row beneath them.
    void weekRowsFillTheGrid_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("lastDayCell");
        // lastDayCell gives the table row and column of the month's last day; 31 March 2024 sits
        // in table row 5, the sixth week row.
        QTest::newRow("March 2024, six weeks") << QDate(2024, 3, 15) << 6 << u"5,0"_s;
        QTest::newRow("May 2024, five weeks") << QDate(2024, 5, 1) << 5 << u"4,5"_s;
        // February 2015 starts on a Sunday and fills exactly four week rows, yet the rows are
        // still shared by 5.
        QTest::newRow("February 2015, four weeks") << QDate(2015, 2, 1) << 5 << u"3,6"_s;
    }

    void weekRowsFillTheGrid()
    {
        QFETCH(QDate, month);
        QFETCH(int, rows);
        QFETCH(QString, lastDayCell);
        QList<int> heights;
        QList<bool> hidden;
        int viewport = 0;
        int columnWidths = 0;
        int viewportWidth = 0;
        // The sizes are read while the picker is shown, after its layout has been applied to the
        // shown month.
        pickWhile([month] { return picker().pickDate(month); },
                  [&] {
                      viewport = grid()->viewport()->height();
                      viewportWidth = grid()->viewport()->width();
                      for (int row = 0; row < 6; ++row) {
                          heights.append(grid()->rowHeight(row));
                          hidden.append(grid()->isRowHidden(row));
                      }
                      for (int column = 0; column < 7; ++column)
                          columnWidths += grid()->columnWidth(column);
                  });
        const QStringList cell = lastDayCell.split(u',');
        QCOMPARE(grid()->item(cell.at(0).toInt(), cell.at(1).toInt())->text(),
                 u" "_s + QString::number(month.daysInMonth()));
        int shownHeight = 0;
        for (int row = 0; row < 6; ++row) {
            // Only rows at or past the divisor are hidden, so February 2015 hides just the sixth
            // row even though its fifth row is empty.
            QCOMPARE(hidden.at(row), row >= rows);
            if (row < rows) {
                // Each shown row is within one pixel of an even share; for example, 600 pixels
                // over 6 rows gives 100 each. Any remainder must be spread so that the sum below
                // comes out exact.
                QVERIFY2(qAbs(heights.at(row) - viewport / rows) <= 1, qPrintable(QString::number(heights.at(row))));
                shownHeight += heights.at(row);
            }
        }
        // The shown rows add up to the viewport height to the pixel, and the seven columns add up
        // to its width.
        QCOMPARE(shownHeight, viewport);
        QCOMPARE(columnWidths, viewportWidth);
    }

    void clickingDayFivePicksIt()
    {
        QString label;
        const bool picked = pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                                      [&] {
                                          clickCell(2, 2); // Tuesday of the second week: 5 March
                                          label = lblDate();
                                      });
        // A click on a day closes the picker, sets pickedDate and the label, and makes pickDate
        // return true.
        QVERIFY(picked);
        QCOMPARE(picker().pickedDate, QDate(2024, 3, 5));
        QCOMPARE(picker().chosenDateText(), u"2024/03/05"_s);
        QCOMPARE(label, u"2024/03/05"_s);
        QVERIFY(!picker().isVisible());
    }

    void emptyCellAndHeaderKeepThePickerOpen()
    {
        bool openAfterEmptyCell = false;
        bool openAfterHeader = false;
        const bool picked =
            pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                      [&] {
                          clickCell(1, 0); // before 1 March
                          // chosenDateText stays empty after a click on an empty cell or on the
                          // header: neither click picks a date or closes the picker.
                          openAfterEmptyCell = picker().isVisible() && picker().chosenDateText().isEmpty();
                          QHeaderView *header = grid()->horizontalHeader();
                          // Clicks 5 pixels into the header section of column 3.
                          QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                            QPoint(header->sectionViewportPosition(3) + 5, 5));
                          openAfterHeader = picker().isVisible() && picker().chosenDateText().isEmpty();
                          // cmdExit closes the picker without a pick, so pickDate returns false.
                          QTest::mouseClick(picker().findChild<QPushButton *>(u"cmdExit"_s), Qt::LeftButton);
                      });
        QVERIFY(openAfterEmptyCell);
        QVERIFY(openAfterHeader);
        QVERIFY(!picked);
    }

    void nextMonthFromJanuary31()
    {
        QString shownTitle;
        QString label;
        QString selected;
        pickWhile([] { return picker().pickDate(QDate(2024, 1, 31)); },
                  [&] {
                      // Stepping forward from 31 January lands on 29 February 2024, the last day
                      // of the next month, rather than spilling into March.
                      QTest::mouseClick(picker().findChild<QToolButton *>(u"imgNext"_s), Qt::LeftButton);
                      shownTitle = title();
                      label = lblDate();
                      // currentItem is null when no cell is current, so it is checked before its
                      // text is read.
                      selected = grid()->currentItem() ? grid()->currentItem()->text() : QString();
                  });
        QCOMPARE(shownTitle, u"2024年 2月"_s);
        QCOMPARE(label, u"2024/02/29"_s);
        QCOMPARE(selected, u" 29"_s);
        QCOMPARE(picker().shownMonthText(), u"2024/02"_s);
    }

    void previousMonthFromMarch31()
    {
        pickWhile([] { return picker().pickDate(QDate(2024, 3, 31)); },
                  [] { QTest::mouseClick(picker().findChild<QToolButton *>(u"imgPrev"_s), Qt::LeftButton); });
        // Stepping back from 31 March clamps the same way, to 29 February.
        QCOMPARE(lblDate(), u"2024/02/29"_s);
    }

    void textThatIsNoDateOpensTodaysMonth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("no date") << u"abc"_s;
    }
    void textThatIsNoDateOpensTodaysMonth()
    {
        QFETCH(QString, text);
        // Shows January 2020 first so the test can tell today's month apart from the month drawn
        // last.
        picker().showMonth(QDate(2020, 1, 1));
        QString shownTitle;
        const bool picked = pickWhile([&] { return picker().pickDate(text); }, [&] { shownTitle = title(); });
        // pickWhile closes the picker without a click, so nothing is picked.
        QVERIFY(!picked);
        QCOMPARE(shownTitle, u"2024年 7月"_s);
        QCOMPARE(lblDate(), u"2024/07/10"_s);
    }

    void storedTextOpensItsMonth()
    {
        // The text overload reads year/month/day text; with no actions given, pickWhile simply
        // rejects the picker.
        pickWhile([] { return picker().pickDate(u"2023/11/20"_s); }, [] {});
        QCOMPARE(picker().shownMonthText(), u"2023/11"_s);
    }

    void withoutDateShowsTheMonthDrawnLast()
    {
        picker().showMonth(QDate(2022, 5, 17));
        QString shownTitle;
        // With no date given, pickDate keeps the month set by the last showMonth.
        pickWhile([] { return picker().pickDate(); }, [&] { shownTitle = title(); });
        QCOMPARE(shownTitle, u"2022年 5月"_s);
    }

    void escapeAndCloseBoxCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("close box") << false;
    }
    void escapeAndCloseBoxCancel()
    {
        QFETCH(bool, escape);
        // A stored value that a cancel must leave untouched.
        picker().pickedDate = QDate(2000, 1, 1);
        const bool picked = pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                                      [&] {
                                          // Both Esc and the window's close end the pick with
                                          // nothing picked.
                                          if (escape)
                                              QTest::keyClick(&picker(), Qt::Key_Escape);
                                          else
                                              picker().close();
                                      });
        QVERIFY(!picked);
        QCOMPARE(picker().pickedDate, QDate(2000, 1, 1));
        QVERIFY(!picker().isVisible());
    }

    void oneInstanceKeptBetweenPicks()
    {
        CalendarDialog *first = &CalendarDialog::instance();
        pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); }, [] {});
        // instance() returns the same object after a pick, so the dialog is kept rather than
        // rebuilt.
        QCOMPARE(&CalendarDialog::instance(), first);
        QCOMPARE(picker().windowTitle(), u"選取日期"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }
};

QTEST_MAIN(TestCalendarDialog)
#include "tst_calendardialog.moc"
