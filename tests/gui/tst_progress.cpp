/*
 * Tests the progress-line message path and the timed message window. Each test slot gets a fresh
 * RecordingUi, installed through a GlobalsGuard in init and released in cleanup, with the error
 * file placed in a temporary directory. The progress tests call output::showProgressMessage on a
 * progress line and then read the beeps, event runs, sleeps and boxes the recorder logged. The
 * timer tests tick gui::MessageWindowTimer by hand. The dialog tests queue their checks with
 * whenModalShown, because showing the window does not return until it closes.
 */
#include "gui/MessageWindowTimer.h"
#include "output/ProgressMessages.h"
#include "gui/MessageDialog.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "base/UiServices.h"
#include "gui/WidgetUiServices.h"
#include "support/GlobalsGuard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// A progress line whose flood bar fails once it has been filled.
class FailingLine : public PlainProgressLine
{
public:
    void setFlood(int percent) override
    {
        // Only the emptying call throws, so the fill to 100 still reaches the base class and the
        // test can see the bar left full.
        if (percent == 0)
            throw Error(u"面板已關閉"_s);
        PlainProgressLine::setFlood(percent);
    }
};

// Runs work on the modal window once its event loop runs.
void whenModalShown(std::function<void(gui::MessageDialog &)> work)
{
    // A zero-delay single shot runs only once an event loop spins, which here is the modal
    // window's own loop, so the active modal widget is that window by then; work is captured by
    // value because the lambda outlives this call.
    QTimer::singleShot(0, [work] {
        auto *window = qobject_cast<gui::MessageDialog *>(QApplication::activeModalWidget());
        // Inside the lambda a failed QVERIFY2 only returns from the lambda; the failure is
        // recorded, but the caller's blocking call still has to end some other way.
        QVERIFY2(window, "no message window is shown");
        work(*window);
    });
}

} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    QTemporaryDir m_dir;
    // Optional, so each slot can emplace a new guard around the fresh recorder and cleanup can
    // drop it before the next slot.
    std::optional<support::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init()
    {
        // Reset so beep, sleep and event counts start at zero for every data row.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
    }

    void cleanup() { m_globals.reset(); }

    void dispElaMsgFlashesAndBeeps_data()
    {
        QTest::addColumn<std::optional<int>>("beeps");
        QTest::addColumn<int>("expectedBeeps");
        // No beep count given means the default, which is expected to beep twice.
        QTest::newRow("default two beeps") << std::optional<int>() << 2;
        QTest::newRow("silent") << std::optional<int>(0) << 0;
        QTest::newRow("five beeps") << std::optional<int>(5) << 5;
    }

    void dispElaMsgFlashesAndBeeps()
    {
        QFETCH(std::optional<int>, beeps);
        QFETCH(int, expectedBeeps);
        PlainProgressLine line;
        if (beeps)
            output::showProgressMessage(m_ui, line, u"沒有當班交易資料"_s, *beeps);
        else
            output::showProgressMessage(m_ui, line, u"沒有當班交易資料"_s);

        QCOMPARE(line.caption(), u"沒有當班交易資料"_s);
        // The bar is expected to be filled to 100 and then emptied to 0, in that order.
        QCOMPARE(line.floods, (QList<int>{100, 0}));
        QCOMPARE(m_ui.beeps, expectedBeeps);
        QCOMPARE(m_ui.eventRuns, 1);
        // Whatever the beep count, one event pass and 200 ms of sleep are expected in total.
        QCOMPARE(m_ui.sleptMs, 200);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void secondCallReplacesCaption()
    {
        // The second call on the same line must overwrite the first caption, and a zero beep count
        // still leaves the bar emptied.
        output::showProgressMessage(m_ui, m_ui.progressLine(), u"查詢中"_s, 0);
        output::showProgressMessage(m_ui, m_ui.progressLine(), u"帳單印表機未安裝:TM88"_s, 0);
        QCOMPARE(m_ui.progress.caption(), u"帳單印表機未安裝:TM88"_s);
        QCOMPARE(m_ui.progress.flood(), 0);
    }

    void failingPanelIsTheCallersFailureAndLeavesBarFull()
    {
        FailingLine line;
        // The FailingLine error must reach the caller rather than be turned into a message box.
        try {
            output::showProgressMessage(m_ui, line, u"處理中"_s, 1);
            QFAIL("the panel's failure was swallowed");
        } catch (const Error &e) {
            QVERIFY(e.text().contains(u"面板已關閉"_s));
        }
        QCOMPARE(line.caption(), u"處理中"_s);
        QCOMPARE(line.flood(), 100);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void timerBeepsEachSecondThenCloses_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expectedBeeps");
        // One beep per second except the last, which closes instead: 3 seconds gives 2 beeps and
        // 20 gives 19.
        QTest::newRow("1 second: closed at the first tick") << 1 << 0;
        QTest::newRow("3 seconds, the default") << 3 << 2;
        QTest::newRow("20 seconds, as the shift summary") << 20 << 19;
    }

    void timerBeepsEachSecondThenCloses()
    {
        QFETCH(int, seconds);
        QFETCH(int, expectedBeeps);
        gui::MessageWindowTimer timer;
        timer.start(seconds);
        int ticks = 0;
        // tick() returns true while the window should stay open, and each such tick beeps once, so
        // the beep count tracks the tick count.
        while (timer.tick()) {
            ++ticks;
            QCOMPARE(m_ui.beeps, ticks);
            // Stops an endless loop if tick() never returns false.
            QVERIFY2(ticks < 100, "the timer never closes");
        }
        QCOMPARE(timer.elapsed(), seconds);
        QCOMPARE(m_ui.beeps, expectedBeeps);
        QVERIFY(!timer.isRunning());
        // A tick after closing must report closed again and add no beep.
        QVERIFY(!timer.tick());
        QCOMPARE(m_ui.beeps, expectedBeeps);
    }

    void timerDefaultsToThreeSeconds()
    {
        gui::MessageWindowTimer timer;
        // With no argument the timer runs 3 seconds: two ticks keep it open and the third closes
        // it.
        timer.start();
        QCOMPARE(timer.secondsToStay(), 3);
        QVERIFY(timer.tick());
        QVERIFY(timer.tick());
        QVERIFY(!timer.tick());
    }

    void messageWindowLayout()
    {
        app().start.customerName = u"中山店"_s;
        gui::MessageDialog window;
        QCOMPARE(window.findChild<QLabel *>(u"lblCustName"_s)->text(), u"中山店"_s);
        QCOMPARE(window.findChild<QLabel *>(u"lblMsg"_s)->text(), u"Zelmora 銷售報表"_s);
        auto *text = window.findChild<QPlainTextEdit *>(u"txtMsg"_s);
        QVERIFY(text->isReadOnly());
        QVERIFY(text->toPlainText().isEmpty());
        QVERIFY(window.findChild<QLabel *>(u"imgLogo"_s)->pixmap().isNull());
        // The size is given in twips and converted at 1440 per inch with the logical DPI; at 96
        // DPI, 7065 × 96 / 1440 = 471 and 4320 × 96 / 1440 = 288.
        QCOMPARE(window.size(), QSize(qRound(7065 * window.logicalDpiX() / 1440.0),
                                      qRound(4320 * window.logicalDpiY() / 1440.0)));
        auto *lblMsg = window.findChild<QLabel *>(u"lblMsg"_s);
        QVERIFY(window.rect().contains(lblMsg->geometry()));
    }

    void showMsgDrivenByTicks_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expectedBeeps");
        QTest::newRow("1 second") << 1 << 0;
        QTest::newRow("3 seconds") << 3 << 2;
        QTest::newRow("20 seconds") << 20 << 19;
    }

    // The modal window is ticked by hand; it must close itself at the last tick.
    void showMsgDrivenByTicks()
    {
        QFETCH(int, seconds);
        QFETCH(int, expectedBeeps);
        QPointer<gui::MessageDialog> window = new gui::MessageDialog;
        QString shownText;
        int ticksWhileOpen = 0;
        whenModalShown([&](gui::MessageDialog &w) {
            shownText = w.findChild<QPlainTextEdit *>(u"txtMsg"_s)->toPlainText();
            // Stops as soon as a tick hides the window; with 3 seconds the first two ticks leave
            // it open and the third closes it, so ticksWhileOpen ends at seconds − 1.
            for (int i = 0; i < seconds && w.isVisible(); ++i) {
                w.onTimer();
                if (w.isVisible())
                    ++ticksWhileOpen;
            }
            if (w.isVisible())
                w.done(QDialog::Rejected); // so that a failing case cannot hang
        });
        // Returns only after the window closes, so the checks below see the state after the queued
        // ticks.
        window->showMessage(u"請先結帳"_s, seconds);
        QCOMPARE(shownText, u"請先結帳"_s);
        QCOMPARE(ticksWhileOpen, seconds - 1);
        QCOMPARE(m_ui.beeps, expectedBeeps);
        QVERIFY(!window->isVisible());
        delete window;
    }

    void userClosesEarly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("key on the window") << u"key"_s;
        QTest::newRow("key on the text") << u"textKey"_s;
        QTest::newRow("click on the frame") << u"frame"_s;
        QTest::newRow("click on the text") << u"text"_s;
    }

    void userClosesEarly()
    {
        QFETCH(QString, how);
        bool closedByUser = false;
        whenModalShown([&](gui::MessageDialog &w) {
            auto *text = w.findChild<QPlainTextEdit *>(u"txtMsg"_s);
            if (how == u"key")
                QTest::keyClick(&w, Qt::Key_A);
            else if (how == u"textKey")
                QTest::keyClick(text, Qt::Key_Space);
            else if (how == u"frame")
                QTest::mouseClick(w.findChild<QWidget *>(u"Frame1"_s), Qt::LeftButton, {}, QPoint(5, 5));
            else
                QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            // Read straight after the synthetic key or click and before the fallback reject, so
            // only the user action counts.
            closedByUser = !w.isVisible();
            if (w.isVisible())
                w.done(QDialog::Rejected);
        });
        // With 20 seconds and no ticks, any of the four actions must close the window without a
        // single beep.
        gui::showMessage(u"換班完成"_s, 20);
        QVERIFY(closedByUser);
        QCOMPARE(m_ui.beeps, 0);
    }

    void installedAsMessageWindow()
    {
        WidgetUiServices services;
        // After installing, the services' showMessageWindow is expected to open a MessageDialog
        // that a single tick closes when the time is 1 second.
        gui::installMessageWindow(services);
        QString shownText;
        whenModalShown([&](gui::MessageDialog &w) {
            shownText = w.findChild<QPlainTextEdit *>(u"txtMsg"_s)->toPlainText();
            w.onTimer();
        });
        services.showMessageWindow(u"交班資料已儲存"_s, 1);
        QCOMPARE(shownText, u"交班資料已儲存"_s);
        // No modal window may remain once the call returns.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// QTEST_MAIN provides main with a QApplication; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
