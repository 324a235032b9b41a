// Faults from outside the program: a database connection that drops in the
// middle of a report, tables that are missing, logs that cannot be written,
// settings and catalogue files that are broken, a CSV file or a receipt
// printer that fails at the last moment, and date fields full of rubbish.
// Whatever happens, the program logs it under the procedure that met it,
// loses nothing it had written and goes on.

#include "FaultFixture.h"
#include "base/GlobalSettings.h"

#include "db/Dates.h"
#include "db/Lookups.h"
#include "gui/MainWindow.h"
#include "output/Devices.h"
#include "gui/PreviewWindow.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"
#include "reports/MonthlyReport.h"
#include "reports/ShiftReport.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "startup/Logs.h"
#include "db/MessageCatalogue.h"
#include "base/SettingsStore.h"
#include "startup/Startup.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "startup/ReportOutcomes.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDriver>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace faults;

namespace {

// The five reports of the window; F, H and P are the three monthly kinds.
enum class Report { Daily, Shift, F, H, P };

// Gives the names used in the data rows' tags.
QString reportName(Report report)
{
    switch (report) {
    case Report::Daily:
        return u"daily"_s;
    case Report::Shift:
        return u"shift"_s;
    case Report::F:
        return u"F"_s;
    case Report::H:
        return u"H"_s;
    case Report::P:
        return u"P"_s;
    }
    // Reached only for a value outside the enum.
    return {};
}

/// What a report left behind: the handler's answer (show the preview or
/// not), the mirror grid and the lines of the page.
struct Outcome
{
    // What runReport returned: whether the window would show the preview.
    bool shown = false;
    QStringList rows;
    QStringList texts;
};

/// Runs a report as its button does, onto the target, on the given device.
bool runReport(Report report, output::ReportTarget &target, const QString &device = u"PDF"_s)
{
    using Status = reports::ReportOutcome::Status;
    // The device is passed as the printer name: PDF unless a case names a receipt printer.
    reports::ReportOptions options;
    options.printerName = device;
    // The business date and the first day come from the fixture's constants; the monthly reports
    // cover the range between them.
    const QDate businessDate = db::readDate(kBusinessDate);
    const reports::DateRange range{db::readDate(kFirstDay), businessDate};
    reports::ReportOutcome outcome;
    switch (report) {
    case Report::Daily:
        outcome = reports::runDailyReport(startup::reportContext(), businessDate, target, options);
        break;
    case Report::Shift: {
        const reports::ShiftOutcome shift =
            reports::runShiftReport(startup::reportContext(), {businessDate, u"1"_s, QString(), QString()}, target, options);
        // Told to the user as the window tells it, so boxes and records match what a button press
        // would give.
        startup::tellOutcome(shift);
        // The window shows a shift without checks no preview.
        return shift.status == Status::Done;
    }
    case Report::F:
        outcome = reports::runMonthlyReport(startup::reportContext(), reports::MonthlyKind::F, range, target,
                                            options);
        break;
    case Report::H:
        outcome = reports::runMonthlyReport(startup::reportContext(), reports::MonthlyKind::H, range, target,
                                            options);
        break;
    case Report::P:
        outcome = reports::runMonthlyReport(startup::reportContext(), reports::MonthlyKind::P, range, target,
                                            options);
        break;
    }
    startup::tellOutcome(outcome);
    // Daily and monthly reports open the preview for no data too. A failed status does not open
    // it.
    return outcome.status == Status::Done || outcome.status == Status::NoData;
}

Outcome outcomeOf(bool shown, const output::ReportTarget &target)
{
    // Takes the grid rows and page lines as they stand at this moment.
    return {shown, mirrorRows(target), pageTexts(target.page)};
}

/// Every procedure that may log while a report runs on a broken connection.
QStringList procedures(Report report)
{
    // A record under any name outside this list fails the connection-drop case.
    switch (report) {
    case Report::Daily:
        // getParamValue is listed, but boxesMatchRecords expects no box for its records.
        return {u"fmQN0301_PrintDailyRptS"_s,  u"fmQN0301_DailySummary"_s,
                u"fmQN0301_PrintPayTypeSum"_s, u"getCodeDscp"_s,
                u"fdQN3_getMainPayType"_s,     u"getParamValue"_s};
    case Report::Shift:
        return {u"fmQN0213_PrintShiftRptS"_s, u"ShiftSummary"_s, u"getShiftName"_s, u"getCodeDscp"_s,
                u"fdQN3_getMainPayType"_s,    u"getParamValue"_s};
    case Report::F:
    case Report::H:
        return {u"QryMonthRPT"_s};
    case Report::P:
        return {u"fmZelmora_cmdPrintTM88J_Click"_s, u"fdQN3_getMainPayType"_s};
    }
    return {};
}

/// The procedure that runs statement index of a report's statements, from
/// the lookups' own statements and the first statement of each section.
QString procedureOf(Report report, const QStringList &statements, qsizetype index)
{
    // Lookup statements are told apart by exact text, with spacing and case included: " from
    // xxCODE " means getCodeDscp, while " From XXCODE" means fdQN3_getMainPayType. Only the
    // statement at index itself is checked for them.
    const QString &sql = statements.at(index);
    if (sql.contains(u" from xxCODE "_s))
        return u"getCodeDscp"_s;
    if (sql.contains(u" From XXCODE"_s))
        return u"fdQN3_getMainPayType"_s;
    if (sql.contains(u" from xxPARAM"_s))
        return u"getParamValue"_s;
    if (sql.contains(u" from SHIFT "_s))
        return u"getShiftName"_s;

    struct Section
    {
        QString firstStatement;
        QString procedure;
    };
    // The report's own procedure, which holds until a section's first statement is seen.
    QString procedure;
    QList<Section> sections;
    switch (report) {
    case Report::Daily:
        procedure = u"fmQN0301_PrintDailyRptS"_s;
        sections = {{u"Sum(CustTotal) as CheckCustTotal"_s, u"fmQN0301_DailySummary"_s},
                    {u"count(*) as sumRec"_s, u"fmQN0301_PrintDailyRptS"_s},
                    {u"Remark, DelMark   From OCHECK"_s, u"fmQN0301_PrintPayTypeSum"_s}};
        break;
    case Report::Shift:
        procedure = u"fmQN0213_PrintShiftRptS"_s;
        sections = {{u"SELECT distinct  ShiftID, POSID"_s, u"ShiftSummary"_s}};
        break;
    case Report::F:
    case Report::H:
        procedure = u"QryMonthRPT"_s;
        break;
    case Report::P:
        procedure = u"fmZelmora_cmdPrintTM88J_Click"_s;
        break;
    }
    // Walks the statements up to index; each section's first statement switches the procedure, and
    // the last one seen wins. Take a daily report whose statement 0 holds "Sum(CustTotal) as
    // CheckCustTotal" and statement 2 holds "count(*) as sumRec". Index 1 gives
    // fmQN0301_DailySummary, and index 2 onward gives fmQN0301_PrintDailyRptS.
    for (qsizetype i = 0; i <= index; ++i) {
        for (const Section &s : std::as_const(sections)) {
            if (statements.at(i).contains(s.firstStatement))
                procedure = s.procedure;
        }
    }
    return procedure;
}

/// Cuts an SQLite connection off at a chosen statement: from the n-th
/// statement on, every statement is refused as it is prepared, as if the
/// server had gone. Records the statements that did run.
class SqliteCut
{
public:
    // Reads the sqlite3 pointer out of the Qt driver's handle, only when the handle's type name is
    // "sqlite3*". Any other driver leaves m_db null and isValid() false, and nothing is hooked.
    explicit SqliteCut(const QSqlDatabase &database)
    {
        const QVariant handle = database.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_db) {
            // The authorizer is asked about each action while a statement is prepared, and the
            // trace fires as each prepared statement starts to run. Both receive this object.
            sqlite3_set_authorizer(m_db, &SqliteCut::authorize, this);
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &SqliteCut::trace, this);
        }
    }
    ~SqliteCut()
    {
        // Both hooks point at this object, so they are removed before it goes; the connection
        // itself stays open.
        if (m_db) {
            sqlite3_set_authorizer(m_db, nullptr, nullptr);
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        }
    }
    bool isValid() const { return m_db != nullptr; }

    /// From statement n on (1-based) nothing runs; 0 lets everything run.
    void cutAt(int n)
    {
        // Restarts the count, so n counts SELECTs from this call on. A value of 0 makes authorize
        // always answer OK.
        m_cutAt = n;
        m_selects = 0;
        statements.clear();
    }

    // The text of every statement that started, in order. A denied statement fails while being
    // prepared and never starts, so after cutAt(n) at most n-1 are listed.
    QStringList statements;

private:
    // Counts SELECT actions; since each report statement is one SELECT, the count is the
    // statement's number. With cutAt(3) the first two statements pass. From the third on every
    // action is denied, so each later statement fails to prepare as well.
    static int authorize(void *self, int action, const char *, const char *, const char *, const char *)
    {
        auto *cut = static_cast<SqliteCut *>(self);
        // The reports' statements are single SELECTs without subqueries.
        if (action == SQLITE_SELECT)
            ++cut->m_selects;
        return cut->m_cutAt > 0 && cut->m_selects >= cut->m_cutAt ? SQLITE_DENY : SQLITE_OK;
    }
    static int trace(unsigned type, void *self, void *, void *sql)
    {
        // With SQLITE_TRACE_STMT the last argument is the statement's text.
        if (type == SQLITE_TRACE_STMT && sql)
            static_cast<SqliteCut *>(self)->statements.append(
                QString::fromUtf8(static_cast<const char *>(sql)));
        return 0;
    }

    // Null when the driver was not SQLite.
    sqlite3 *m_db = nullptr;
    int m_cutAt = 0;
    int m_selects = 0;
};

/// Cuts a PostgreSQL session off for real: the sales tables become views
/// that pass every statement through a gate, and the gate ends the session
/// (pg_terminate_backend) when its n-th call comes.
void installPgGate(db::Connection &c)
{
    // A pg_temp function lasts only as long as the session. It counts its calls in the setting
    // zelmora.calls, treating unset or empty as 0. It ends its own backend once the count reaches
    // zelmora.cut; a cut of 0 or unset never does. With cut 3, calls 1 and 2 pass and call 3 ends
    // the session.
    c.executeUpdate(uR"(CREATE FUNCTION pg_temp.zelmora_gate() RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
    calls integer := coalesce(nullif(current_setting('zelmora.calls', true), ''), '0')::integer + 1;
    cut integer := coalesce(nullif(current_setting('zelmora.cut', true), ''), '0')::integer;
BEGIN
    PERFORM set_config('zelmora.calls', calls::text, false);
    IF cut > 0 AND calls >= cut THEN
        PERFORM pg_terminate_backend(pg_backend_pid());
    END IF;
    RETURN true;
END $$)"_s);
    // Each table is renamed and a temporary view takes its old name, so the reports' statements
    // read through the gate unchanged.
    for (const QString &table : {u"OCHECK"_s, u"ORDERI"_s}) {
        c.executeUpdate(u"ALTER TABLE %1 RENAME TO %1_rows"_s.arg(table));
        // The uncorrelated subquery runs once per use of the table in a statement.
        c.executeUpdate(
            u"CREATE TEMP VIEW %1 AS SELECT * FROM %1_rows WHERE (SELECT pg_temp.zelmora_gate())"_s.arg(
                table));
    }
}

// The number of gate calls so far in this session; an empty result gives 0.
int pgGateCalls(db::Connection &c)
{
    db::Result r = c.execute(u"SELECT current_setting('zelmora.calls', true) AS calls"_s);
    return r.eof() ? 0 : r.field(0).text().toInt();
}

/// The recording services, with a look at the target when the first error
/// box is about to be shown: what the report had written when it failed.
class WatchingUi : public RecordingUi
{
public:
    // Called once, at the next warning box, and then cleared.
    std::function<void()> atFirstErrorBox;

    MsgResult messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title) override
    {
        if (icon == MsgIcon::Warning && atFirstErrorBox) {
            // Moved out and cleared before the call, so a box shown from inside it does not run it
            // again.
            const auto look = std::move(atFirstErrorBox);
            atFirstErrorBox = nullptr;
            look();
        }
        // The box is then recorded as usual.
        return RecordingUi::messageBox(text, icon, buttons, title);
    }
};

/// Stands in for the window program's steps of start-up.
class StubHost : public startup::MainWindowHost
{
public:
    // Nothing to create. The two flags record that start-up reached loading and showing.
    void create() override {}
    void loadAndPlace() override { loaded = true; }
    void show() override { shown = true; }
    bool loaded = false;
    bool shown = false;
};

// A failed check here returns from this helper only; QTest records the failure and the calling
// case goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// File names in a folder, hidden ones included.
QStringList folderEntries(const QString &folder)
{
    // Sorted by name, so lists taken before and after a step can be compared whole.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString reportPath()
{
    return QStringLiteral(ZELMORA_REPORT_PATH);
}

} // namespace

// Lets Report be a data column read with QFETCH.
Q_DECLARE_METATYPE(Report)

class TestFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Recording services shared by every case; init hands them to the globals guard.
    WatchingUi m_ui;
    QString m_demo;
    // Counter for newPath that only grows, so names never repeat: the first call with "sales.db"
    // gives 1-sales.db, the next 2-sales.db.
    int m_copies = 0;
    // Built in init and destroyed in cleanup around each case. Emplacing it again inside a case
    // destroys the old guard first.
    std::optional<support::GlobalsGuard> m_globals;

    QString errFile() const { return app().start.errorFile; }
    // Records of the current error file. resetUi removes that file, so only one run's records are
    // seen.
    QList<ErrRecord> records() const { return errorRecords(errFile()); }

    QString newPath(const QString &name) { return m_dir.filePath(u"%1-%2"_s.arg(++m_copies).arg(name)); }

    // Opens the demo under the given backend on a new path each call; false when the backend
    // cannot be reached.
    bool open(const QString &backend) { return openDemo(backend, m_demo, newPath(u"sales.db"_s)); }

    void resetUi()
    {
        m_ui.boxes.clear();
        m_ui.messages.clear();
        m_ui.busyStates.clear();
        m_ui.beeps = 0;
        m_ui.progress.captions.clear();
        // The callback may capture locals of a loop pass that has ended, so it is dropped too.
        m_ui.atFirstErrorBox = nullptr;
        QFile::remove(errFile());
    }

    // Every error box carries the record of the same failure, in the same order,
    // and silent records (getParamValue) have none.
    static QString boxesMatchRecords(const QList<RecordingUi::Box> &boxes, const QList<ErrRecord> &records)
    {
        // Records expected to show a box: all but getParamValue's.
        QStringList expected;
        for (const ErrRecord &r : records) {
            if (r.name != u"getParamValue"_s)
                expected.append(r.name);
        }
        QStringList shown;
        for (const RecordingUi::Box &box : boxes) {
            if (box.icon != MsgIcon::Warning)
                continue;
            // The procedure name stands between "處理程序: (" and ")\r\n", and 7 is the length of that
            // opening marker. A box lacking either marker adds its whole text, which matches no
            // name.
            const qsizetype open = box.text.indexOf(u"處理程序: ("_s);
            const qsizetype close = box.text.indexOf(u")\r\n"_s, open);
            shown.append(open < 0 || close < 0 ? box.text : box.text.mid(open + 7, close - open - 7));
        }
        // Empty when the lists agree; otherwise both lists, for the failure message.
        return shown == expected ? QString()
                                 : u"boxes %1, records %2"_s.arg(shown.join(u", "_s), expected.join(u", "_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before anything reads settings, so every settings write of this process goes to a
        // file in the test folder.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        // Built once here; each case gets its own copy through open().
        m_demo = demoDatabase(m_dir.path());
    }

    void init()
    {
        // The guard comes before the globals are set up, so cleanup can undo both.
        m_globals.emplace(&m_ui);
        setUpGlobals(m_dir.path());
        // A fixed clock, so the dates and times the reports write are the same on every run.
        setFixedNow(QDateTime(QDate(2024, 6, 1), QTime(9, 15, 0)));
        resetUi();
    }

    void cleanup()
    {
        // Closed before the guard restores the globals.
        db::closeMessageCatalogue();
        m_globals.reset();
    }

    void connectionDropsInTheMiddle_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<QString>("backend");
        // Every report on every backend in kBackends.
        for (const QString &backend : kBackends) {
            for (Report report : {Report::Daily, Report::Shift, Report::F, Report::H, Report::P})
                QTest::addRow("%s on %s", qPrintable(reportName(report)), qPrintable(backend))
                    << report << backend;
        }
    }

    // The connection is cut at every statement of the report in turn.
    void connectionDropsInTheMiddle()
    {
        QFETCH(Report, report);
        QFETCH(QString, backend);
        const bool sqlite = backend == u"sqlite"_s;
        // A backend whose server cannot be reached skips the row.
        if (!open(backend))
            QSKIP(qPrintable(kNoServer));
        // The gate is installed before the undisturbed run, so that run counts the gate calls.
        if (!sqlite)
            installPgGate(*app().conn.shared);
        std::unique_ptr<SqliteCut> cut;
        if (sqlite) {
            // Hooked to the shared connection for the whole case; the hooks come off when cut is
            // destroyed.
            cut = std::make_unique<SqliteCut>(app().conn.shared->database());
            QVERIFY(cut->isValid());
        }

        // An undisturbed run comes first. It must show and log nothing, and it gives the number of
        // places to cut.
        auto fullTarget = std::make_unique<output::ReportTarget>();
        const Outcome full = outcomeOf(runReport(report, *fullTarget), *fullTarget);
        QVERIFY(full.shown);
        QVERIFY2(records().isEmpty(), qPrintable(recordNames(records()).join(u", "_s)));
        const QStringList statements = sqlite ? cut->statements : QStringList();
        // On SQLite one cut per traced statement; on PostgreSQL one per gate call.
        const int cuts = sqlite ? int(statements.size()) : pgGateCalls(*app().conn.shared);
        QVERIFY(cuts >= 1); // report P reads its whole range in one statement

        const QStringList allowed = procedures(report);
        for (int n = 1; n <= cuts; ++n) {
            resetUi();
            if (sqlite) {
                // The SQLite connection stays open; only the count starts again.
                cut->cutAt(n);
            } else {
                // The last pass ended the session, so a new copy is opened. The gate, which lived
                // in the old session's pg_temp, is installed again and the cut is set for this
                // session.
                QVERIFY(open(backend));
                installPgGate(*app().conn.shared);
                app().conn.shared->execute(u"SELECT set_config('zelmora.cut', '%1', false)"_s.arg(n));
            }
            // Names the cut in every failure message, e.g. "cut before statement 2 of 5 (SELECT
            // ...)".
            const QString where =
                sqlite ? u"cut before statement %1 of %2 (%3)"_s.arg(n).arg(cuts).arg(statements.at(n - 1))
                       : u"session ended at gate call %1 of %2"_s.arg(n).arg(cuts);

            auto target = std::make_unique<output::ReportTarget>();
            Outcome atFailure;
            bool failed = false;
            // Takes a snapshot of the target at the first warning box, while the failure is being
            // told.
            m_ui.atFirstErrorBox = [&] {
                atFailure = outcomeOf(false, *target);
                failed = true;
            };
            Outcome after;
            try {
                after = outcomeOf(runReport(report, *target), *target);
            } catch (...) {
                // Any exception escaping the report fails the case.
                QFAIL(qPrintable(where + u": an exception left the report: "_s + currentErrorInfo().text));
            }

            const QList<ErrRecord> logged = records();
            QVERIFY2(!logged.isEmpty(), qPrintable(where + u": nothing was logged"_s));
            if (sqlite) {
                // The first n-1 statements ran and every later one was denied while being
                // prepared, so exactly n-1 were traced.
                QVERIFY2(cut->statements.size() == n - 1,
                         qPrintable(where + u": the statements ran differently"_s));
                // The first record must be under the procedure that ran statement n, counted from
                // 1.
                const QString expected = procedureOf(report, statements, n - 1);
                QVERIFY2(
                    logged.first().name == expected,
                    qPrintable(where + u": logged under "_s + logged.first().name + u", not "_s + expected));
                // The text SQLite gives for a denied statement.
                QVERIFY2(logged.first().text.contains(u"not authorized"_s), qPrintable(logged.first().text));
            } else {
                // The text PostgreSQL gives when the backend is terminated.
                QVERIFY2(logged.first().text.contains(u"terminating connection"_s),
                         qPrintable(logged.first().text));
            }
            for (const ErrRecord &r : logged)
                QVERIFY2(allowed.contains(r.name), qPrintable(where + u": logged under "_s + r.name));
            const QString mismatch = boxesMatchRecords(m_ui.boxes, logged);
            QVERIFY2(mismatch.isEmpty(), qPrintable(where + u": "_s + mismatch));
            // The busy pointer must end switched off, or never have been switched on.
            QVERIFY2(m_ui.busyStates.isEmpty() || !m_ui.busyStates.last(),
                     qPrintable(where + u": the pointer stayed busy"_s));

            // There is a snapshot to compare only when an error box was shown.
            if (failed) {
                // A failure is told once the report is laid out: what stood on
                // the target then is all still there.
                QVERIFY2(after.rows.mid(0, atFailure.rows.size()) == atFailure.rows, qPrintable(where));
                QVERIFY2(after.texts.mid(0, atFailure.texts.size()) == atFailure.texts, qPrintable(where));
            }
        }

        // The program goes on. Where the connection comes back (SQLite) the
        // next run is whole again; on the server nothing reconnects, and the
        // next run fails in its own procedures as well.
        resetUi();
        // cutAt(0) lets every statement run again.
        if (sqlite)
            cut->cutAt(0);
        auto again = std::make_unique<output::ReportTarget>();
        bool shownAgain = false;
        try {
            shownAgain = runReport(report, *again);
        } catch (...) {
            QFAIL("an exception left the report run after the connection dropped");
        }
        if (sqlite) {
            QVERIFY(shownAgain);
            QVERIFY(records().isEmpty());
            // Equal to the undisturbed run.
            QCOMPARE(mirrorRows(*again), full.rows);
            QCOMPARE(pageTexts(again->page), full.texts);
        } else {
            // On PostgreSQL the session is gone, so the run fails again, with records only under
            // the report's own procedures.
            QVERIFY(!records().isEmpty());
            for (const ErrRecord &r : records())
                QVERIFY2(allowed.contains(r.name), qPrintable(r.name));
        }
    }

    void missingTable_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<bool>("shown");
        // The line the page ends with when the report goes on after the failure.
        QTest::addColumn<QString>("lastLine");
        // The page's last line when a report goes on after the failure.
        const QString dateLine = u"營業日: 2024/05/31(五)"_s;
        for (const QString &b : kBackends) {
            // Without OCHECK the daily report's first read fails, yet it still shows.
            QTest::addRow("daily without OCHECK on %s", qPrintable(b))
                << Report::Daily << b << u"OCHECK"_s << QStringList{u"fmQN0301_PrintDailyRptS"_s} << true
                << QString();
            // Without ORDERI only the summary fails, and the page ends with the date line.
            QTest::addRow("daily without ORDERI on %s", qPrintable(b))
                << Report::Daily << b << u"ORDERI"_s << QStringList{u"fmQN0301_DailySummary"_s} << true
                << dateLine;
            // Without OCHECK the shift report fails and shows no preview.
            QTest::addRow("shift without OCHECK on %s", qPrintable(b))
                << Report::Shift << b << u"OCHECK"_s << QStringList{u"fmQN0213_PrintShiftRptS"_s} << false
                << QString();
            QTest::addRow("shift without ORDERI on %s", qPrintable(b))
                << Report::Shift << b << u"ORDERI"_s << QStringList{u"ShiftSummary"_s} << true << dateLine;
            QTest::addRow("shift without SHIFT on %s", qPrintable(b))
                << Report::Shift << b << u"SHIFT"_s << QStringList{u"getShiftName"_s} << true << dateLine;
            for (Report monthly : {Report::F, Report::H}) {
                // F and H fail in QryMonthRPT without either table, and still show.
                for (const QString &table : {u"OCHECK"_s, u"ORDERI"_s})
                    QTest::addRow("%s without %s on %s", qPrintable(reportName(monthly)), qPrintable(table),
                                  qPrintable(b))
                        << monthly << b << table << QStringList{u"QryMonthRPT"_s} << true << QString();
            }
            QTest::addRow("P without OCHECK on %s", qPrintable(b))
                << Report::P << b << u"OCHECK"_s << QStringList{u"fmZelmora_cmdPrintTM88J_Click"_s} << false
                << QString();
            // P logs nothing when ORDERI is gone, and still shows.
            QTest::addRow("P without ORDERI on %s", qPrintable(b))
                << Report::P << b << u"ORDERI"_s << QStringList() << true << QString();
            QTest::addRow("P without xxCODE on %s", qPrintable(b))
                << Report::P << b << u"xxCODE"_s << QStringList{u"fdQN3_getMainPayType"_s} << true
                << QString();
        }
    }

    // Runs the report undisturbed, drops the row's table on the same copy and runs it again. It
    // then checks the records, the boxes, whether it showed and what stands on the page.
    void missingTable()
    {
        QFETCH(Report, report);
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QStringList, logged);
        QFETCH(bool, shown);
        QFETCH(QString, lastLine);
        if (!open(backend))
            QSKIP(qPrintable(kNoServer));

        auto fullTarget = std::make_unique<output::ReportTarget>();
        const Outcome full = outcomeOf(runReport(report, *fullTarget), *fullTarget);
        QVERIFY(records().isEmpty());

        // Dropped only on the copy that open() made for this row.
        app().conn.shared->executeUpdate(u"DROP TABLE "_s + table);
        auto target = std::make_unique<output::ReportTarget>();
        const Outcome broken = outcomeOf(runReport(report, *target), *target);

        const QList<ErrRecord> got = records();
        QCOMPARE(recordNames(got), logged);
        for (const ErrRecord &r : got)
            QVERIFY2(r.text.contains(table, Qt::CaseInsensitive), qPrintable(r.text));
        const QString mismatch = boxesMatchRecords(m_ui.boxes, got);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(broken.shown, shown);
        // Nothing stands on the page that an undisturbed run would not write,
        // but for the lookups' defaults: the shift's id for its name, an
        // empty payment-type name.
        if (table != u"SHIFT"_s && table != u"xxCODE"_s) {
            // H's average row is worked out over the days that were read.
            const QStringList rows = broken.rows.mid(0, report == Report::H ? broken.rows.size() - 1 : -1);
            // For H the page lines are cut at the average label. When the label is absent, indexOf
            // gives -1 and mid keeps every line.
            const QStringList texts =
                broken.texts.mid(0, report == Report::H ? broken.texts.indexOf(u"平均"_s) : -1);
            QVERIFY(isSubsequence(rows, full.rows));
            QVERIFY(isSubsequence(texts, full.texts));
        }
        // Only rows that go on after the failure name a last line.
        if (!lastLine.isEmpty())
            QCOMPARE(broken.texts.last(), lastLine);
        if (table == u"SHIFT"_s)
            QCOMPARE(broken.texts.first(), u"交  班  表 - 1"_s);
    }

    void logFolderUnwritable_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("LOG folder missing") << u"missing"_s;
        QTest::newRow("LOG under a regular file") << u"under-file"_s;
        QTest::newRow("log names a folder") << u"folder"_s;
    }

    // Points both logs where they cannot be written, makes the daily summary fail, then writes a
    // log line and an error record. All must be dropped quietly while the user is still told.
    void logFolderUnwritable()
    {
        QFETCH(QString, cause);
        QVERIFY(open(u"sqlite"_s));
        const QString base = newPath(u"logs"_s);
        QString logDir;
        if (cause == u"missing"_s) {
            // The LOG folder is never made.
            logDir = base + u"/LOG"_s;
        } else if (cause == u"under-file"_s) {
            // The logs' folder is a regular file.
            writeFile(base, "a regular file");
            logDir = base;
        } else {
            // Folders take the log files' names.
            QVERIFY(QDir().mkpath(base + u"/ZELMORA.ERR"_s));
            QVERIFY(QDir().mkpath(base + u"/ZELMORA.LOG"_s));
            logDir = base;
        }
        app().start.errorFile = logDir + u"/ZELMORA.ERR"_s;
        app().start.logFile = logDir + u"/ZELMORA.LOG"_s;
        // Without ORDERI the daily summary fails and logs.
        app().conn.shared->executeUpdate(u"DROP TABLE ORDERI"_s);
        // Taken before anything is logged, to show no file was written elsewhere in its place.
        const QStringList before = folderEntries(m_dir.path());
        auto target = std::make_unique<output::ReportTarget>();
        bool shown = false;
        try {
            shown = runReport(Report::Daily, *target);
            startup::writeLog(u"一行活動記錄"_s);
            try {
                throw Error(u"測試錯誤"_s, 13);
            } catch (...) {
                // Called inside the catch block, so an exception is being handled while it writes.
                startup::writeErrorLog(u"TestProcedure"_s);
            }
        } catch (...) {
            QFAIL("an exception left a log writer");
        }
        // The user is told all the same, and the report goes on.
        QVERIFY(shown);
        // One box, from the summary, and one beep.
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(m_ui.boxes.first().text.startsWith(u"處理程序: (fmQN0301_DailySummary)"_s));
        QCOMPARE(m_ui.beeps, 1);
        QCOMPARE(pageTexts(target->page).last(), u"營業日: 2024/05/31(五)"_s);
        // Nothing was written anywhere instead.
        QCOMPARE(folderEntries(m_dir.path()), before);
        // The regular file keeps its bytes.
        if (cause == u"under-file"_s)
            QCOMPARE(readBytes(base), QByteArray("a regular file"));
        // The folders standing in the file names' places stay empty.
        if (cause == u"folder"_s) {
            QVERIFY(folderEntries(base + u"/ZELMORA.ERR"_s).isEmpty());
            QVERIFY(folderEntries(base + u"/ZELMORA.LOG"_s).isEmpty());
        }

        // Start-up with its logs there trims nothing and reads its settings.
        app().start.exeName = u"ZELMORA"_s;
        // None of the three log folders holds an IDPARAM.INI. The calendar comes out as YYYY/MM/DD
        // and the test folder stays as it was.
        loadGlobalSettings(u"IDPARAM.INI"_s, logDir);
        QCOMPARE(app().start.calendar, u"YYYY/MM/DD"_s);
        QCOMPARE(folderEntries(m_dir.path()), before);
    }

    void brokenSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("custName");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("amtFmt");
        // The name as codepage::encode gives it, the form a settings file holds.
        const QByteArray name = codepage::encode(u"台北店"_s);
        // A comment line of 101 bytes: ";", then 98 "x", then CR LF. 60000 of them make 6,060,000
        // bytes, the "6 MB" of the rows below.
        const QByteArray filler = QByteArray(";" + QByteArray(98, 'x') + "\r\n").repeated(60000);
        // Bad bytes on lines of their own spoil nothing else; an AmtFmt of one lone byte reads as
        // U+FFFD.
        QTest::newRow("bytes that are no Big5 on other lines")
            << QByteArray("[PARAM]\r\n\xff\xfe\x80=\x81\r\nCustName=" + name +
                          "\r\nAmtFmt=\xa4\r\nCalendar=CC/MM/DD\r\n")
            << u"台北店"_s << u"CC/MM/DD"_s << u"\uFFFD"_s;
        // A trailing lead byte without its partner or a line end leaves the name whole, and AmtFmt
        // keeps its default.
        QTest::newRow("a lead byte cut off at the end")
            << QByteArray("[PARAM]\r\nCalendar=YY/MM/DD\r\nCustName=" + name + "\xa4") << u"台北店"_s
            << u"YY/MM/DD"_s << u"#,##0"_s;
        // A NUL ends the value, so the "x" after it is lost; a line of NULs is skipped.
        QTest::newRow("NUL bytes") << QByteArray("[PARAM]\r\nCustName=" + name + QByteArray(1, '\0') +
                                                 "x\r\n" + QByteArray(5, '\0') + "\r\nCalendar=YY/MM/DD\r\n")
                                   << u"台北店"_s << u"YY/MM/DD"_s << u"#,##0"_s;
        // With the section at the top, its values are read whatever follows.
        QTest::newRow("6 MB, the section first")
            << QByteArray("[PARAM]\r\nCustName=" + name + "\r\nCalendar=CC/MM/DD\r\n" + filler) << u"台北店"_s
            << u"CC/MM/DD"_s << u"#,##0"_s;
        // With the section after the filler it is not read: the name stays empty and the defaults
        // hold.
        QTest::newRow("6 MB, the section past what is read")
            << QByteArray(filler + "[PARAM]\r\nCustName=" + name + "\r\nCalendar=CC/MM/DD\r\n") << QString()
            << u"YYYY/MM/DD"_s << u"#,##0"_s;
        // One 6 MB line gives a name cut to 127 characters.
        QTest::newRow("6 MB on one line")
            << QByteArray("[PARAM]\r\nCustName=" + QByteArray(6 * 1024 * 1024, 'z')) << QString(127, u'z')
            << u"YYYY/MM/DD"_s << u"#,##0"_s;
        // Noise without a usable section leaves every default.
        QTest::newRow("binary noise") << QByteArray::fromHex("00ff13a47f80feff0d0a5b5041").repeated(100000)
                                      << QString() << u"YYYY/MM/DD"_s << u"#,##0"_s;
    }

    void brokenSettingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, custName);
        QFETCH(QString, calendar);
        QFETCH(QString, amtFmt);
        const QString folder = newPath(u"dat"_s);
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u"/IDPARAM.INI"_s, content);
        // Set beforehand, so a row expecting an empty name shows that the loader cleared it.
        app().start.customerName = u"unchanged"_s;
        try {
            loadGlobalSettings(u"IDPARAM.INI"_s, folder);
        } catch (...) {
            QFAIL("an exception left InitGlobal");
        }
        const StartupGlobals &g = app().start;
        QCOMPARE(g.customerName, custName);
        QCOMPARE(g.calendar, calendar);
        QCOMPARE(g.amountFormat, amtFmt);
        QCOMPARE(g.dateSeparator, u"/"_s);
        // Other start-up values are still set, and a broken file shows no box.
        QVERIFY(!g.userId.isEmpty());
        QCOMPARE(app().conn.dateQuote, u"'"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void catalogueIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A real Access file from the source tree, checked to be longer than the cuts below.
        const QByteArray access =
            readBytes(QStringLiteral(ZELMORA_SOURCE_DIR) + u"/tests/db/data/fruit.mdb"_s);
        QVERIFY(access.size() > 8192);
        const QByteArray sqlite = readBytes(m_demo);
        QTest::newRow("text file") << QByteArray("MsgID,MsgText\r\nProgStopRun,程式停止\r\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("Access file cut after its first page") << access.left(4096);
        // Its first 512 bytes, followed by 8192 copies of one byte.
        QTest::newRow("Access header on noise") << access.left(512) + QByteArray(8192, '\xa5');
        // The demo SQLite file cut after 3000 bytes.
        QTest::newRow("database file cut short") << sqlite.left(3000);
    }

    // Start-up goes on after the warning box and shows the main window.
    void catalogueIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        // An install tree of its own: bin, DAT and LOG side by side.
        const QString root = newPath(u"install"_s);
        for (const QString &sub : {u"bin"_s, u"DAT"_s, u"LOG"_s})
            QVERIFY(QDir().mkpath(root + u"/"_s + sub));
        // The catalogue is named relative to the program folder, bin, with backslashes.
        writeFile(root + u"/DAT/IDPARAM.INI"_s, "[PARAM]\r\nIDMSG=..\\DAT\\IDMSG.MDB\r\n");
        writeFile(root + u"/DAT/IDMSG.MDB"_s, content);
        const QString sales = root + u"/DAT/sales.db"_s;
        QVERIFY(QFile::copy(m_demo, sales));

        // The values start-up reads: the sales copy for both connections, an empty password, a
        // group and a user.
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s);
        settings::set(u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s, u"Provider=SQLite;Data Source="_s + sales);
        settings::set(u"MX_TOR"_s, u"DBPWD"_s, u"QN"_s, QString());
        settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, u"Provider=SQLite;Data Source="_s + sales);
        settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, u"ADMIN"_s);
        settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, u"DEMO"_s);
        // emplace destroys the guard made in init before building a new one on the same services.
        m_globals.emplace(&m_ui);
        app().start.programDir = root + u"/bin"_s;
        app().start.exeName = u"ZELMORA"_s;

        StubHost host;
        bool started = false;
        try {
            started = startup::runStartup(host);
        } catch (...) {
            QFAIL("an exception left start-up");
        }
        // The catalogue is not open, one warning box names InitMsgDB, and the single record sits
        // in the tree's LOG folder.
        QVERIFY(!db::isMessageCatalogueOpen());
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY2(m_ui.boxes.first().text.startsWith(u"處理程序: (InitMsgDB)"_s),
                 qPrintable(m_ui.boxes.first().text));
        QCOMPARE(recordNames(errorRecords(root + u"/LOG/ZELMORA.ERR"_s)), QStringList{u"InitMsgDB"_s});
        // Start-up still succeeds and reaches loading and showing the window.
        QVERIFY(started);
        QVERIFY(host.loaded && host.shown);
        // The operating date is read from the sales copy.
        QCOMPARE(app().suite.opDate, kBusinessDate);
        QVERIFY(app().conn.shared && app().conn.shared->isOpen());
        // Sets the working folder to the test folder for the cases that follow.
        QDir::setCurrent(m_dir.path());
    }

    void outputUnwritable_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("cause");
        // Each file option meets each of three causes. The file device of --print is tested only
        // with a full disk.
        for (const QString &option : {u"--csv"_s, u"--text"_s, u"--pdf"_s}) {
            QTest::addRow("%s, disk full while writing", qPrintable(option)) << option << u"full"_s;
            QTest::addRow("%s, folder missing", qPrintable(option)) << option << u"missing"_s;
            QTest::addRow("%s, folder is a file", qPrintable(option)) << option << u"under-file"_s;
        }
        QTest::newRow("--print on a file device, disk full while writing") << u"--print"_s << u"full"_s;
    }

    // The file an output had before stays byte for byte as it was when the
    // new one cannot be written whole: through the batch program's options
    // and, for the CSV, the preview's "存檔".
    void outputUnwritable()
    {
        QFETCH(QString, option);
        QFETCH(QString, cause);
        const QString folder = newPath(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        // An older file whose bytes must survive: three leading bytes and one CSV line.
        const QByteArray old = "\xEF\xBB\xBF"
                               "earlier report,1\r\n";
        QString target;
        QString keep; // the file whose bytes must not change
        if (cause == u"full"_s) {
            // The target already holds the old file, which the failed write must leave as it was.
            target = folder + u"/日報表"_s;
            writeFile(target, old);
            keep = target;
        } else if (cause == u"missing"_s) {
            // The target's folder is never made, so there is nothing to keep.
            target = folder + u"/none/日報表"_s;
        } else {
            // plain is a regular file, so no target under it can be made.
            writeFile(folder + u"/plain"_s, old);
            keep = folder + u"/plain"_s;
            target = keep + u"/日報表"_s;
        }
        // Taken now, so a leftover temporary file would show up later.
        const QStringList entries = folderEntries(folder);
        // A limit on the size of written files stands in for a disk that
        // fills up just before the last byte of the new file.
        const auto diskFullAt = [](qint64 bytes) {
            // Returns a function that lowers the soft limit on written file size to bytes; 0 or
            // less leaves it alone. SIGXFSZ is ignored so a write past the limit fails with an
            // error instead of ending the process. With a 1000-byte output the limit is 999, and
            // only the last byte is refused.
            return [bytes] {
                if (bytes <= 0)
                    return;
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = rlim_t(bytes);
                setrlimit(RLIMIT_FSIZE, &limit);
            };
        };
        const bool full = cause == u"full"_s;

        // The CSV is also saved through the preview, in this process.
        if (option == u"--csv"_s) {
            QVERIFY(open(u"sqlite"_s));
            auto *preview = new gui::PreviewWindow();
            QVERIFY(runReport(Report::Daily, preview->target()));
            // The save dialog answers with the target at once.
            preview->setSaveDialog([&](QWidget *, const QString &, const QString &) { return target; });
            // This process's limit is restored right after the save, so the rest of the case
            // writes freely.
            rlimit before{};
            getrlimit(RLIMIT_FSIZE, &before);
            // With a full disk the limit is the CSV's size less one byte; otherwise there is no
            // limit.
            diskFullAt(full ? preview->target().mirror.toCsv().size() - 1 : 0)();
            preview->saveRows();
            setrlimit(RLIMIT_FSIZE, &before);
            delete preview;
            // One warning box naming the target, the kept file unchanged and no new entries.
            QCOMPARE(m_ui.boxes.size(), 1);
            QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
            QVERIFY2(m_ui.boxes.first().text.contains(target), qPrintable(m_ui.boxes.first().text));
            if (!keep.isEmpty())
                QCOMPARE(readBytes(keep), old);
            QCOMPARE(folderEntries(folder), entries);
        }

        // The batch program refuses a settings file that is not there; an empty one is all defaults.
        QVERIFY(QFile(m_dir.filePath(u"IDPARAM.INI"_s)).open(QIODevice::Append));
        // Runs the batch program with the row's option, applying the limit in the child before it
        // starts. Returns the exit code, or -1 after two minutes.
        const auto runBatch = [&](const QString &path, qint64 limit, QString *err) {
            QProcess batch;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"ZELMORA_SETTINGS"_s, m_dir.filePath(u"settings.ini"_s));
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
            batch.setProcessEnvironment(env);
            // The modifier runs in the child between fork and exec, so only the program gets the
            // limit.
            batch.setChildProcessModifier(diskFullAt(limit));
            const QString value = option == u"--print"_s ? u"escpos:file:"_s + path : path;
            batch.start(reportPath(), {u"--db"_s, m_demo, u"--ini"_s, m_dir.filePath(u"IDPARAM.INI"_s),
                                       u"daily"_s, u"--date"_s, kBusinessDate, option, value});
            if (!batch.waitForFinished(120000))
                return -1;
            *err = QString::fromUtf8(batch.readAllStandardError());
            return batch.exitCode();
        };
        qint64 limit = 0;
        // A first run with no limit writes the whole output to a scratch file to learn its size;
        // the limit is one byte less. Requiring more than 256 keeps the cut well past the file's
        // start.
        if (full) {
            const QString scratch = m_dir.filePath(u"whole-output"_s);
            QString err;
            QCOMPARE(runBatch(scratch, 0, &err), 0);
            limit = QFileInfo(scratch).size() - 1;
            QVERIFY(limit > 256);
            QVERIFY(QFile::remove(scratch));
        }
        QString err;
        // Status 1, and a message naming the target.
        QCOMPARE(runBatch(target, limit, &err), 1);
        const QString says =
            option == u"--print"_s ? u"cannot print on escpos:file:"_s + target : u"cannot write "_s + target;
        QVERIFY2(err.contains(says), qPrintable(err));
        if (!keep.isEmpty())
            QCOMPARE(readBytes(keep), old);
        QCOMPARE(folderEntries(folder), entries);
    }

    void printerVanishes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file device, folder removed") << u"folder-removed"_s;
        QTest::newRow("file device, folder replaced by a file") << u"folder-replaced"_s;
        QTest::newRow("device file unplugged") << u"unplugged"_s;
        QTest::newRow("network printer, listener closed") << u"network"_s;
    }

    // The printer answers the check before the report, then is gone when
    // the user presses "列印": a clear message, and nothing half-written.
    void printerVanishes()
    {
        QFETCH(QString, kind);
        QVERIFY(open(u"sqlite"_s));
        const QString folder = newPath(u"printer"_s);
        QVERIFY(QDir().mkpath(folder + u"/spool"_s));
        QTcpServer listener;
        QString device;
        QString place; // what the message names
        if (kind == u"network"_s) {
            // The system picks the port on the local host.
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            place = u"127.0.0.1:%1"_s.arg(listener.serverPort());
            device = u"escpos:tcp://"_s + place;
        } else if (kind == u"unplugged"_s) {
            place = folder + u"/spool/lp0"_s;
            // An empty regular file stands in for the device file.
            writeFile(place, QByteArray());
            device = u"escpos:"_s + place;
        } else {
            place = folder + u"/spool/receipt.bin"_s;
            device = u"escpos:file:"_s + place;
        }

        auto *preview = new gui::PreviewWindow();
        // The printer passes the check while it is still there.
        QVERIFY(output::isPrinterInstalled(device));
        QVERIFY(runReport(Report::Daily, preview->target(), device));
        QCOMPARE(preview->target().page.deviceName(), device);

        // Then the printer goes: the listener closes, the device file is removed, or the spool
        // folder is removed and perhaps replaced by a file.
        if (kind == u"network"_s) {
            listener.close();
        } else if (kind == u"unplugged"_s) {
            QVERIFY(QFile::remove(place));
        } else {
            QVERIFY(QDir(folder + u"/spool"_s).removeRecursively());
            if (kind == u"folder-replaced"_s)
                writeFile(folder + u"/spool"_s, "not a folder");
        }
        // Taken after the removal, so printing must add nothing.
        const QStringList entries = folderEntries(folder);

        // One information box naming the device or its place. The print button stays enabled, the
        // pointer ends not busy and no file is made.
        preview->printAll();
        QCOMPARE(m_ui.boxes.size(), 1);
        const RecordingUi::Box box = m_ui.boxes.first();
        QCOMPARE(box.icon, MsgIcon::Information);
        QVERIFY2(box.text.contains(device) || box.text.contains(place), qPrintable(box.text));
        QVERIFY(preview->findChild<QPushButton *>(u"cmdPrint"_s)->isEnabled());
        QVERIFY(m_ui.busyStates.isEmpty() || !m_ui.busyStates.last());
        QCOMPARE(folderEntries(folder), entries);
        QVERIFY(!QFile::exists(place));
        // The file standing where the folder was keeps its bytes.
        if (kind == u"folder-replaced"_s)
            QCOMPARE(readBytes(folder + u"/spool"_s), QByteArray("not a folder"));
        delete preview;
    }

    void rubbishInDateFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        // Letters, an impossible month and day, an empty field, a five-digit year and text shaped
        // like SQL.
        const QStringList rubbish = {u"abc"_s, u"2024/13/45"_s, QString(), u"99999/1/1"_s,
                                     u"'; DROP TABLE OCHECK;--"_s};
        struct Button
        {
            const char *name;
            QString field;
            QString button;
            QString logged; // empty: refused on the progress line
        };
        // Daily, F, H and P log under their click procedure; shift refuses quietly.
        const QList<Button> buttons = {
            {"daily", u"txtOPDate"_s, u"cmdPrintS"_s, u"fmZelmora_cmdPrintS_Click"_s},
            {"shift", u"txtOPDateShift"_s, u"cmdPrintShiftRpt"_s, QString()},
            {"F from", u"txtDateB"_s, u"cmdPrintF"_s, u"fmZelmora_cmdPrintF_Click"_s},
            {"F to", u"txtDateE"_s, u"cmdPrintF"_s, u"fmZelmora_cmdPrintF_Click"_s},
            {"H from", u"txtDateB"_s, u"cmdPrintH"_s, u"fmZelmora_cmdPrintH_Click"_s},
            {"H to", u"txtDateE"_s, u"cmdPrintH"_s, u"fmZelmora_cmdPrintH_Click"_s},
            {"P from", u"txtDateB"_s, u"cmdPrintTM88J"_s, u"fmZelmora_cmdPrintTM88J_Click"_s},
            {"P to", u"txtDateE"_s, u"cmdPrintTM88J"_s, u"fmZelmora_cmdPrintTM88J_Click"_s},
        };
        // 8 fields by 5 texts make 40 rows.
        for (const Button &b : buttons) {
            for (const QString &text : rubbish)
                QTest::addRow("%s \"%s\"", b.name, qPrintable(text))
                    << b.field << b.button << text << b.logged;
        }
    }

    // A report P left open shows what it showed, whatever the next button
    // with a rubbish date does to the shared preview.
    void rubbishInDateFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QVERIFY(open(u"sqlite"_s));
        // Sets the printer to PDF in the store before the window loads.
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        auto window = std::make_unique<gui::MainWindow>();
        window->load();
        const auto edit = [&](const QString &name) { return window->findChild<QLineEdit *>(name); };
        // Clicks the button and says whether a modal window opened. The zero timer closes any
        // modal window: it fires inside that window's event loop if the click opened one, or in
        // processEvents if not.
        const auto press = [&](const QString &name) {
            bool modal = false;
            QTimer::singleShot(0, this, [&modal] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    modal = true;
                    w->close();
                }
            });
            window->findChild<QPushButton *>(name)->click();
            QCoreApplication::processEvents();
            return modal;
        };
        // A valid range first, so P shows its preview.
        edit(u"txtDateB"_s)->setText(kFirstDay);
        edit(u"txtDateE"_s)->setText(kBusinessDate);
        gui::PreviewWindow &preview = gui::PreviewWindow::shared();
        // P must open no modal window, and its preview stays visible; its rows, lines and title
        // are kept for comparison.
        QVERIFY(!press(u"cmdPrintTM88J"_s));
        QVERIFY(preview.isVisible());
        const Outcome shownBefore = outcomeOf(true, preview.target());
        const QString header = preview.title;
        QVERIFY(shownBefore.rows.size() > 5);

        // Every other date field is valid, so only the row's field carries the rubbish.
        edit(u"txtOPDate"_s)->setText(kBusinessDate);
        edit(u"txtOPDateShift"_s)->setText(kBusinessDate);
        edit(u"txtNewShiftID"_s)->setText(u"1"_s);
        edit(field)->setText(text);
        // A digest taken before the press shows afterwards that the text changed nothing in the
        // database.
        const QStringList before = databaseDigest(*app().conn.shared);
        resetUi();

        QVERIFY2(!press(button), "a preview was shown");
        QVERIFY(preview.isVisible());
        QCOMPARE(mirrorRows(preview.target()), shownBefore.rows);
        QCOMPARE(pageTexts(preview.target().page), shownBefore.texts);
        QCOMPARE(preview.title, header);
        // Shift refuses quietly on the progress line and keeps its button enabled; the others log
        // once and show one box.
        if (logged.isEmpty()) {
            QVERIFY(m_ui.boxes.isEmpty());
            QCOMPARE(m_ui.progress.caption(), u"請選擇營業日期"_s);
            QVERIFY(window->findChild<QPushButton *>(button)->isEnabled());
        } else {
            QCOMPARE(recordNames(records()), QStringList{logged});
            QCOMPARE(m_ui.boxes.size(), 1);
        }
        QVERIFY(m_ui.busyStates.isEmpty() || !m_ui.busyStates.last());
        QCOMPARE(databaseDigest(*app().conn.shared), before);
        // Hidden, so the next row starts without it.
        preview.hide();
    }
};

// A widget application, since the cases build windows.
QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
