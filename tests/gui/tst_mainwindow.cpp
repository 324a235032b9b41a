/*
 * Drives the main window end to end against a SQLite database that is built afresh in a temporary
 * directory before each test. Each test runs with a clock fixed at 10 July 2024 09:30 and a
 * business date of 1 March 2024. The UI services are replaced by a RecordingUi, whose recorded
 * message boxes, progress captions and busy states many tests check. Modal windows, meaning the
 * date picker and modal report previews, are inspected from zero-delay timers queued before the
 * click that opens them, because that click does not return while they are up. init builds a new
 * window for each test, and cleanup destroys it before the globals.
 */
#include "db/Connection.h"
#include "db/Schema.h"
#include "gui/ProgressPanel.h"
#include "gui/MainWindow.h"
#include "gui/PreviewWindow.h"
#include "gui/CalendarDialog.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"

#include "support/GlobalsGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;
using gui::MainWindow;

namespace {

// The eight report buttons across the three tabs; reportButtonsDisabledWhileAReportRuns runs each
// one and checks all eight.
const QStringList kReportButtons{u"cmdPrintS"_s,     u"cmdPrintShiftRpt"_s, u"cmdPrintF"_s,
                                 u"cmdPrintH"_s,     u"cmdPrintTM88J"_s,    u"cmdPrintHourlyS"_s,
                                 u"cmdPrintHourly"_s, u"cmdPrintCompare"_s};

// Tells the test when a report run turns the busy cursor on.
class BusyWatch : public RecordingUi
{
public:
    // Called each time busy is turned on, after the base class has recorded the state, so the test
    // can inspect the window mid-run.
    std::function<void()> whenBusy;
    void setBusy(bool busy) override
    {
        RecordingUi::setBusy(busy);
        if (busy && whenBusy)
            whenBusy();
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;
    std::unique_ptr<MainWindow> m_window;

    // Lives in the temporary directory; loadFillsTheWindow expects this path as the status label's
    // tooltip.
    QString databaseFile() const { return m_dir.filePath(u"sales.db"_s); }

    void createDatabase()
    {
        // Removed first so each test starts from an empty file, not from the tables and rows of
        // the previous test.
        QFile::remove(databaseFile());
        QVERIFY(QFile(databaseFile()).open(QIODevice::WriteOnly)); // opening makes no database
        // The connection string names the SQLite provider and the file, and the connection is
        // shared through app() for the window to use.
        app().conn.shared = db::Connection::open(u"Provider=SQLite;Data Source="_s + databaseFile());
        db::Connection &c = *app().conn.shared;
        db::createSchema(c.database());
        // Inserted out of order: the grid lists them by shift id.
        c.executeUpdate(u"INSERT INTO SHIFT VALUES ('2', '晚班', '16:00', '23:59')"_s);
        c.executeUpdate(u"INSERT INTO SHIFT VALUES ('1', '早班', '08:00', '16:00')"_s);
        // loadFillsTheWindow expects StoreViewRate 80 to be read back as viewRatePercent 80, and
        // 'y' to be read back as 'Y' for ShiftReportByPOSID.
        c.executeUpdate(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('StoreViewRate', '80')"_s);
        c.executeUpdate(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('ShiftReportByPOSID', 'y')"_s);
    }

    template <typename T> T *child(const QString &name) const
    {
        T *found = m_window->findChild<T *>(name);
        // A missing child stops the run and names the child, rather than letting the test go on
        // with a null widget.
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    QString text(const QString &lineEdit) const { return child<QLineEdit>(lineEdit)->text(); }
    QString label(const QString &name) const { return child<QLabel>(name)->text(); }
    QTableWidget *shiftGrid() const { return child<QTableWidget>(u"fg0"_s); }

    void clickShiftRow(int gridRow)
    {
        // gridRow counts from 1, and the click lands on that row's name column.
        const QRect rect = shiftGrid()->visualRect(shiftGrid()->model()->index(gridRow - 1, 1));
        QTest::mouseClick(shiftGrid()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Double-clicks a date field and acts on the picker while it is open.
    void doubleClickWhilePicking(const QString &field, const std::function<void(gui::CalendarDialog &)> &act)
    {
        bool shown = false;
        // Queued on this object before the double-click, so it runs while the picker is open;
        // references to locals stay usable because mouseDClick has not yet returned.
        QTimer::singleShot(0, this, [&] {
            gui::CalendarDialog &picker = gui::CalendarDialog::instance();
            shown = picker.isVisible();
            act(picker);
            // Rejecting a picker that the actions left open lets the double-click return.
            if (picker.isVisible())
                picker.reject();
        });
        QTest::mouseDClick(child<QLineEdit>(field), Qt::LeftButton);
        QVERIFY2(shown, "the picker did not open");
    }

    bool boxNamed(const QString &procedure) const
    {
        // Message texts carry the failing procedure's name in parentheses; matching the
        // parentheses keeps a name from matching inside a longer one, such as Form_Load inside
        // fmZelmora_Form_Load.
        for (const RecordingUi::Box &box : m_ui.boxes)
            if (box.text.contains(u"("_s + procedure + u")"_s))
                return true;
        return false;
    }

private Q_SLOTS:
    // Points the settings file into the temporary directory before any test writes settings.
    void initTestCase() { qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit()); }

    void init()
    {
        // A fresh recorder for each test, so boxes, answers and captions from earlier tests do not
        // carry over.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        // The fixed clock is what shows when the business date or a field holds no date.
        setFixedNow(QDateTime(QDate(2024, 7, 10), QTime(9, 30)));
        StartupGlobals &g = app().start;
        g.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        g.logFile = m_dir.filePath(u"ZELMORA.LOG"_s);
        g.calendar = u"YYYY/MM/DD"_s;
        g.dateSeparator = u"/"_s;
        g.amountFormat = u"#,##0"_s;
        g.userId = u"CASHIER01"_s;
        g.programDir = m_dir.path();
        g.exeName = u"zelmora"_s;
        // With a business date of 1 March 2024, load sets the shift date to it and the daily date
        // to the day before.
        app().suite.opDate = u"2024/03/01"_s;
        // No executable file exists unless a test makes one, so the file date stays empty by
        // default.
        QFile::remove(m_dir.filePath(g.exeName));
        createDatabase();
        // Sets the QN3/KP/CPrinter setting to PDF before the window is built.
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        m_window = std::make_unique<MainWindow>();
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the window goes before the globals it was built
        // with.
        m_window.reset();
        m_globals.reset();
    }

    void designBeforeLoad()
    {
        QCOMPARE(m_window->windowTitle(), u"fmZelmora"_s);
        const QTabWidget *tabs = child<QTabWidget>(u"tabPage"_s);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), u"交班表"_s);
        QCOMPARE(tabs->tabText(1), u"日報表"_s);
        QCOMPARE(tabs->tabText(2), u"月報表"_s);
        // A store's own database has no store to choose.
        QVERIFY(!tabs->cornerWidget(Qt::TopRightCorner));
        QVERIFY(!m_window->findChild<QComboBox *>(u"cboStore"_s));
        // Before load, every date field still shows its design text.
        for (const QString &field : {u"txtOPDateShift"_s, u"txtOPDate"_s, u"txtDateB"_s, u"txtDateE"_s})
            QCOMPARE(text(field), u"89/12/12"_s);
        QCOMPARE(label(u"lblMode"_s), u"作業模式"_s);
        QCOMPARE(label(u"lblStatus"_s), u"連線狀態"_s);
        QCOMPARE(child<QPushButton>(u"cmdExit"_s)->text(), u"&Z結束"_s);
        // The cashier button and its field are hidden from the start.
        QVERIFY(child<QPushButton>(u"cmdCasher"_s)->isHidden());
        QVERIFY(child<QLineEdit>(u"txtCasher"_s)->isHidden());
        QVERIFY(child<QLineEdit>(u"txtNewShiftID"_s)->isReadOnly());
        QVERIFY(child<QLineEdit>(u"txtNewShiftName"_s)->isReadOnly());
    }

    void loadFillsTheWindow()
    {
        const QString exe = m_dir.filePath(u"zelmora"_s);
        QFile file(exe);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An executable with a known modification time, which load reports as the file date.
        const QDateTime stamp(QDate(2024, 2, 3), QTime(14, 5, 6));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();

        m_window->load();

        const QString fileDate = child<QLabel>(u"lblHead0"_s)->toolTip();
        QCOMPARE(fileDate, u"檔案日期:2024/02/03 14:05:06"_s);
        QCOMPARE(
            child<QLabel>(u"lblHead1"_s)->toolTip(),
            u"V%1.%2.%3"_s.arg(ZELMORA_VERSION_MAJOR).arg(ZELMORA_VERSION_MINOR).arg(ZELMORA_VERSION_PATCH));
        QCOMPARE(label(u"lblHead2"_s), u"營業日:2024/03/01"_s);
        QCOMPARE(label(u"lblStatus"_s), u"CASHIER01"_s);
        QCOMPARE(child<QLabel>(u"lblStatus"_s)->toolTip(), databaseFile());
        QVERIFY(label(u"lblMode"_s).isEmpty());
        // The progress panel's caption repeats the file date.
        QCOMPARE(m_window->progressPanel().caption(), fileDate);
        QVERIFY(m_window->isVisible());

        // The daily date is the day before the business date, 29 February in this leap year, and
        // the monthly range spans that day's month, 1 to 29 February.
        QCOMPARE(text(u"txtOPDate"_s), u"2024/02/29"_s);
        QCOMPARE(text(u"txtOPDateShift"_s), u"2024/03/01"_s);
        QCOMPARE(text(u"txtDateB"_s), u"2024/02/01"_s);
        QCOMPARE(text(u"txtDateE"_s), u"2024/02/29"_s);
        QCOMPARE(child<QTabWidget>(u"tabPage"_s)->currentIndex(), 0);

        // Two shifts, listed by id even though they were inserted as 2 and then 1.
        QCOMPARE(shiftGrid()->rowCount(), 2);
        QCOMPARE(shiftGrid()->columnCount(), 4);
        const QStringList headers{u"班別"_s, u"班別名稱"_s, u"開始時間"_s, u"結束時間"_s};
        for (int column = 0; column < 4; ++column)
            QCOMPARE(shiftGrid()->horizontalHeaderItem(column)->text(), headers.at(column));
        QCOMPARE(shiftGrid()->item(0, 0)->text(), u"1"_s);
        QCOMPARE(shiftGrid()->item(0, 1)->text(), u"早班"_s);
        QCOMPARE(shiftGrid()->item(1, 3)->text(), u"23:59"_s);

        QCOMPARE(app().report.viewRatePercent, 80);
        QCOMPARE(app().report.ShiftReportByPOSID, u"Y"_s);
        QCOMPARE(app().report.oneDecimal, 0);
        QVERIFY(m_ui.boxes.isEmpty());

        // The load step runs once.
        child<QLineEdit>(u"txtOPDate"_s)->setText(u"2024/01/01"_s);
        m_window->load();
        QCOMPARE(text(u"txtOPDate"_s), u"2024/01/01"_s);
    }

    // The file date reads as the window's other dates do, whatever the
    // machine's locale would make of it ("3 Feb 2024" under C).
    void fileDateInTheDisplayForm_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        // CC writes the Republic of China year, 2024 - 1911 = 113, and the separator replaces "/"
        // in the output.
        QTest::newRow("western") << u"YYYY/MM/DD"_s << u"/"_s << u"檔案日期:2024/02/03 14:05:06"_s;
        QTest::newRow("Republic of China year") << u"CC/MM/DD"_s << u"/"_s << u"檔案日期:113/02/03 14:05:06"_s;
        QTest::newRow("dash separator") << u"YYYY/MM/DD"_s << u"-"_s << u"檔案日期:2024-02-03 14:05:06"_s;
    }

    void fileDateInTheDisplayForm()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, separator);
        app().start.calendar = calendar;
        app().start.dateSeparator = separator;
        QFile file(m_dir.filePath(u"zelmora"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6)), QFileDevice::FileModificationTime));
        file.close();
        m_window->load();
        QTEST(child<QLabel>(u"lblHead0"_s)->toolTip(), "expected");
        QTEST(m_window->progressPanel().caption(), "expected");
    }

    void withoutExecutableTheProgressLineStaysEmpty()
    {
        // init removed the executable, so there is no file date to show.
        m_window->load();
        QVERIFY(child<QLabel>(u"lblHead0"_s)->toolTip().isEmpty());
        QVERIFY(m_window->progressPanel().caption().isEmpty());
    }

    void businessDateThatIsNoDate()
    {
        // Month 13 is no date, so load keeps the design text, shows the clock's date as the
        // business date without its prefix, loads no shifts and reports InitForm.
        app().suite.opDate = u"2024/13/45"_s;
        m_window->load();
        for (const QString &field : {u"txtOPDateShift"_s, u"txtOPDate"_s, u"txtDateB"_s, u"txtDateE"_s})
            QCOMPARE(text(field), u"89/12/12"_s);
        QCOMPARE(label(u"lblHead2"_s), u"2024/07/10"_s);
        QCOMPARE(shiftGrid()->rowCount(), 0);
        QVERIFY(boxNamed(u"InitForm"_s));
        // The view rate was read before the date.
        QCOMPARE(app().report.viewRatePercent, 80);
    }

    void loadWithoutConnectionStopsAtTheStatusBar()
    {
        // With no shared connection, load stops after the status bar: the user is shown, while the
        // mode label and the dates stay as designed.
        app().conn.shared.reset();
        m_window->load();
        QVERIFY(boxNamed(u"Form_Load"_s));
        QCOMPARE(label(u"lblStatus"_s), u"CASHIER01"_s);
        QCOMPARE(label(u"lblMode"_s), u"作業模式"_s);
        QCOMPARE(text(u"txtOPDate"_s), u"89/12/12"_s);
    }

    void monthStepping_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("newBegin");
        QTest::addColumn<QString>("newEnd");
        // The end is the new begin plus one month, less a day: a begin of 1 April gives an end of
        // 30 April.
        QTest::newRow("right from the first")
            << u"2024/03/01"_s << true << u"2024/04/01"_s << u"2024/04/30"_s;
        QTest::newRow("left from the first")
            << u"2024/03/01"_s << false << u"2024/02/01"_s << u"2024/02/29"_s;
        // A month forward from 31 January clamps to 29 February, and the end is 29 March less a
        // day, which is 28 March.
        QTest::newRow("right from the 31st") << u"2024/01/31"_s << true << u"2024/02/29"_s << u"2024/03/28"_s;
        // A month back gives 31 December 2023, and 31 January less a day gives 30 January.
        QTest::newRow("left from the 31st") << u"2024/01/31"_s << false << u"2023/12/31"_s << u"2024/01/30"_s;
    }
    void monthStepping()
    {
        QFETCH(QString, begin);
        QFETCH(bool, forward);
        // load sets the range first, and the begin typed next replaces it.
        m_window->load();
        child<QLineEdit>(u"txtDateB"_s)->setText(begin);
        // The end field is never read: a typed end date is overwritten.
        child<QLineEdit>(u"txtDateE"_s)->setText(u"2099/09/09"_s);
        QTest::mouseClick(child<QToolButton>(forward ? u"cmdRight"_s : u"cmdLeft"_s), Qt::LeftButton);
        QTEST(text(u"txtDateB"_s), "newBegin");
        QTEST(text(u"txtDateE"_s), "newEnd");
    }

    void monthSteppingReadsTheDisplayForm()
    {
        // In CC form the fields read 113/02/01; the step reads that form and writes the result
        // back in it.
        app().start.calendar = u"CC/MM/DD"_s;
        m_window->load();
        QCOMPARE(text(u"txtDateB"_s), u"113/02/01"_s);
        QTest::mouseClick(child<QToolButton>(u"cmdRight"_s), Qt::LeftButton);
        QCOMPARE(text(u"txtDateB"_s), u"113/03/01"_s);
        QCOMPARE(text(u"txtDateE"_s), u"113/03/31"_s);
    }

    void monthSteppingFromNoDateChangesNothing_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("procedure");
        QTest::newRow("left") << false << u"fmZelmora_cmdLeft_Click"_s;
        QTest::newRow("right") << true << u"fmZelmora_cmdRight_Click"_s;
    }
    void monthSteppingFromNoDateChangesNothing()
    {
        QFETCH(bool, forward);
        QFETCH(QString, procedure);
        m_window->load();
        // A begin that is no date leaves both fields as they were and reports the click procedure.
        child<QLineEdit>(u"txtDateB"_s)->setText(u"no date"_s);
        QTest::mouseClick(child<QToolButton>(forward ? u"cmdRight"_s : u"cmdLeft"_s), Qt::LeftButton);
        QCOMPARE(text(u"txtDateB"_s), u"no date"_s);
        QCOMPARE(text(u"txtDateE"_s), u"2024/02/29"_s);
        QVERIFY(boxNamed(procedure));
    }

    void shiftClick()
    {
        m_window->load();
        QVERIFY(text(u"txtNewShiftID"_s).isEmpty());
        QVERIFY(text(u"txtNewShiftName"_s).isEmpty());

        QHeaderView *header = shiftGrid()->horizontalHeader();
        // A header click lands on no row, so no shift is chosen.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, 5));
        QVERIFY(text(u"txtNewShiftID"_s).isEmpty());
        QVERIFY(text(u"txtNewShiftName"_s).isEmpty());

        // A row click copies the shift id and name from columns 0 and 1 into the read-only fields.
        clickShiftRow(1);
        QCOMPARE(text(u"txtNewShiftID"_s), u"1"_s);
        QCOMPARE(text(u"txtNewShiftName"_s), u"早班"_s);

        clickShiftRow(2);
        QCOMPARE(text(u"txtNewShiftID"_s), u"2"_s);
        QCOMPARE(text(u"txtNewShiftName"_s), u"晚班"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // The marked row and the chosen shift are one thing: nothing marked
    // before a choice, the arrow keys choose as the mouse does, and Tab
    // leaves the grid.
    void shiftGridMarksTheChosenShift()
    {
        m_window->load();
        // Key events and focus changes need an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const auto marked = [this] {
            QList<int> rows;
            // selectedRows lists the fully marked rows, and 1 is added to each to compare with
            // 1-based row numbers.
            for (const QModelIndex &index : shiftGrid()->selectionModel()->selectedRows())
                rows.append(index.row() + 1);
            return rows;
        };
        QCOMPARE(marked(), QList<int>());
        // load leaves no row current, so currentRow is -1.
        QCOMPARE(shiftGrid()->currentRow(), -1);

        // Taking focus by Tab marks nothing, so entering the grid does not choose a shift.
        shiftGrid()->setFocus(Qt::TabFocusReason);
        QVERIFY(shiftGrid()->hasFocus());
        QCOMPARE(marked(), QList<int>());
        QVERIFY(text(u"txtNewShiftID"_s).isEmpty());

        // The first Down key from no current row chooses row 1.
        QTest::keyClick(shiftGrid(), Qt::Key_Down);
        QCOMPARE(marked(), QList<int>{1});
        QCOMPARE(text(u"txtNewShiftID"_s), u"1"_s);
        QCOMPARE(text(u"txtNewShiftName"_s), u"早班"_s);
        QTest::keyClick(shiftGrid(), Qt::Key_Down);
        QCOMPARE(marked(), QList<int>{2});
        QCOMPARE(text(u"txtNewShiftID"_s), u"2"_s);
        QCOMPARE(text(u"txtNewShiftName"_s), u"晚班"_s);
        QTest::keyClick(shiftGrid(), Qt::Key_Up);
        QCOMPARE(marked(), QList<int>{1});
        QCOMPARE(text(u"txtNewShiftID"_s), u"1"_s);

        clickShiftRow(2);
        QCOMPARE(marked(), QList<int>{2});
        QCOMPARE(text(u"txtNewShiftID"_s), u"2"_s);
        const QRect second = shiftGrid()->visualRect(shiftGrid()->model()->index(1, 1));
        // A Ctrl-click on the marked row keeps it marked and chosen rather than toggling it off.
        QTest::mouseClick(shiftGrid()->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
        QCOMPARE(marked(), QList<int>{2});
        QCOMPARE(text(u"txtNewShiftID"_s), u"2"_s);

        // Tab moves focus on without changing the mark or the choice.
        QTest::keyClick(shiftGrid(), Qt::Key_Tab);
        QVERIFY(!shiftGrid()->hasFocus());
        QCOMPARE(marked(), QList<int>{2});
        QCOMPARE(text(u"txtNewShiftID"_s), u"2"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void shiftClickWithoutRowsDoesNothing()
    {
        // All shifts are deleted before load, so the grid is empty when chooseShiftRow is called
        // directly.
        app().conn.shared->executeUpdate(u"DELETE FROM SHIFT"_s);
        m_window->load();
        QCOMPARE(shiftGrid()->rowCount(), 0);
        m_window->chooseShiftRow();
        QVERIFY(text(u"txtNewShiftID"_s).isEmpty());
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void exitAnsweredNo()
    {
        m_window->load();
        m_window->progressPanel().setCaption(u"資料統計完成"_s);
        // The recorder answers the next box with No.
        m_ui.answers = {MsgResult::No};
        QTest::mouseClick(child<QPushButton>(u"cmdExit"_s), Qt::LeftButton);
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().text, u"確定要離開嗎?"_s);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Information);
        QCOMPARE(m_ui.boxes.first().buttons, MsgButtons::YesNo);
        // Even a refused exit clears the progress caption.
        QVERIFY(m_window->progressPanel().caption().isEmpty());
        QVERIFY(m_window->isVisible());
    }

    void exitAnsweredYesClosesTheWindows()
    {
        m_window->load();
        m_ui.answers = {MsgResult::Yes};
        QTest::mouseClick(child<QPushButton>(u"cmdExit"_s), Qt::LeftButton);
        // Answering Yes hides the window.
        QVERIFY(!m_window->isVisible());
    }

    void dailyReportButtonShowsThePreview()
    {
        m_window->load();
        child<QLineEdit>(u"txtOPDate"_s)->setText(u"2024/03/01"_s); // the business date: a report of zeros
        bool shownModal = false;
        QString title;
        // Runs inside the preview's modal loop; the first row of its text mirror is the report
        // title, with its letters spaced out.
        QTimer::singleShot(0, this, [&] {
            gui::PreviewWindow &preview = gui::PreviewWindow::shared();
            shownModal = preview.isVisible() && preview.isModal();
            if (preview.target().mirror.rowCount() > 0)
                title = preview.target().mirror.row(0).join(QString());
            // Closing the preview ends the modal loop so the click returns.
            preview.closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(u"cmdPrintS"_s), Qt::LeftButton);
        QVERIFY(shownModal);
        QCOMPARE(title.trimmed(), u"營 業 日 報 表"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void dailyReportButtonWithoutDateShowsNoPreview()
    {
        m_window->load();
        child<QLineEdit>(u"txtOPDate"_s)->setText(u"no date"_s);
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            shown = gui::PreviewWindow::shared().isVisible();
            if (shown)
                gui::PreviewWindow::shared().closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(u"cmdPrintS"_s), Qt::LeftButton);
        // Lets the queued timer run even though no modal loop ran during the click, so it finds
        // the preview hidden.
        QTest::qWait(0);
        QVERIFY(!shown);
        QVERIFY(boxNamed(u"fmZelmora_cmdPrintS_Click"_s));
    }

    void shiftReportButtonUsesAPreviewOfItsOwn()
    {
        // One check on shift 1 for the business date, so the shift report has a page to show.
        app().conn.shared->executeUpdate(
            u"INSERT INTO OCHECK (CheckNo, OPDate, CheckDate, BillTime, ShiftID, CustTotal, OrderAmt, "
            u"CheckAmt, CashAmt) "
            u"VALUES ('A0001', '2024/03/01 00:00:00', '2024/03/01 12:00:00', '2024/03/01 12:30:00', '1', 2, 500, 500, 500)"_s);
        m_window->load();
        clickShiftRow(1);
        gui::PreviewWindow *shared = &gui::PreviewWindow::shared();
        QPointer<gui::PreviewWindow> runPreview;
        bool buttonDisabled = false;
        bool runIsShared = true;
        int pages = 0;
        QTimer::singleShot(0, this, [&] {
            // The run's preview is the active modal widget, and the QPointer turns null once that
            // preview is deleted.
            runPreview = qobject_cast<gui::PreviewWindow *>(QApplication::activeModalWidget());
            // Read mid-run: the button is disabled while its report is open.
            buttonDisabled = !child<QPushButton>(u"cmdPrintShiftRpt"_s)->isEnabled();
            if (runPreview) {
                runIsShared = runPreview->isShared();
                pages = runPreview->target().page.pageCount();
                runPreview->closeWindow();
            }
        });
        QTest::mouseClick(child<QPushButton>(u"cmdPrintShiftRpt"_s), Qt::LeftButton);
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(buttonDisabled);
        QVERIFY(child<QPushButton>(u"cmdPrintShiftRpt"_s)->isEnabled());
        QVERIFY(!runIsShared);
        QVERIFY(pages >= 1);
        QVERIFY(runPreview.isNull()); // gone with its run
        // The shared preview is the same object as before and stays hidden, because the shift
        // report shows its run in its own preview.
        QCOMPARE(&gui::PreviewWindow::shared(), shared);
        QVERIFY(!shared->isVisible());
    }

    void shiftReportButtonWithoutShift()
    {
        m_window->load();
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            // Closes any modal window that did open, so that case is detected without the test
            // hanging.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown = true;
                modal->close();
            }
        });
        QTest::mouseClick(child<QPushButton>(u"cmdPrintShiftRpt"_s), Qt::LeftButton);
        QTest::qWait(0);
        QVERIFY(!shown);
        // Without a chosen shift, the report only asks for one on the progress line.
        QCOMPARE(m_ui.progress.caption(), u"請選擇班別"_s);
        QVERIFY(child<QPushButton>(u"cmdPrintShiftRpt"_s)->isEnabled());
        QVERIFY(m_window->findChildren<gui::PreviewWindow *>().isEmpty());
    }

    void shiftReportButtonWithoutDate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("empty") << QString();
        // 30 February is no day, so this shift date is rejected just like an empty one.
        QTest::newRow("no such day") << u"2024/02/30"_s;
    }

    void shiftReportButtonWithoutDate()
    {
        QFETCH(QString, field);
        m_window->load();
        clickShiftRow(1);
        child<QLineEdit>(u"txtOPDateShift"_s)->setText(field);
        QTest::mouseClick(child<QPushButton>(u"cmdPrintShiftRpt"_s), Qt::LeftButton);
        QCOMPARE(m_ui.progress.caption(), u"請選擇營業日期"_s);
        // No busy state was recorded, so the report never started.
        QVERIFY(m_ui.busyStates.isEmpty());
        QVERIFY(m_window->findChildren<gui::PreviewWindow *>().isEmpty());
    }

    // Every report button is disabled while any report runs, and enabled again after.
    void reportButtonsDisabledWhileAReportRuns_data()
    {
        QTest::addColumn<QString>("button");
        for (const QString &button : kReportButtons)
            QTest::newRow(qPrintable(button)) << button;
    }

    void reportButtonsDisabledWhileAReportRuns()
    {
        QFETCH(QString, button);
        m_window->load();
        clickShiftRow(1);
        // Swapped in through setUi so its hook runs when the report turns busy; m_ui is put back
        // right after the click.
        BusyWatch watch;
        bool ran = false;
        QStringList enabledWhileRunning;
        // Collects any report button that is still enabled at the moment busy turns on.
        watch.whenBusy = [&] {
            ran = true;
            for (const QString &name : kReportButtons)
                if (child<QPushButton>(name)->isEnabled())
                    enabledWhileRunning.append(name);
        };
        setUi(&watch);
        // Closes a modal preview so the click returns; reports that show their preview non-modally
        // leave it open.
        QTimer::singleShot(0, this, [] {
            if (auto *preview = qobject_cast<gui::PreviewWindow *>(QApplication::activeModalWidget()))
                preview->closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        setUi(&m_ui);
        // Hides the shared preview that a non-modal report may have left open.
        gui::PreviewWindow::shared().hide();

        QVERIFY(ran);
        QCOMPARE(enabledWhileRunning, QStringList());
        for (const QString &name : kReportButtons)
            QVERIFY2(child<QPushButton>(name)->isEnabled(), qPrintable(name));
        QVERIFY(watch.boxes.isEmpty());
        // Busy was turned on once and off once.
        QCOMPARE(watch.busyStates, QList<bool>({true, false}));
    }

    // A range field the calendar cannot read is a type mismatch, logged under the button's name.
    void monthlyReportButtonWithoutDate_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("logged");
        QTest::newRow("F") << u"cmdPrintF"_s << u"fmZelmora_cmdPrintF_Click"_s;
        QTest::newRow("H") << u"cmdPrintH"_s << u"fmZelmora_cmdPrintH_Click"_s;
        QTest::newRow("P") << u"cmdPrintTM88J"_s << u"fmZelmora_cmdPrintTM88J_Click"_s;
    }

    void monthlyReportButtonWithoutDate()
    {
        QFETCH(QString, button);
        QFETCH(QString, logged);
        m_window->load();
        // 30 February cannot be read as a date, which is logged as a warning under the button's
        // click procedure.
        child<QLineEdit>(u"txtDateB"_s)->setText(u"2024/02/30"_s);
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            shown = gui::PreviewWindow::shared().isVisible();
            if (shown)
                gui::PreviewWindow::shared().closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QTest::qWait(0);
        QVERIFY(!shown);
        QVERIFY(!gui::PreviewWindow::shared().isVisible());
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(boxNamed(logged));
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY(!m_ui.busyStates.contains(true)); // the report never started
    }

    // The message says what is wrong: the end lies before the begin.
    void monthlyReportButtonWithBackwardsRange_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("F") << u"cmdPrintF"_s;
        QTest::newRow("H") << u"cmdPrintH"_s;
    }

    void monthlyReportButtonWithBackwardsRange()
    {
        QFETCH(QString, button);
        m_window->load();
        // A begin after the end: only the progress line complains, and no box is shown.
        child<QLineEdit>(u"txtDateB"_s)->setText(u"2024/02/10"_s);
        child<QLineEdit>(u"txtDateE"_s)->setText(u"2024/02/01"_s);
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QVERIFY(!gui::PreviewWindow::shared().isVisible());
        QCOMPARE(m_ui.progress.caption(), u"結束日期比開始日期小, 請檢查"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // The progress line keeps no message that no longer holds: the counting
    // of a report that is done, nor another tab's complaint.
    void progressLineClearedOfWhatNoLongerHolds_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("F") << u"cmdPrintF"_s << u"資料統計完成"_s;
        QTest::newRow("H") << u"cmdPrintH"_s << QString();
    }

    void progressLineClearedOfWhatNoLongerHolds()
    {
        QFETCH(QString, button);
        QFETCH(QString, afterwards);
        m_window->load();
        QTabWidget *tabs = child<QTabWidget>(u"tabPage"_s);
        // With no shift chosen, the shift report leaves its complaint on the progress line.
        QTest::mouseClick(child<QPushButton>(u"cmdPrintShiftRpt"_s), Qt::LeftButton);
        QCOMPARE(m_ui.progress.caption(), u"請選擇班別"_s);
        // Switching to the monthly tab clears the other tab's complaint.
        tabs->setCurrentIndex(2);
        QCOMPARE(m_ui.progress.caption(), QString());

        QString whileShown;
        QTimer::singleShot(0, this, [&] {
            // Read while the preview is open, after the counting has finished.
            whileShown = m_ui.progress.caption();
            gui::PreviewWindow::shared().closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        // F leaves its done message and H leaves the line empty, yet both showed the counting
        // message along the way.
        QCOMPARE(whileShown, afterwards);
        QCOMPARE(m_ui.progress.caption(), afterwards);
        QVERIFY(m_ui.progress.captions.contains(u"資料統計中, 請稍候.."_s));
    }

    void monthlyReportButtonsShowTheSharedPreviewModally_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("F") << u"cmdPrintF"_s << u"TM88月報表 (F)"_s;
        QTest::newRow("H") << u"cmdPrintH"_s << u"TM88月報表 (H)"_s;
    }
    void monthlyReportButtonsShowTheSharedPreviewModally()
    {
        QFETCH(QString, button);
        m_window->load(); // range 2024/02/01 to 2024/02/29
        bool shownModal = false;
        QString firstRow;
        // Stays -1 until a table is found in the preview's model.
        qsizetype dayRows = -1;
        QTimer::singleShot(0, this, [&] {
            gui::PreviewWindow &preview = gui::PreviewWindow::shared();
            shownModal = preview.isVisible() && QApplication::activeModalWidget() == &preview;
            if (preview.target().mirror.rowCount() > 0)
                firstRow = preview.target().mirror.row(0).join(QString());
            // The loop keeps the row count of the last table element it finds.
            for (const output::Element &element : preview.target().model.elements) {
                if (const auto *table = std::get_if<output::Table>(&element))
                    dayRows = table->rows.size();
            }
            preview.closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QVERIFY(shownModal);
        QTEST(firstRow, "title");
        // A row for each of the range's 29 days.
        QCOMPARE(dayRows, 29);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // The daily tab's hourly report reads its date, the monthly tab's buttons the range.
    void salesAnalysisButtonsShowTheSharedPreview_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        // The daily tab's hourly report reads txtOPDate, which is set to 2024/02/10 below; titles
        // stamp dates as yyyyMMdd.
        QTest::newRow("hourly of the daily date") << u"cmdPrintHourlyS"_s << u"時段銷售表20240210"_s;
        QTest::newRow("hourly of the range") << u"cmdPrintHourly"_s << u"時段銷售表20240201-20240229"_s;
        QTest::newRow("comparison of the range") << u"cmdPrintCompare"_s << u"期間比較20240201-20240229"_s;
    }
    void salesAnalysisButtonsShowTheSharedPreview()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        // One check on 10 February, which falls within both the daily date and the range.
        app().conn.shared->executeUpdate(
            u"INSERT INTO OCHECK (CheckNo, OPDate, BillTime, CustTotal, CheckAmt) "
            u"VALUES ('C1', '2024/02/10 00:00:00', '2024/02/10 12:30:00', 2, 500)"_s);
        m_window->load(); // range 2024/02/01 to 2024/02/29
        child<QLineEdit>(u"txtOPDate"_s)->setText(u"2024/02/10"_s);
        bool shownModal = false;
        QString shownTitle;
        QTimer::singleShot(0, this, [&] {
            gui::PreviewWindow &preview = gui::PreviewWindow::shared();
            shownModal = preview.isVisible() && QApplication::activeModalWidget() == &preview;
            shownTitle = preview.target().title;
            preview.closeWindow();
        });
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QVERIFY(shownModal);
        QCOMPARE(shownTitle, title);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void cashierReportButtonLeavesTheWindowUsable()
    {
        m_window->load();
        child<QLineEdit>(u"txtDateB"_s)->setText(u"2024/05/01"_s);
        child<QLineEdit>(u"txtDateE"_s)->setText(u"2024/05/03"_s);
        QTest::mouseClick(child<QPushButton>(u"cmdPrintTM88J"_s), Qt::LeftButton);
        gui::PreviewWindow &preview = gui::PreviewWindow::shared();
        // The cashier report shows the shared preview without blocking: the click returns with the
        // preview open and no modal widget active.
        QVERIFY(preview.isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // 1 to 3 May is titled by its month alone, while the next range, which spans two months,
        // is titled by both dates.
        QCOMPARE(preview.title, u"TM88收銀月報表(P)5月份"_s);

        // Pressed again, the report is rebuilt in the window already open.
        child<QLineEdit>(u"txtDateB"_s)->setText(u"2024/04/02"_s);
        QTest::mouseClick(child<QPushButton>(u"cmdPrintTM88J"_s), Qt::LeftButton);
        QCOMPARE(&gui::PreviewWindow::shared(), &preview);
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.title, u"TM88收銀月報表(P)2024/04/02 至 2024/05/03"_s);

        // A modal report while it is open shows the same window modally.
        bool shownModal = false;
        QTimer::singleShot(0, this, [&] {
            shownModal = QApplication::activeModalWidget() == &preview;
            preview.closeWindow();
        });
        // A modal report shows the already open shared window modally, and closing it hides the
        // window.
        QTest::mouseClick(child<QPushButton>(u"cmdPrintF"_s), Qt::LeftButton);
        QVERIFY(shownModal);
        QVERIFY(!preview.isVisible());
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void doubleClickPicksADate()
    {
        m_window->load();
        QString openedAt;
        doubleClickWhilePicking(u"txtOPDate"_s, [&](gui::CalendarDialog &picker) {
            // txtOPDate holds 2024/02/29 after load, so the picker opens on February.
            openedAt = picker.shownMonthText();
            // 2024/02/05 is the Monday of the second week row.
            QTableWidget *grid = picker.findChild<QTableWidget *>(u"fgCal"_s);
            const QRect rect = grid->visualRect(grid->model()->index(1, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        });
        QCOMPARE(openedAt, u"2024/02"_s);
        QCOMPARE(text(u"txtOPDate"_s), u"2024/02/05"_s);
    }

    void doubleClickInDisplayForm()
    {
        app().start.calendar = u"CC/MM/DD"_s;
        m_window->load();
        // txtOPDateShift holds 113/03/01, which is read in CC form, so the picker opens on March
        // 2024.
        doubleClickWhilePicking(u"txtOPDateShift"_s, [](gui::CalendarDialog &picker) {
            QTableWidget *grid = picker.findChild<QTableWidget *>(u"fgCal"_s);
            const QRect rect = grid->visualRect(grid->model()->index(2, 3)); // Wednesday 2024/03/13
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        });
        // The picked date is written back in CC form, so 13 March 2024 becomes 113/03/13.
        QCOMPARE(text(u"txtOPDateShift"_s), u"113/03/13"_s);
    }

    void leavingThePickerKeepsTheField_data()
    {
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<QString>("openedAt");
        QTest::newRow("a date") << u"2024/02/01"_s << u"2024/02"_s;
        // Text that is no date opens the month of the fixed clock, July 2024.
        QTest::newRow("no date opens today's month") << u"abc"_s << u"2024/07"_s;
    }
    void leavingThePickerKeepsTheField()
    {
        QFETCH(QString, fieldText);
        m_window->load();
        child<QLineEdit>(u"txtDateB"_s)->setText(fieldText);
        QString shownMonth;
        doubleClickWhilePicking(u"txtDateB"_s, [&](gui::CalendarDialog &picker) {
            shownMonth = picker.shownMonthText();
            // Leaving with cmdExit picks nothing, so the field keeps its text, even text that is
            // no date.
            QTest::mouseClick(picker.findChild<QPushButton *>(u"cmdExit"_s), Qt::LeftButton);
        });
        QTEST(shownMonth, "openedAt");
        QCOMPARE(text(u"txtDateB"_s), fieldText);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
