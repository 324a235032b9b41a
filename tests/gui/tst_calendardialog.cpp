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

class TestFrmFgDate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;

    static CalendarDialog &picker() { return CalendarDialog::instance(); }
    static QTableWidget *grid() { return picker().findChild<QTableWidget *>(u"fgCal"_s); }
    static QString title() { return picker().findChild<QLabel *>(u"Label1"_s)->text(); }
    static QString lblDate() { return picker().findChild<QLabel *>(u"lblDate"_s)->text(); }

    // Clicks the cell of the week row (1 to 6, below the header) and weekday column.
    static void clickCell(int weekRow, int column)
    {
        QTableWidget *table = grid();
        const QRect rect = table->visualRect(table->model()->index(weekRow - 1, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The week row and column of the current cell.
    static QPair<int, int> currentCell() { return {grid()->currentRow() + 1, grid()->currentColumn()}; }

    // Runs the pick while acting on the open picker; the picker is closed
    // afterwards if the actions left it open.
    static bool pickWhile(const std::function<bool()> &pick, const std::function<void()> &act)
    {
        bool wasShown = false;
        QTimer::singleShot(0, &picker(), [&] {
            wasShown = picker().isVisible();
            act();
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
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        setFixedNow(QDateTime(QDate(2024, 7, 10), QTime(9, 0)));
    }
    void cleanupTestCase()
    {
        m_globals.reset();
    }

    void march2024Layout()
    {
        QList<int> heights;
        int viewport = 0;
        QString shownTitle;
        QPair<int, int> selected;
        QString selectedText;
        pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                  [&] {
                      shownTitle = title();
                      selected = currentCell();
                      selectedText = grid()->currentItem()->text();
                      viewport = grid()->viewport()->height();
                      for (int row = 0; row < 6; ++row)
                          heights.append(grid()->rowHeight(row));
                  });
        QCOMPARE(shownTitle, u"2024年 3月"_s);
        QCOMPARE(selected, qMakePair(3, 5));
        QCOMPARE(selectedText, u" 15"_s);
        QCOMPARE(grid()->item(0, 5)->text(), u" 1"_s);
        QCOMPARE(grid()->item(5, 0)->text(), u" 31"_s);
        QCOMPARE(grid()->horizontalHeaderItem(0)->text(), u"週日"_s);
        QCOMPARE(grid()->horizontalHeaderItem(6)->text(), u"週六"_s);
        // Six week rows share the height below the header.
        for (int height : heights)
            QCOMPARE(height, viewport / 6);
    }

    void february2015SharesByFive()
    {
        QList<int> heights;
        int viewport = 0;
        pickWhile([] { return picker().pickDate(QDate(2015, 2, 1)); },
                  [&] {
                      viewport = grid()->viewport()->height();
                      for (int row = 0; row < 6; ++row)
                          heights.append(grid()->rowHeight(row));
                  });
        QCOMPARE(grid()->item(0, 0)->text(), u" 1"_s);
        QCOMPARE(grid()->item(3, 6)->text(), u" 28"_s);
        QVERIFY(grid()->item(4, 0)->text().isEmpty());
        for (int height : heights)
            QCOMPARE(height, viewport / 5);
    }

    void clickingDayFivePicksIt()
    {
        QString label;
        const bool picked = pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                                      [&] {
                                          clickCell(2, 2); // Tuesday of the second week: 5 March
                                          label = lblDate();
                                      });
        QVERIFY(picked);
        QCOMPARE(picker().DATEPICKED, QDate(2024, 3, 5));
        QCOMPARE(picker().tag(), u"2024/03/05"_s);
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
                          openAfterEmptyCell = picker().isVisible() && picker().tag().isEmpty();
                          QHeaderView *header = grid()->horizontalHeader();
                          QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                            QPoint(header->sectionViewportPosition(3) + 5, 5));
                          openAfterHeader = picker().isVisible() && picker().tag().isEmpty();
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
                      QTest::mouseClick(picker().findChild<QToolButton *>(u"imgNext"_s), Qt::LeftButton);
                      shownTitle = title();
                      label = lblDate();
                      selected = grid()->currentItem() ? grid()->currentItem()->text() : QString();
                  });
        QCOMPARE(shownTitle, u"2024年 2月"_s);
        QCOMPARE(label, u"2024/02/29"_s);
        QCOMPARE(selected, u" 29"_s);
        QCOMPARE(picker().gridTag(), u"2024/02"_s);
    }

    void previousMonthFromMarch31()
    {
        pickWhile([] { return picker().pickDate(QDate(2024, 3, 31)); },
                  [] { QTest::mouseClick(picker().findChild<QToolButton *>(u"imgPrev"_s), Qt::LeftButton); });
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
        picker().showMonth(QDate(2020, 1, 1));
        QString shownTitle;
        const bool picked = pickWhile([&] { return picker().pickDate(text); }, [&] { shownTitle = title(); });
        QVERIFY(!picked);
        QCOMPARE(shownTitle, u"2024年 7月"_s);
        QCOMPARE(lblDate(), u"2024/07/10"_s);
    }

    void storedTextOpensItsMonth()
    {
        pickWhile([] { return picker().pickDate(u"2023/11/20"_s); }, [] {});
        QCOMPARE(picker().gridTag(), u"2023/11"_s);
    }

    void withoutDateShowsTheMonthDrawnLast()
    {
        picker().showMonth(QDate(2022, 5, 17));
        QString shownTitle;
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
        picker().DATEPICKED = QDate(2000, 1, 1);
        const bool picked = pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); },
                                      [&] {
                                          if (escape)
                                              QTest::keyClick(&picker(), Qt::Key_Escape);
                                          else
                                              picker().close();
                                      });
        QVERIFY(!picked);
        QCOMPARE(picker().DATEPICKED, QDate(2000, 1, 1));
        QVERIFY(!picker().isVisible());
    }

    void oneInstanceKeptBetweenPicks()
    {
        CalendarDialog *first = &CalendarDialog::instance();
        pickWhile([] { return picker().pickDate(QDate(2024, 3, 15)); }, [] {});
        QCOMPARE(&CalendarDialog::instance(), first);
        QCOMPARE(picker().windowTitle(), u"選取日期"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }
};

QTEST_MAIN(TestFrmFgDate)
#include "tst_calendardialog.moc"
