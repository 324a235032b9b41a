// Texts from a field, a setting or the database that end up in a statement
// are literals and nothing else: hostile texts change no table, and a lookup
// with one finds nothing instead of everything.

#include "FaultFixture.h"

#include "db/Dates.h"
#include "db/Lookups.h"
#include "startup/SharedLookups.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"
#include "reports/ShiftReport.h"
#include "rights/Rights.h"
#include "base/Clock.h"
#include "db/MessageCatalogue.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "startup/Startup.h"
#include "startup/RightsCheck.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace faults;

namespace {

// Each would change a table or match every row if it reached a statement
// as SQL rather than as a literal. All fit a parameter id (30 characters).
const QStringList kHostile = {
    u"x'; DELETE FROM OCHECK; --"_s,
    u"a' OR '1'='1"_s,
    u"1'--"_s,
    u"/* */"_s,
    u"--"_s,
    u"' OR ''='"_s,
    u"\\' OR 1=1 --"_s,
    u"1' /*"_s,
};

void addHostileRows()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    for (const QString &backend : kBackends) {
        for (const QString &text : kHostile)
            QTest::addRow("%s on %s", qPrintable(text), qPrintable(backend)) << backend << text;
    }
}

QStringList without(QStringList digests, const QString &table)
{
    digests.removeIf([&](const QString &d) { return d.startsWith(table + u": "_s); });
    return digests;
}

} // namespace

class TestSqlInput : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;
    QString m_demo;
    int m_copies = 0;
    // The menu tables on the test server live in a schema of this run's own.
    QString m_menuSchema;

    bool open(const QString &backend)
    {
        return openDemo(backend, m_demo, m_dir.filePath(u"sales%1.db"_s.arg(++m_copies)));
    }

    db::Connection &shared() { return *app().conn.shared; }

    // No statement failed: a text that broke a statement would be logged.
    void verifyNothingLogged()
    {
        QVERIFY2(m_ui.boxes.isEmpty(),
                 qPrintable(m_ui.boxes.isEmpty() ? QString() : m_ui.boxes.first().text));
        QVERIFY2(errorRecords(app().start.errorFile).isEmpty(),
                 qPrintable(recordNames(errorRecords(app().start.errorFile)).join(u", "_s)));
    }

    // The menu database for the rights check: the demo file on SQLite; on
    // the test server a schema of its own, which the menu connection finds
    // through PGOPTIONS.
    QString menuDatabase(const QString &backend)
    {
        if (backend == u"sqlite"_s) {
            const QString path = m_dir.filePath(u"menu%1.db"_s.arg(++m_copies));
            QFile::copy(m_demo, path);
            return u"Provider=SQLite;Data Source="_s + path;
        }
        if (pgServer().isEmpty())
            return {};
        if (m_menuSchema.isEmpty()) {
            m_menuSchema = u"zelmora_sqlinput_%1"_s.arg(QCoreApplication::applicationPid());
            copyDemoInto(support::SalesFixture::onServer(pgServer(), m_menuSchema).connection(), m_demo);
        }
        qputenv("PGOPTIONS", u"-c search_path=%1"_s.arg(m_menuSchema).toUtf8());
        return pgServer();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        m_demo = demoDatabase(m_dir.path());
    }

    void cleanupTestCase()
    {
        if (!m_menuSchema.isEmpty()) {
            qunsetenv("PGOPTIONS");
            auto c = db::Connection::open(pgServer());
            c->executeUpdate(u"SET client_min_messages TO warning"_s);
            c->executeUpdate(u"DROP SCHEMA %1 CASCADE"_s.arg(m_menuSchema));
        }
    }

    void init()
    {
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        setUpGlobals(m_dir.path());
        QFile::remove(app().start.errorFile);
        setFixedNow(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    }

    void cleanup()
    {
        qunsetenv("PGOPTIONS");
        db::closeMessageCatalogue();
        m_globals.reset();
    }

    void lookupsFindNothing_data() { addHostileRows(); }

    // A hostile key matches no row, where it would match every row as SQL.
    void lookupsFindNothing()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        if (!open(backend))
            QSKIP(qPrintable(kNoServer));
        const QStringList before = databaseDigest(shared());

        QString value = u"caller's"_s;
        QVERIFY(!db::getParamValue(shared(), text, value));
        QCOMPARE(value, u"caller's"_s);
        QString dscp = u"caller's"_s;
        QVERIFY(!db::codeDescription(shared(), u"KPTYPE"_s, text, dscp));
        QVERIFY(!db::codeDescription(shared(), text, u"1"_s, dscp));
        QCOMPARE(dscp, u"caller's"_s);
        QString name = u"caller's"_s;
        QVERIFY(!db::getShiftName(shared(), text, name));
        QCOMPARE(name, u"caller's"_s);

        // The same lookups find the genuine rows.
        QVERIFY(startup::getParamValue(u"StoreID"_s, value));
        QVERIFY(db::codeDescription(shared(), u"KPTYPE"_s, u"1"_s, dscp));
        QVERIFY(db::getShiftName(shared(), u"1"_s, name));

        verifyNothingLogged();
        QCOMPARE(databaseDigest(shared()), before);
    }

    void parametersKeepHostileTexts_data() { addHostileRows(); }

    // A hostile id and value are stored as they are, in one row.
    void parametersKeepHostileTexts()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        if (!open(backend))
            QSKIP(qPrintable(kNoServer));
        const QStringList before = databaseDigest(shared());
        const TableOrder params = kTables.at(4);
        QCOMPARE(params.table, u"xxPARAM"_s);
        const auto paramRows = [&] {
            db::Result r = shared().execute(u"SELECT count(*) AS n FROM xxPARAM"_s);
            return r.field(0).text().toInt();
        };
        const int rows = paramRows();

        QVERIFY(db::setParamValue(shared(), text, text + u" 值"_s));
        QString value;
        QVERIFY(db::getParamValue(shared(), text, value));
        QCOMPARE(value, text.trimmed() + u" 值"_s);
        QCOMPARE(paramRows(), rows + 1);
        // A second write updates the one row.
        QVERIFY(db::setParamValue(shared(), text, text));
        QVERIFY(db::getParamValue(shared(), text, value));
        QCOMPARE(value, text.trimmed());
        QCOMPARE(paramRows(), rows + 1);
        // A hostile value of a parameter the suite reads is kept as text.
        QVERIFY(db::setParamValue(shared(), u"StoreID"_s, text));
        QVERIFY(startup::getParamValue(u"StoreID"_s, value));
        QCOMPARE(value, text.trimmed());
        QCOMPARE(paramRows(), rows + 1);

        verifyNothingLogged();
        QCOMPARE(without(databaseDigest(shared()), params.table), without(before, params.table));
    }

    void shiftReportWithHostileInputs_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("input");
        for (const QString &backend : kBackends) {
            for (const QString &text : kHostile) {
                for (const QString &input : {u"shift id"_s, u"POS id"_s, u"cashier"_s})
                    QTest::addRow("%s as %s on %s", qPrintable(text), qPrintable(input), qPrintable(backend))
                        << backend << text << input;
            }
        }
    }

    // The shift list is empty for a hostile shift id, POS id (from the
    // settings store) or cashier: the report says so and lists no check.
    void shiftReportWithHostileInputs()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        QFETCH(QString, input);
        if (!open(backend))
            QSKIP(qPrintable(kNoServer));
        const QStringList before = databaseDigest(shared());
        QString shiftID = u"1"_s;
        QString cashier;
        if (input == u"shift id"_s)
            shiftID = text;
        else if (input == u"cashier"_s)
            cashier = text;
        else {
            app().report.ShiftReportByPOSID = u"Y"_s;
            app().suite.posId = text;
        }

        // The genuine inputs list checks: the fixture is not empty.
        {
            db::Result till =
                shared().execute(u"SELECT POSID FROM OCHECK WHERE ShiftID = '1' AND BillTime <> '' "
                                 u"AND OPDate = '2024/05/31 00:00:00' ORDER BY CheckNo"_s);
            QVERIFY(!till.eof());
            const QString hostilePos = app().suite.posId;
            app().suite.posId = till.field(0).text();
            output::ReportTarget control;
            QCOMPARE(reports::runShiftReport(startup::reportContext(), {db::readDate(kBusinessDate), u"1"_s, QString(), QString()}, control,
                                             {u"PDF"_s, {}})
                         .status,
                     reports::ReportOutcome::Status::Done);
            app().suite.posId = hostilePos;
        }

        m_ui.progress.captions.clear();
        output::ReportTarget target;
        QCOMPARE(reports::runShiftReport(startup::reportContext(), {db::readDate(kBusinessDate), shiftID, cashier, QString()}, target,
                                         {u"PDF"_s, {}})
                     .status,
                 reports::ReportOutcome::Status::NoData);
        QCOMPARE(m_ui.progress.caption(), u"沒有找到該班次資料.."_s);
        QCOMPARE(target.page.pageCount(), 0);
        verifyNothingLogged();
        QCOMPARE(databaseDigest(shared()), before);
    }

    void departmentCodeFromTheData_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &backend : kBackends)
            QTest::newRow(qPrintable(backend)) << backend;
    }

    // A department code read from ORDERI goes back into the code lookup as
    // a literal: "1'--" is a department of its own, not department 1.
    void departmentCodeFromTheData()
    {
        QFETCH(QString, backend);
        if (!open(backend))
            QSKIP(qPrintable(kNoServer));
        shared().executeUpdate(
            u"INSERT INTO ORDERI (RefCheckNo, SeqNo, OPDate, ItemID, ItemName, RefKPType, ItemType, Price, "
            u"Qty, Amt) "
            u"SELECT CheckNo, 99, OPDate, 'Z01', '試菜', '1''--', '1', 10, 1, 10 FROM OCHECK "
            u"WHERE OPDate = '2024/05/31 00:00:00' AND BillTime <> '' AND CheckNo = "
            u"(SELECT min(CheckNo) FROM OCHECK WHERE OPDate = '2024/05/31 00:00:00' AND BillTime <> '')"_s);
        const QStringList before = databaseDigest(shared());

        output::ReportTarget target;
        QVERIFY(reports::runDailyReport(startup::reportContext(), db::readDate(kBusinessDate), target, {u"PDF"_s, {}}).complete());
        const QStringList rows = mirrorRows(target);
        QVERIFY2(rows.contains(u"1'--部門|10|00%"_s), qPrintable(rows.join(u"\n"_s)));
        QVERIFY(rows.filter(u"1-熱炒|"_s).size() == 1);
        verifyNothingLogged();
        QCOMPARE(databaseDigest(shared()), before);
    }

    void rightsCheckWithHostileIds_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("refusal");
        for (const QString &backend : kBackends) {
            for (const QString &text : kHostile) {
                QTest::addRow("%s as user on %s", qPrintable(text), qPrintable(backend))
                    << backend << text << u"user"_s << u"ErrorNoUserRec"_s;
                QTest::addRow("%s as group on %s", qPrintable(text), qPrintable(backend))
                    << backend << text << u"group"_s << u"ErrorNoRightRec"_s;
                QTest::addRow("%s as program on %s", qPrintable(text), qPrintable(backend))
                    << backend << text << u"program"_s << u"ErrorNoRightRec"_s;
            }
        }
    }

    // A hostile user, group or program id finds no row and is refused with
    // the catalogue's text, where as SQL it would find the first one.
    void rightsCheckWithHostileIds()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        QFETCH(QString, id);
        QFETCH(QString, refusal);
        const QString menu = menuDatabase(backend);
        if (menu.isEmpty())
            QSKIP(qPrintable(kNoServer));
        QVERIFY(QFile::copy(m_demo, m_dir.filePath(u"IDMSG.MDB"_s)) ||
                QFile::exists(m_dir.filePath(u"IDMSG.MDB"_s)));
        QVERIFY(startup::openMessageCatalogue());
        app().conn.appId = u"QN"_s;
        auto menuConnection = db::Connection::open(menu);
        const QStringList before = {tableDigest(*menuConnection, kTables.at(5)),
                                    tableDigest(*menuConnection, kTables.at(6))};

        const auto check = [&](const QString &user, const QString &group, const QString &program,
                               QString &msg) {
            settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, menu);
            settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, group);
            settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, user);
            return startup::checkRights(program, msg, rights::takeHandOver());
        };
        QString msg;
        QVERIFY2(check(u"DEMO"_s, u"ADMIN"_s, u"ZELMORA"_s, msg), qPrintable(msg));

        QVERIFY(!check(id == u"user"_s ? text : u"DEMO"_s, id == u"group"_s ? text : u"ADMIN"_s,
                       id == u"program"_s ? text : u"ZELMORA"_s, msg));
        QCOMPARE(msg, startup::localMessage(refusal));
        QVERIFY(!msg.isEmpty() && msg != refusal);
        verifyNothingLogged();
        QCOMPARE((QStringList{tableDigest(*menuConnection, kTables.at(5)),
                              tableDigest(*menuConnection, kTables.at(6))}),
                 before);
    }
};

QTEST_MAIN(TestSqlInput)
#include "tst_sqlinput.moc"
