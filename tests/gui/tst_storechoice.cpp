/*
 * Tests choosing a store when the window program runs on a chain's central database. The
 * StoreSelection tests build selections from hand-made StoreRecord lists and need no server. The
 * other tests need a PostgreSQL server named by ZELMORA_TEST_PG and skip without it. For those,
 * initTestCase writes two demo stores, rebuilds the central database with the batch program, syncs
 * A fully and syncs B-2 only through kBehindThrough. Each such test calls startOn to get a fresh
 * recorder, a fixed clock, start-up globals and the shared connection, then openWindow to build
 * the MainWindow. pressForPreview captures what a report button's modal preview shows, and cleanup
 * destroys the window before the guard.
 */
#include "gui/MainWindow.h"
#include "gui/PreviewWindow.h"
#include "gui/StoreSelection.h"

#include "base/AppState.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "db/Connection.h"
#include "output/ReportExport.h"
#include "output/Renderers.h"
#include "startup/ConnectionSetup.h"

#include "support/ChainFixture.h"
#include "support/GlobalsGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;
using gui::StoreSelection;


namespace {

// Skip message for every test that needs the central server.
const char *const kNoServer = "no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG)";

// B-2 has synced up to here only.
const QDate kBehindThrough(2024, 5, 27);

// Order matters: initTestCase syncs index 0 in full and index 1 only through kBehindThrough, and
// the tests pick stores by these indices.
const QList<support::DemoStore> kStores = {
    {u"A"_s, 11, 12, 25, u"YYYY/MM/DD"_s, u"#,##0"_s, u"100"_s},
    {u"B-2"_s, 12, 10, 35, u"CC/MM/DD"_s, u"General Number"_s, u"80"_s},
};

// Only id and syncedThrough are set; every other field keeps its default.
chain::StoreRecord storeRecord(const QString &id, const QDate &syncedThrough)
{
    chain::StoreRecord store;
    store.id = id;
    store.syncedThrough = syncedThrough;
    return store;
}

// The report the shared preview showed, as text and CSV.
struct Shown
{
    // Stays false when pressing the button opened no preview, for example when the input was
    // refused.
    bool shown = false;
    QString title;
    QString text;
    QByteArray csv;
};

} // namespace

class TestStoreChoice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Empty when the variable is unset, which is how the database tests decide to skip.
    const QString m_central = qEnvironmentVariable("ZELMORA_TEST_PG");
    // Declared after m_dir and m_central because members are initialized in declaration order, and
    // the fixture needs both.
    support::ChainFixture m_chain{m_dir.path(), m_central};
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;
    // Held by pointer so cleanup can destroy the window before the globals guard it was built
    // under.
    std::unique_ptr<gui::MainWindow> m_window;

    QByteArray read(const QString &name) const
    {
        QFile file(m_chain.path(name));
        // A missing file reads as empty, so a comparison fails instead of the test crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The window program's state after its start-up on a database.
    void startOn(const QString &connectionString)
    {
        // The old window goes first, before the recorder and guard it was created under are
        // replaced.
        m_window.reset();
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        // Fixed at 09:30 on the day after the fixture's business date, so anything that depends on
        // the date is the same on every run.
        setFixedNow(QDateTime(support::ChainFixture::businessDate().addDays(1), QTime(9, 30)));
        StartupGlobals &g = app().start;
        g.errorFile = m_chain.path(u"ZELMORA.ERR"_s);
        g.logFile = m_chain.path(u"ZELMORA.LOG"_s);
        g.calendar = u"YYYY/MM/DD"_s;
        g.dateSeparator = u"/"_s;
        g.amountFormat = u"#,##0"_s;
        g.programDir = m_dir.path();
        g.exeName = u"zelmora"_s;
        app().suite.opDate = u"2024/05/31"_s;
        // Must succeed, because openWindow and the read-only check both use the shared connection.
        QVERIFY(startup::connectShared(connectionString, m_dir.path()));
    }

    void openWindow()
    {
        const StoreSelection stores = StoreSelection::open(startup::sharedConnection());
        m_window = std::make_unique<gui::MainWindow>(stores);
        m_window->load();
    }

    template <typename T> T *child(const QString &name) const
    {
        // QVERIFY cannot be used in a function that returns a pointer, so a missing widget ends
        // the whole run with qFatal instead.
        T *found = m_window->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }

    void chooseInWindow(const QString &entry)
    {
        auto *choice = child<QComboBox>(u"cboStore"_s);
        const int index = choice->findText(entry);
        QVERIFY(index >= 0);
        choice->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for user interaction, so it
        // is emitted by hand to act as the user.
        Q_EMIT choice->activated(index);
    }

    // Presses a report button and takes what its modal preview shows, if any.
    Shown pressForPreview(const QString &button)
    {
        Shown result;
        // The click blocks inside the preview's modal loop, so a 20 ms poll running in that loop
        // collects the preview and closes it; if no preview appears, the click returns and result
        // stays unshown.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *preview = qobject_cast<gui::PreviewWindow *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            result.shown = true;
            result.title = preview->target().title;
            result.text = output::receiptText(preview->target().page);
            const QString csv = m_chain.path(u"window.csv"_s);
            // The CSV bytes are kept only if saving the preview's mirror succeeded.
            if (output::saveCsv(preview->target().mirror, csv))
                result.csv = read(u"window.csv"_s);
            // Closing ends the modal loop, which lets the mouse click return.
            preview->closeWindow();
        });
        poll.start();
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings and state files go into the temporary directory so the tests never touch the
        // user's own.
        qputenv("ZELMORA_SETTINGS", m_chain.path(u"settings.ini"_s).toLocal8Bit());
        qputenv("XDG_STATE_HOME", m_chain.path(u"state"_s).toLocal8Bit());
        // Without a server only the StoreSelection tests have anything to run, so the chain is not
        // built.
        if (m_central.isEmpty())
            return;
        for (const support::DemoStore &store : kStores)
            QCOMPARE(m_chain.writeStore(store), QString());
        m_chain.dropCentral(kStores);
        const support::BatchRun init = m_chain.run({u"chain-init"_s, u"--central"_s, m_central});
        QVERIFY2(init.status == 0, qPrintable(init.err));
        QVERIFY(m_chain.sync(kStores.at(0)).status == 0);
        // B-2 is synced only from 2024/05/01 through kBehindThrough, which makes it the store that
        // is behind.
        const support::BatchRun behind = m_chain.sync(
            kStores.at(1), {u"--from"_s, u"2024/05/01"_s, u"--to"_s, kBehindThrough.toString(u"yyyy/MM/dd"_s)});
        QVERIFY2(behind.status == 0, qPrintable(behind.err));
    }

    void cleanup()
    {
        m_window.reset();
        m_globals.reset();
    }

    void cleanupTestCase()
    {
        qunsetenv("ZELMORA_SETTINGS");
        qunsetenv("XDG_STATE_HOME");
    }

    // Every store gives the chain's report where the chain has one, and no
    // report where it has none; one store gives every report.
    void reportsOfAChoice_data()
    {
        QTest::addColumn<bool>("everyStore");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("chainKind");
        // -1 marks a report that has no chain version.
        const int none = -1;
        QTest::newRow("every store: daily") << true << u"daily"_s << int(chain::ChainKind::Daily);
        QTest::newRow("every store: F") << true << u"monthly-f"_s << int(chain::ChainKind::F);
        QTest::newRow("every store: H") << true << u"monthly-h"_s << int(chain::ChainKind::H);
        QTest::newRow("every store: P") << true << u"monthly-p"_s << int(chain::ChainKind::P);
        QTest::newRow("every store: shift") << true << u"shift"_s << none;
        QTest::newRow("every store: hourly") << true << u"hourly"_s << none;
        QTest::newRow("every store: comparison") << true << u"compare"_s << none;
        QTest::newRow("one store: daily") << false << u"daily"_s << none;
        QTest::newRow("one store: shift") << false << u"shift"_s << none;
        QTest::newRow("one store: comparison") << false << u"compare"_s << none;
    }

    void reportsOfAChoice()
    {
        QFETCH(bool, everyStore);
        QFETCH(QString, report);
        QFETCH(int, chainKind);
        const reports::ReportKind *kind = reports::findReportKind(report);
        QVERIFY(kind);
        StoreSelection stores({storeRecord(u"A"_s, {}), storeRecord(u"B"_s, {})}, {});
        QCOMPARE(stores.entries(), (QStringList{u"A"_s, u"B"_s, u"全部門市"_s}));
        // Entries are the stores in order followed by the every-store entry, so index 2 is every
        // store and index 1 is B.
        stores.choose(everyStore ? 2 : 1);
        QCOMPARE(stores.isEveryStore(), everyStore);
        const std::optional<chain::ChainKind> chained = stores.chainReport(*kind);
        QCOMPARE(chained ? int(*chained) : -1, chainKind);
        // Only every store combined with a report that has no chain kind is unavailable; for
        // example, every store with shift gives a non-empty reason.
        const bool available = !everyStore || chainKind >= 0;
        QCOMPARE(stores.unavailableReason(*kind).isEmpty(), available);
        // On a store's own database there is nothing to choose and every report is its own.
        const StoreSelection none;
        QVERIFY(!none.isOffered() && !none.isEveryStore() && !none.store());
        QVERIFY(none.unavailableReason(*kind).isEmpty() && !none.chainReport(*kind));
    }

    void opensOnTheStoreLastChosen()
    {
        const QList<chain::StoreRecord> records = {storeRecord(u"A"_s, {}), storeRecord(u"B"_s, {})};
        QCOMPARE(StoreSelection(records, u"B"_s).store()->id, u"B"_s);
        // An unknown remembered id falls back to the first store.
        QCOMPARE(StoreSelection(records, u"gone"_s).store()->id, u"A"_s);
        StoreSelection stores(records, {});
        stores.choose(1);
        // Choosing a store saves its id as the one to open on next time.
        QCOMPARE(settings::get(u"Zelmora"_s, u"Chain"_s, u"Store"_s), u"B"_s);
        // Every store is no store to open on.
        stores.choose(2);
        QCOMPARE(settings::get(u"Zelmora"_s, u"Chain"_s, u"Store"_s), u"B"_s);
        // An index past the stores also counts as every store.
        stores.choose(7);
        QVERIFY(stores.isEveryStore());
    }

    void behindLine_data()
    {
        QTest::addColumn<QDate>("syncedThrough");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("line");
        // The line stays empty when the store is synced through the last day or later; otherwise
        // it reads "id 資料至 date", with "-" when nothing is synced, e.g. synced 05/27 with last day
        // 05/28.
        QTest::newRow("synced to the day") << QDate(2024, 5, 27) << QDate(2024, 5, 27) << QString();
        QTest::newRow("synced past it") << QDate(2024, 5, 27) << QDate(2024, 5, 1) << QString();
        QTest::newRow("a day short") << QDate(2024, 5, 27) << QDate(2024, 5, 28) << u"B 資料至 2024/05/27"_s;
        QTest::newRow("nothing synced") << QDate() << QDate(2024, 5, 1) << u"B 資料至 -"_s;
    }

    void behindLine()
    {
        QFETCH(QDate, syncedThrough);
        QFETCH(QDate, last);
        QFETCH(QString, line);
        StoreSelection stores({storeRecord(u"B"_s, syncedThrough)}, {});
        // The fresh selection gives the line; after choose(1) it is expected to be empty in every
        // row.
        QCOMPARE(stores.behindLine(last), line);
        stores.choose(1);
        QCOMPARE(stores.behindLine(last), QString());
    }

    void storeChoiceOnlyOnACentralDatabase()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        // A store's own SQLite database offers no store choice, so there is neither a combo box
        // nor a corner widget.
        startOn(u"Provider=SQLite;Data Source="_s + m_chain.databaseOf(kStores.at(0)));
        openWindow();
        QVERIFY(!m_window->findChild<QComboBox *>(u"cboStore"_s));
        QVERIFY(!child<QTabWidget>(u"tabPage"_s)->cornerWidget(Qt::TopRightCorner));

        // Stored before opening on the central database so the window should start on B-2.
        settings::set(u"Zelmora"_s, u"Chain"_s, u"Store"_s, u"B-2"_s);
        startOn(m_central);
        openWindow();
        auto *choice = child<QComboBox>(u"cboStore"_s);
        QVERIFY(choice->isVisibleTo(m_window.get()));
        QStringList items;
        for (int i = 0; i < choice->count(); ++i)
            items.append(choice->itemText(i));
        QCOMPARE(items, (QStringList{u"A"_s, u"B-2"_s, u"全部門市"_s}));
        // The window opens on the store last chosen: its business date and its shifts.
        QCOMPARE(choice->currentText(), u"B-2"_s);
        // The business date comes from the opDate set in startOn.
        QCOMPARE(child<QLabel>(u"lblHead2"_s)->text(), u"營業日:2024/05/31"_s);
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(child<QTableWidget>(u"fg0"_s)->rowCount() > 0);
        // It only reads the chain.
        QVERIFY_THROWS_EXCEPTION(std::exception, startup::sharedConnection().executeUpdate(
                                                     u"UPDATE xxPARAM SET ParamValue = 'x' WHERE ParamID = 'OPDATE'"_s));
    }

    // One store's report in the window is the batch program's --store report, byte for byte.
    void storeReportEqualsTheBatchProgram_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("date");
        QTest::newRow("A") << u"A"_s << u"2024/05/28"_s;
        QTest::newRow("B-2: ROC calendar, view rate") << u"B-2"_s << u"2024/05/27"_s;
    }

    void storeReportEqualsTheBatchProgram()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        QFETCH(QString, store);
        QFETCH(QString, date);
        const support::BatchRun batch =
            m_chain.run({u"--db"_s, m_central, u"--store"_s, store, u"daily"_s, u"--date"_s, date, u"--text"_s,
                         m_chain.path(u"batch.txt"_s), u"--csv"_s, m_chain.path(u"batch.csv"_s)});
        QVERIFY2(batch.status == 0, qPrintable(batch.err));

        startOn(m_central);
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        // Opened on the other store and then switched, as a user does.
        settings::set(u"Zelmora"_s, u"Chain"_s, u"Store"_s, store == u"A"_s ? u"B-2"_s : u"A"_s);
        openWindow();
        chooseInWindow(store);
        child<QLineEdit>(u"txtOPDate"_s)->setText(date);
        const Shown shown = pressForPreview(u"cmdPrintS"_s);
        QVERIFY(shown.shown);
        QVERIFY(!shown.text.isEmpty());
        // The window's text must match the batch program's file byte for byte once decoded as
        // UTF-8.
        QCOMPARE(shown.text, QString::fromUtf8(read(u"batch.txt"_s)));
        QCOMPARE(shown.csv, read(u"batch.csv"_s));
        QCOMPARE(settings::get(u"Zelmora"_s, u"Chain"_s, u"Store"_s), store);
    }

    void everyStoreGivesTheChainReport()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const support::BatchRun batch =
            m_chain.run({u"--db"_s, m_central, u"--store"_s, u"all"_s, u"daily"_s, u"--date"_s, u"2024/05/27"_s,
                         u"--text"_s, m_chain.path(u"chain.txt"_s)});
        QVERIFY2(batch.status == 0, qPrintable(batch.err));

        startOn(m_central);
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        openWindow();
        chooseInWindow(u"全部門市"_s);
        // Reports with no chain version must be disabled and carry a tooltip that gives the
        // reason.
        for (const QString &name : {u"cmdPrintShiftRpt"_s, u"cmdPrintHourlyS"_s, u"cmdPrintHourly"_s, u"cmdPrintCompare"_s}) {
            QVERIFY2(!child<QPushButton>(name)->isEnabled(), qPrintable(name));
            QVERIFY(!child<QPushButton>(name)->toolTip().isEmpty());
        }
        for (const QString &name : {u"cmdPrintS"_s, u"cmdPrintF"_s, u"cmdPrintH"_s, u"cmdPrintTM88J"_s})
            QVERIFY2(child<QPushButton>(name)->isEnabled(), qPrintable(name));
        // Every store shows no shift rows in the grid.
        QCOMPARE(child<QTableWidget>(u"fg0"_s)->rowCount(), 0);

        child<QLineEdit>(u"txtOPDate"_s)->setText(u"2024/05/27"_s);
        const Shown shown = pressForPreview(u"cmdPrintS"_s);
        QVERIFY(shown.shown);
        QCOMPARE(shown.text, QString::fromUtf8(read(u"chain.txt"_s)));
        // The chain CSV must list B-2 and the grand-total row.
        QVERIFY(shown.csv.contains("B-2") && shown.csv.contains("總合計"));
        // The run leaves the reports the chain lacks disabled.
        QVERIFY(!child<QPushButton>(u"cmdPrintHourlyS"_s)->isEnabled());
        // On 05/27 both stores are synced, so no behind line is set.
        QVERIFY(m_ui.progress.caption().isEmpty());

        // A day past what B-2 has synced: named in the report and on the progress line.
        child<QLineEdit>(u"txtOPDate"_s)->setText(u"2024/05/29"_s);
        // 05/29 is past B-2's 05/27, so B-2 is named; A is fully synced and must not be.
        const Shown late = pressForPreview(u"cmdPrintS"_s);
        QVERIFY(late.shown);
        QVERIFY2(late.text.contains(u"B-2 資料至 2024/05/27"_s), qPrintable(late.text));
        QVERIFY(!late.text.contains(u"A 資料至"_s));
        QCOMPARE(m_ui.progress.caption(), u"B-2 資料至 2024/05/27"_s);

        // A range that ends before it begins is refused in words, as for one store.
        child<QLineEdit>(u"txtDateB"_s)->setText(u"2024/05/27"_s);
        child<QLineEdit>(u"txtDateE"_s)->setText(u"2024/05/20"_s);
        // The refusal appears on the progress line and no preview or box opens.
        QVERIFY(!pressForPreview(u"cmdPrintF"_s).shown);
        QCOMPARE(m_ui.progress.caption(), u"結束日期比開始日期小, 請檢查"_s);
        QVERIFY(m_ui.boxes.isEmpty());

        // Going back to one store must re-enable the single-store reports and clear their
        // tooltips.
        chooseInWindow(u"A"_s);
        for (const QString &name : {u"cmdPrintShiftRpt"_s, u"cmdPrintHourlyS"_s}) {
            QVERIFY(child<QPushButton>(name)->isEnabled());
            QVERIFY(child<QPushButton>(name)->toolTip().isEmpty());
        }
        QVERIFY(child<QTableWidget>(u"fg0"_s)->rowCount() > 0);
    }

    // A store's own report past the days it has synced would be short without a word.
    void storeBehindShowsNoReport()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        startOn(m_central);
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        settings::set(u"Zelmora"_s, u"Chain"_s, u"Store"_s, u"B-2"_s);
        openWindow();
        child<QLineEdit>(u"txtOPDate"_s)->setText(u"2024/05/28"_s);
        const Shown shown = pressForPreview(u"cmdPrintS"_s);
        // B-2 is synced only through 05/27, so asking for 05/28 must open no preview and must
        // start the caption with the behind line.
        QVERIFY(!shown.shown);
        QVERIFY2(m_ui.progress.caption().startsWith(u"B-2 資料至 2024/05/27"_s), qPrintable(m_ui.progress.caption()));

        // A sync while the window is open makes the day there.
        const auto central = chain::openCentral(m_central);
        const auto syncedThrough = [&](const QDate &day) {
            central->executePrepared(u"UPDATE zelmora_chain.stores SET synced_through = ? WHERE store_id = 'B-2'"_s, {day});
        };
        // The window is expected to check the sync date at each press, so raising it to 05/28 lets
        // the next press show the report.
        syncedThrough(QDate(2024, 5, 28));
        const Shown later = pressForPreview(u"cmdPrintS"_s);
        // Restored before the check below, because a failing QVERIFY returns at once and would
        // leave B-2 marked as synced for later tests.
        syncedThrough(kBehindThrough);
        QVERIFY(later.shown);
    }
};

// QTEST_MAIN provides main with a QApplication; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestStoreChoice)
#include "tst_storechoice.moc"
