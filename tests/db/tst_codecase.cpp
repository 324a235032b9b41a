/*
 * Checks that codes and ids in the embedded schema match without regard to letter case, on a fresh
 * SQLite file and, when a server string is given, on PostgreSQL. Each test's init rebuilds
 * everything: a recording UI under a new globals guard, a message file for the rights check,
 * settings and start paths in app(), and a sales fixture whose rows are stored in deliberately
 * mixed case. The tests then run lookups, raw SQL and startup::checkRights against that data,
 * asking with a different case each time. cleanup undoes the catalogue, the guard and the
 * environment variables that init set. main runs the whole class once for SQLite and once per
 * configured server, and adds up the failures.
 */
#include "db/Connection.h"
#include "db/Lookups.h"
#include "startup/ConnectionSetup.h"
#include "rights/Rights.h"
#include "base/AppState.h"
#include "base/CodePage.h"
#include "db/MessageCatalogue.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "startup/Startup.h"
#include "startup/RightsCheck.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

// Codes and ids of the embedded schema compare as on the store servers:
// without regard to letter case, while the stored text reads back as stored.
class TestCodeCase : public QObject
{
    Q_OBJECT

public:
    /// Runs on a fresh SQLite file, or on a PostgreSQL server when one is given.
    explicit TestCodeCase(QString server = {}) : m_server(std::move(server)) {}

private:
    // Empty for the SQLite run; otherwise the server's connection string, which also becomes the
    // rights check's connection string.
    QString m_server;
    // Shared by every test function of one run: settings, message file and the SQLite databases
    // all live here until the object is destroyed.
    QTemporaryDir m_dir;
    // Its boxes list must stay empty, so a test fails if anything recorded a box, even when the
    // lookup returned the right value.
    RecordingUi m_ui;
    // Optional so that each init can emplace a guard around the fresh recorder and cleanup can
    // reset it.
    std::optional<support::GlobalsGuard> m_globals;
    // Only the SQLite path uses it: each init creates sales1.db, sales2.db and so on, so no test
    // sees rows left by another.
    int m_fixture = 0;
    // Written into the IDMENUCNTSTR setting, so the rights check connects to the same database the
    // fixture filled.
    QString m_cntStr;

    // Relies on init having placed a connection in app().conn.shared.
    static db::Connection &conn() { return *app().conn.shared; }

    static void run(const QString &sql)
    {
        QSqlQuery query(conn().database());
        QVERIFY2(query.exec(sql), qPrintable(sql + u": "_s + query.lastError().text()));
    }

    // Flattens a result for comparison: fields joined by '|', rows by ';'. An empty result gives
    // an empty string, so a two-row single-column result reads 'C1;c2'.
    static QString rows(const QString &sql)
    {
        db::Result result = conn().execute(sql);
        QStringList out;
        for (; !result.eof(); result.next()) {
            QStringList fields;
            for (int i = 0; i < result.fieldCount(); ++i)
                fields.append(result.field(i).text());
            out.append(fields.join(u'|'));
        }
        return out.join(u';');
    }

    // The message file the rights check's refusals come from.
    void writeMessages()
    {
        // A named connection of its own, so this file does not replace Qt's default connection.
        const QString name = u"codecase-msg"_s;
        {
            // Inside an inner scope so that msg and query are destroyed before removeDatabase; Qt
            // warns when a connection is removed while handles to it still exist.
            QSqlDatabase msg = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            msg.setDatabaseName(m_dir.filePath(u"IDMSG.MDB"_s));
            QVERIFY(msg.open());
            QSqlQuery query(msg);
            // IF NOT EXISTS and INSERT OR REPLACE let every init rewrite the same IDMSG.MDB in the
            // shared directory without failing from the second test onward.
            QVERIFY(query.exec(u"CREATE TABLE IF NOT EXISTS Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText VARCHAR(255))"_s));
            // These two ids supply the refusal texts that rightsCheckInAnotherCase expects in msg.
            QVERIFY(query.exec(u"INSERT OR REPLACE INTO Msg VALUES ('ErrorNoUserRec', '無此使用者')"_s));
            QVERIFY(query.exec(u"INSERT OR REPLACE INTO Msg VALUES ('ErrorNoRightRec', '無此程式權限')"_s));
            msg.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private Q_SLOTS:
    void init()
    {
        // A fresh recorder for each test, wrapped by a new guard, so boxes recorded earlier never
        // carry over.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        codepage::setName(u"Big5"_s);
        // Settings go to a file inside m_dir; the rights test writes its user, group and
        // connection string there.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        app().start.programDir = m_dir.path();
        app().start.iniFile = m_dir.filePath(u"IDPARAM.INI"_s);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().conn.dateQuote = u"'"_s;
        // The message file has to exist before openMessageCatalogue, which the test requires to
        // succeed.
        writeMessages();
        QVERIFY(startup::openMessageCatalogue());

        std::optional<support::SalesFixture> db;
        if (m_server.isEmpty()) {
            // One new file per test function, numbered by m_fixture.
            const QString file = m_dir.filePath(u"sales%1.db"_s.arg(++m_fixture));
            db = support::SalesFixture::createFile(file);
            m_cntStr = u"Provider=SQLite;Data Source="_s + file;
        } else {
            // A schema of this run's own, which the rights check's own
            // connection finds too.
            const QString schema = u"zelmora_codecase_%1"_s.arg(QCoreApplication::applicationPid());
            // PGOPTIONS is read by each libpq connection this process opens, so the rights check's
            // separate connection gets the same search_path. The schema name carries the process
            // id, so concurrent runs on one server stay apart. cleanup unsets the variable.
            qputenv("PGOPTIONS", u"-c search_path=%1"_s.arg(schema).toUtf8());
            m_cntStr = m_server;
            db = support::SalesFixture::onServer(m_server, schema);
        }
        // Installed before any test body runs, so conn() and the queries in the tests reach this
        // fixture.
        app().conn.shared = db->sharedConnection();
        // Stored as KPTYPE but asked for below as KPType and kptype; 'Bank'/'a1' is asked for as
        // BANK/A1.
        db->code(u"KPTYPE"_s, u"1"_s, u"熱炒"_s);
        db->code(u"PAYTYPE"_s, u"1"_s, u"信用卡"_s);
        db->code(u"Bank"_s, u"a1"_s, u"台銀"_s);
        db->shift(u"A1"_s, u"早班"_s);
        db->param(u"OPDATE"_s, u"2024/05/31"_s);
        db->insert(u"ID_User"_s, {{u"UserID"_s, u"DEMO"_s}, {u"UserName"_s, u"示範店長"_s}, {u"GrpID"_s, u"ADMIN"_s}});
        db->right(u"ADMIN"_s, u"QN"_s, u"ZELMORA"_s, u"Y"_s);
        // C1 is live on shift A1 and POS WS01; c2 is stored in lower case with DelMark 'x'. The
        // counts in comparisonsOfTheReports depend on exactly these spellings.
        db->check(u"C1"_s, {{u"ShiftID"_s, u"A1"_s}, {u"POSID"_s, u"WS01"_s}, {u"DelMark"_s, u""_s}, {u"CheckAmt"_s, 100}});
        db->check(u"c2"_s, {{u"ShiftID"_s, u"a1"_s}, {u"POSID"_s, u"ws01"_s}, {u"DelMark"_s, u"x"_s}, {u"CheckAmt"_s, 40}});
        // The two items refer to 'c1' and 'C1' and use 'ni'/'NI', so both belong to check C1 and
        // both count as 'NI' only if case is ignored.
        db->item(u"c1"_s, {{u"RefKPType"_s, u"ni"_s}, {u"ItemType"_s, u""_s}, {u"Amt"_s, 30}});
        db->item(u"C1"_s, {{u"RefKPType"_s, u"NI"_s}, {u"ItemType"_s, u"NI"_s}, {u"Amt"_s, 70}});
    }

    void cleanup()
    {
        db::closeMessageCatalogue();
        m_globals.reset();
        qunsetenv("PGOPTIONS");
        qunsetenv("ZELMORA_SETTINGS");
    }

    void lookupsInAnotherCase_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // The shift summary asks for "KPType", the daily summary for "KPTYPE".
        QTest::newRow("department as the shift summary asks") << u"code"_s << u"KPType"_s << u"1"_s << u"熱炒"_s;
        QTest::newRow("department in lower case") << u"code"_s << u"kptype"_s << u"1"_s << u"熱炒"_s;
        QTest::newRow("code in another case") << u"code"_s << u"BANK"_s << u"A1"_s << u"台銀"_s;
        // key and code stay empty because mainPaymentTypeNames takes neither; the test checks only
        // its first name, the one stored under PAYTYPE.
        QTest::newRow("payment names under PAYTYPE") << u"pay"_s << QString() << QString() << u"信用卡"_s;
        QTest::newRow("shift id") << u"shift"_s << u"a1"_s << QString() << u"早班"_s;
        QTest::newRow("parameter id") << u"param"_s << u"OpDate"_s << QString() << u"2024/05/31"_s;
    }

    void lookupsInAnotherCase()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // A sentinel: if a lookup reports success without writing its output, the comparison with
        // expected still fails.
        QString got = u"untouched"_s;
        bool found = false;
        db::Connection &connection = startup::sharedConnection();
        if (lookup == u"code"_s) {
            found = db::codeDescription(connection, key, code, got);
        } else if (lookup == u"pay"_s) {
            QString name2, name3;
            found = db::mainPaymentTypeNames(connection, got, name2, name3);
        } else if (lookup == u"shift"_s) {
            found = db::getShiftName(connection, key, got);
        } else {
            found = db::getParamValue(connection, key, got);
        }
        QVERIFY(found);
        QCOMPARE(got, expected);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void storedTextReadsAsStored()
    {
        // Asked for as 'bank'/'A1' and found, yet read back as stored: 'Bank|a1'.
        QCOMPARE(rows(u"SELECT CodeType, Code FROM xxCODE WHERE CodeType = 'bank' AND Code = 'A1'"_s), u"Bank|a1"_s);
        // 'A1' matches both C1's 'A1' and c2's 'a1', so both checks come back, each in its stored
        // spelling.
        QCOMPARE(rows(u"SELECT CheckNo FROM OCHECK WHERE ShiftID = 'A1' ORDER BY CheckNo"_s), u"C1;c2"_s);
    }

    // Each count holds only if comparison ignores case. DelMark <> 'X' leaves 1, because c2's 'x'
    // equals 'X' and only C1 remains.
    void comparisonsOfTheReports()
    {
        // A mark, a join, a filter and a grouping as the report queries write them.
        QCOMPARE(rows(u"SELECT count(*) FROM OCHECK WHERE DelMark <> 'X'"_s), u"1"_s);
        // Both items join check C1, including the one whose RefCheckNo is 'c1', and C1's POSID
        // 'WS01' matches the filter, giving 2.
        QCOMPARE(rows(u"SELECT count(*) FROM ORDERI i LEFT JOIN OCHECK c ON i.RefCheckNo = c.CheckNo "
                      u"WHERE c.POSID = 'WS01'"_s),
                 u"2"_s);
        // 'ni' and 'NI' both equal 'NI', so both items count.
        QCOMPARE(rows(u"SELECT count(*) FROM ORDERI i WHERE ( i.RefKPType = 'NI' or i.ItemType = 'NI' )"_s), u"2"_s);
        // 'ni' and 'NI' fall into one group of 2. Only the count field is compared; section keeps
        // it and drops the sum.
        QCOMPARE(rows(u"SELECT count(*), Sum(Amt) FROM ORDERI i GROUP BY i.RefKPType"_s).section(u'|', 0, 0),
                 u"2"_s);
    }

    void caseVariantIsTheSameKey()
    {
        // A plain QSqlQuery reports the constraint failure through exec's return value.
        QSqlQuery query(conn().database());
        // 'kptype'/'1' collides with the stored KPTYPE/1, and 'demo' collides with DEMO:
        // uniqueness ignores case as well.
        QVERIFY(!query.exec(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('kptype', '1', '重複')"_s));
        QVERIFY(!query.exec(u"INSERT INTO ID_User (UserID) VALUES ('demo')"_s));
    }

    void rightsCheckInAnotherCase_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("apid");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("as stored") << u"DEMO"_s << u"ADMIN"_s << u"QN"_s << true << QString();
        QTest::newRow("user in lower case") << u"demo"_s << u"ADMIN"_s << u"QN"_s << true << QString();
        QTest::newRow("all in mixed case") << u"Demo"_s << u"admin"_s << u"qn"_s << true << QString();
        // demo2 matches no user, so the refusal is the no-user message. 'admins' is a real group
        // name mismatch, so the program-right lookup fails instead.
        QTest::newRow("another user") << u"demo2"_s << u"ADMIN"_s << u"QN"_s << false << u"無此使用者"_s;
        QTest::newRow("another group") << u"demo"_s << u"admins"_s << u"QN"_s << false << u"無此程式權限"_s;
    }

    void rightsCheckInAnotherCase()
    {
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(QString, apid);
        QFETCH(bool, allowed);
        QFETCH(QString, refusal);
        // The rights check takes its connection string, group and user from these settings; the
        // application id comes from app().conn.appId.
        settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, m_cntStr);
        settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, group);
        settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, user);
        app().conn.appId = apid;
        QString msg;
        QCOMPARE(startup::checkRights(u"zelmora"_s, msg, rights::takeHandOver()), allowed);
        QCOMPARE(msg, refusal);
        QVERIFY(m_ui.boxes.isEmpty());
    }
};

// Not QTEST_MAIN, because the class runs once per backend with a different constructor argument.
// Each qExec returns its failure count, and the sum becomes the exit code.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The SQLite run always happens; the server runs follow only when their variables are set.
    TestCodeCase onSqlite;
    int failed = QTest::qExec(&onSqlite, argc, argv);
    // The same cases on PostgreSQL, natively and through ODBC, when
    // scripts/pg-test-cluster.sh has started a server.
    for (const char *variable : {"ZELMORA_TEST_PG", "ZELMORA_TEST_PG_ODBC"}) {
        if (const QString server = qEnvironmentVariable(variable); !server.isEmpty()) {
            // A new object per server, so m_dir, m_fixture and m_ui start fresh for that run.
            TestCodeCase onServer(server);
            failed += QTest::qExec(&onServer, argc, argv);
        }
    }
    return failed;
}
#include "tst_codecase.moc"
