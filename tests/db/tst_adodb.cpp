/*
 * Tests how the startup code opens the shared database connection from stored settings, picks a
 * SQL dialect, and scrambles passwords. openSharedConnection takes the application id from
 * settings or from its argument. It reads that id's connection string and scrambled password,
 * unscrambles the password, adds it to the string and opens the connection. Failures are reported
 * through a message box captured by RecordingUi and through the error log, with the password
 * masked. Before each test, init installs a fresh GlobalsGuard over a new RecordingUi, points the
 * error and ini files into the temporary directory, and clears settings, the end request and the
 * development flag. cleanup drops the guard again.
 */
#include "startup/ConnectionSetup.h"
#include "db/Dialect.h"
#include "base/DevelopmentMode.h"
#include "db/Connection.h"
#include "base/AppState.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"
#include "startup/Startup.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::db;

namespace {

// The line break that joins the parts of a message box text.
const QString kCrLf = u"\r\n"_s;

// The PostgreSQL test server's connection string without its password, and the password.
std::pair<QString, QString> splitPassword(const QString &connectionString)
{
    // Matches the first Password= pair in any letter case, together with the semicolon before it.
    // For "Server=h;Password=pw;Database=d" this gives back "Server=h;Database=d" and "pw".
    static const QRegularExpression password(u";?Password=([^;]*)"_s, QRegularExpression::CaseInsensitiveOption);
    const auto match = password.match(connectionString);
    QString rest = connectionString;
    rest.remove(match.capturedStart(), match.capturedLength());
    return {rest, match.captured(1)};
}

} // namespace

class TestAdodb : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Records every message box the code under test shows; a test checks its boxes member.
    RecordingUi m_ui;
    // Emplaced in init and reset in cleanup. Emplacing it again in the middle of a test starts
    // over with fresh globals, so the tests that do that set the error file path again.
    std::optional<support::GlobalsGuard> m_globals;
    QString m_dbFile;

    // Decoded with the application's code page. An empty result means nothing was logged, because
    // init removes the file before each test.
    QString errorLog() const
    {
        QFile file(app().start.errorFile);
        return file.open(QIODevice::ReadOnly) ? codepage::decode(file.readAll()) : QString();
    }

    // What the suite's main-menu program stores for an application id.
    static void store(const QString &apid, const QString &connectionString, const QString &password)
    {
        settings::set(u"MX_TOR"_s, u"ADOCntStr"_s, apid, connectionString);
        settings::set(u"MX_TOR"_s, u"DBPWD"_s, apid, startup::scramble(password, startup::scramblingKey()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any settings are read, so every test writes to a settings file inside the
        // temporary directory.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        m_dbFile = m_dir.filePath(u"QN3.db"_s);
        // An empty file is an empty SQLite database; opening one makes none.
        QVERIFY(QFile(m_dbFile).open(QIODevice::WriteOnly));
        auto c = Connection::open(u"Provider=SQLite;Data Source="_s + m_dbFile);
        // Any later test that opens this file finds this table in it.
        c->executeUpdate(u"CREATE TABLE xxPARAM (ParamID TEXT, ParamValue TEXT)"_s);
    }

    void init()
    {
        // A new recorder each time, so boxes from one test never count in the next.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().start.iniFile = m_dir.filePath(u"IDPARAM.INI"_s);
        QFile::remove(app().start.errorFile);
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
        startup::clearEndRequest();
        qunsetenv("ZELMORA_DEV");
    }

    void cleanup() { m_globals.reset(); }

    // --- openSharedConnection ------------------------------------------------------------

    void passwordAppending_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("dbType");
        // The password is added as ";Password=<value>;", with a trailing semicolon, even when it
        // is empty.
        QTest::newRow("password appended") << u"Provider=SQLite;Data Source=%1"_s << u"abc"_s
                                           << u"Provider=SQLite;Data Source=%1;Password=abc;"_s << u"SQLITE"_s;
        QTest::newRow("empty password still appended") << u"Provider=SQLite;Data Source=%1"_s << QString()
                                                       << u"Provider=SQLite;Data Source=%1;Password=;"_s << u"SQLITE"_s;
        // A string that already has a password in any letter case is used unchanged, while the
        // stored password is still kept in conn.password.
        QTest::newRow("password= in any case: unchanged")
            << u"Provider=SQLite;Data Source=%1;pAsSwOrD=x"_s << u"abc"_s << u"Provider=SQLite;Data Source=%1;pAsSwOrD=x"_s
            << u"SQLITE"_s;
        // With the Jet provider, the password goes in under the Jet database password key instead.
        QTest::newRow("jet gets the database password")
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1"_s << u"abc"_s
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:Database Password=abc;"_s << u"ACCESS"_s;
        // A ".Jet." at the very start of the string does not select the Jet form, so the plain
        // Password pair is added.
        QTest::newRow(".Jet. at the first character is not jet")
            << u".Jet.;Provider=SQLite;Data Source=%1"_s << u"abc"_s
            << u".Jet.;Provider=SQLite;Data Source=%1;Password=abc;"_s << u"SQLITE"_s;
    }

    void passwordAppending()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        // The application id that openSharedConnection uses when it is given none.
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN3"_s);
        store(u"QN3"_s, stored.arg(m_dbFile), password);

        QVERIFY(startup::openSharedConnection());
        const ConnectionGlobals &c = app().conn;
        QCOMPARE(c.appId, u"QN3"_s);
        QCOMPARE(c.password, password);
        QFETCH(QString, expected);
        QCOMPARE(c.connectionString, expected.arg(m_dbFile));
        QVERIFY(c.shared && c.shared->isOpen());
        QCOMPARE(c.shared->connectionString(), c.connectionString);
        // The dialect is read back from the connection that was opened, so a Jet string on an
        // SQLite file still reports ACCESS.
        QTEST(dialectOf(*c.shared).dbType, "dbType");
        // The dialect was set from the opened connection.
        QCOMPARE(c.dateQuote, dialectOf(*c.shared).dateQuote);
        QVERIFY(m_ui.boxes.isEmpty());
        // Success shows no box and does not ask the program to end.
        QVERIFY(!startup::endRequested());
    }

    void apidArgumentOverridesTheStoredOne()
    {
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN3"_s);
        store(u"QN9"_s, u"Provider=SQLite;Data Source="_s + m_dbFile, u"x"_s);
        // The id given as the argument wins over the one in SYS/ID/APID, so the QN9 string and
        // password are used.
        QVERIFY(startup::openSharedConnection(u"QN9"_s));
        QCOMPARE(app().conn.appId, u"QN9"_s);
        QCOMPARE(app().conn.connectionString, u"Provider=SQLite;Data Source="_s + m_dbFile + u";Password=x;"_s);
    }

    void noStoredConnectionString()
    {
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN3"_s);
        // No string is stored for QN3. The call fails with one error box, leaves the box text as
        // the start message, asks the program to end and keeps no connection.
        QVERIFY(!startup::openSharedConnection());
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().text, u"未設定連線字串!"_s + kCrLf + u"請系統管理人員檢查主選單系統設定"_s);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Error);
        QCOMPARE(app().start.message, m_ui.boxes.first().text);
        QVERIFY(startup::endRequested());
        QVERIFY(!app().conn.shared);
    }

    // The box and the error log show the string with its password masked;
    // connectionString keeps the real one.
    void failureMasksThePassword()
    {
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN3"_s);
        // A file in a directory that does not exist, so opening fails with a reason from the
        // driver.
        const QString stored = u"Provider=SQLite;Data Source="_s + m_dir.filePath(u"no/such/dir/QN3.db"_s);
        store(u"QN3"_s, stored, u"S3cret!"_s);
        QVERIFY(!startup::openSharedConnection());
        // The real password stays in connectionString. Only the box, the log and the start message
        // are masked.
        QCOMPARE(app().conn.connectionString, stored + u";Password=S3cret!;"_s);
        QCOMPARE(m_ui.boxes.size(), 1);
        // The driver's reason follows the string, as the batch program gives it.
        QCOMPARE(m_ui.boxes.first().text, u"連線失敗!"_s + kCrLf + stored + u";Password=****;"_s + kCrLf +
                                              u"database file not found: "_s + m_dir.filePath(u"no/such/dir/QN3.db"_s));
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Error);
        QVERIFY(startup::endRequested());
        const QString log = errorLog();
        // The log names the step that failed and must not contain the secret.
        QVERIFY(log.contains(u"處理程序: (ConnectADO)"_s));
        QVERIFY(!log.contains(u"S3cret"_s));
        QVERIFY(!app().start.message.contains(u"S3cret"_s));
    }

    // A stored password goes into the connection string as one quoted value:
    // it reaches the driver whole and never shows, whatever it holds.
    void passwordWithSeparatorsIsOneValue_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("secretPart");
        // Each password holds a separator or quote of the connection string syntax, and LEAK9 is
        // the part that must never show after masking.
        QTest::newRow("semicolon") << u"Xy7;tail=LEAK9"_s << u"LEAK9"_s;
        QTest::newRow("equals") << u"a=LEAK9"_s << u"LEAK9"_s;
        QTest::newRow("quotes") << u"q\"u'LEAK9\""_s << u"LEAK9"_s;
        QTest::newRow("braces") << u"{LEAK9}}"_s << u"LEAK9"_s;
        QTest::newRow("outer blanks") << u"  LEAK9 "_s << u"LEAK9"_s;
    }
    void passwordWithSeparatorsIsOneValue()
    {
        QFETCH(QString, password);
        QFETCH(QString, secretPart);
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN3"_s);
        store(u"QN3"_s, u"Provider=SQLite;Data Source="_s + m_dbFile, password);
        QVERIFY(startup::openSharedConnection());
        // Parsing the stored string gives back the whole password, so quoting kept the separators
        // inside one value.
        QCOMPARE(ConnectionString(app().conn.connectionString).value({u"Password"_s}), password);
        // The same quoted value must reach a PostgreSQL driver whole, and the ODBC form must mask
        // it in the database name it builds.
        QCOMPARE(chooseDriver(u"Provider=PostgreSQL;Server=h;Password="_s + quoteConnectionValue(password)).password,
                 password);
        QVERIFY(!maskPassword(app().conn.connectionString).contains(secretPart));
        const QString odbc = chooseDriver(u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=h;Password="_s
                                          + quoteConnectionValue(password))
                                 .databaseName;
        QVERIFY2(!maskPassword(odbc).contains(secretPart), qPrintable(maskPassword(odbc)));

        // Second half: a failed open with the same password must keep LEAK9 out of the box and the
        // log.
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        store(u"QN3"_s, u"Provider=SQLite;Data Source="_s + m_dir.filePath(u"no/such/dir/QN3.db"_s), password);
        QVERIFY(!startup::openSharedConnection());
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY2(!m_ui.boxes.first().text.contains(secretPart), qPrintable(m_ui.boxes.first().text));
        QVERIFY(!errorLog().contains(secretPart));
    }

    void postgresPasswordFromTheStore()
    {
        const QString server = qEnvironmentVariable("ZELMORA_TEST_PG");
        if (server.isEmpty())
            QSKIP("no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG)");
        // The test server's string is split so the password can be stored scrambled, as the
        // main-menu program stores it, and not inside the string.
        const auto [withoutPassword, password] = splitPassword(server);
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN3"_s);

        // The real password, unscrambled from the store, opens the server.
        store(u"QN3"_s, withoutPassword, password);
        QVERIFY(startup::openSharedConnection());
        QCOMPARE(dialectOf(startup::sharedConnection()).dbType, u"PG_SQL"_s);
        QVERIFY(m_ui.boxes.isEmpty());

        // A server message that echoes the password (here as the database name) is masked too.
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        QString echoing = withoutPassword;
        // The database name is replaced with the password, so the server's error message repeats
        // it.
        echoing.replace(QRegularExpression(u"Database=[^;]*"_s), u"Database="_s + password);
        store(u"QN3"_s, echoing, password);
        QVERIFY(!startup::openSharedConnection());
        const QString log = errorLog();
        QVERIFY(log.contains(u"處理程序: (ConnectADO)"_s));
        QVERIFY(log.contains(u"****"_s));
        QVERIFY(!log.contains(password));
        QCOMPARE(m_ui.boxes.size(), 1);
        // The box gives the driver's reason after the masked string, with the echoed password masked too.
        const QString box = m_ui.boxes.first().text;
        const qsizetype reasonAt = box.indexOf(u";Password=****;"_s + kCrLf);
        QVERIFY2(reasonAt > 0, qPrintable(box));
        // The length of ";Password=****;" is 15 and CRLF is 2, so the driver's reason starts 17
        // characters after the match.
        const QString reason = box.mid(reasonAt + 17);
        QVERIFY2(reason.contains(u"****"_s) && !reason.contains(password), qPrintable(box));
    }

    void developmentMode()
    {
#ifndef ZELMORA_DEVELOPMENT_BUILD
        // Without the development build, this test is skipped before it sets anything.
        QSKIP("development mode is built only with -DZELMORA_DEVELOPMENT=ON");
#endif
        qputenv("ZELMORA_DEV", "1");
        QFile ini(app().start.iniFile);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // In development mode the GCNT line of the ini file is used. The stored string points at a
        // path that does not exist, so success shows the ini string was used.
        ini.write(codepage::encode(u"[PARAM]\r\nGCNT=Provider=SQLite;Data Source="_s + m_dbFile + u"\r\n"_s));
        ini.close();
        store(u"QN3"_s, u"Provider=SQLite;Data Source=/nonexistent/x.db"_s, u"abc"_s);

        QVERIFY(startup::openSharedConnection());
        // The id becomes QN, and the GCNT string is used exactly as written, with no password
        // added.
        QCOMPARE(app().conn.appId, u"QN"_s);
        QCOMPARE(app().conn.connectionString, u"Provider=SQLite;Data Source="_s + m_dbFile);
        QCOMPARE(dialectOf(startup::sharedConnection()).dbType, u"SQLITE"_s);
        QVERIFY(app().conn.shared && app().conn.shared->isOpen());
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void developmentModeFailure()
    {
#ifndef ZELMORA_DEVELOPMENT_BUILD
        QSKIP("development mode is built only with -DZELMORA_DEVELOPMENT=ON");
#endif
        qputenv("ZELMORA_DEV", "1");
        const QString gcnt = u"Provider=SQLite;Data Source=/nonexistent/dir/x.db;Password=dev"_s;
        QFile ini(app().start.iniFile);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(codepage::encode(u"[PARAM]\r\nGCNT="_s + gcnt + u"\r\n"_s));
        ini.close();

        QVERIFY(!startup::openSharedConnection());
        QCOMPARE(m_ui.boxes.size(), 1);
        // The GCNT password is masked in place, and no trailing semicolon is added because no
        // password was appended.
        QCOMPARE(m_ui.boxes.first().text, u"連線失敗!"_s + kCrLf +
                                              u"Provider=SQLite;Data Source=/nonexistent/dir/x.db;Password=****"_s +
                                              kCrLf + u"database file not found: /nonexistent/dir/x.db"_s);
        // In development mode the failure box has no icon and only an OK button.
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::None);
        QCOMPARE(m_ui.boxes.first().buttons, MsgButtons::Ok);
        QVERIFY(startup::endRequested());
    }

    // --- openConnection ---------------------------------------------------------------------

    void connectAdoReplacesTheConnection()
    {
        std::shared_ptr<Connection> c;
        QVERIFY(openConnection(u"Provider=SQLite;Data Source="_s + m_dbFile, c));
        QVERIFY(c && c->isOpen());
        Failure failure;
        // A failed open sets the pointer to null, so the earlier connection is gone, and the
        // failure records the connection step with a reason.
        QVERIFY(!openConnection(u"Provider=NoSuchProvider;Password=pw123"_s, c, &failure));
        QVERIFY(!c);
        QCOMPARE(failure.step, FailedStep::Connection);
        QVERIFY(!failure.error.text.isEmpty());
        // The caller decides what to log: opening tells nobody.
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(errorLog().isEmpty());
    }

    // --- The dialect ----------------------------------------------------------------------

    void dialectSelector_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("selector");
        // The selector is the provider's first seven characters in upper case ("SQLOLEDB.1" gives
        // "SQLOLED"). SQLite gives "SQLITE", and a bare path counts as SQLite.
        QTest::newRow("sql server") << u"SQLOLEDB.1"_s << u"Provider=SQLOLEDB.1;Data Source=tills"_s << u"SQLOLED"_s;
        QTest::newRow("oracle") << u"MSDAORA"_s << u"Provider=MSDAORA;Data Source=ORCL"_s << u"MSDAORA"_s;
        // MSDASQL becomes POSTGRE only when PostgreSQL appears in the string after its first
        // character.
        QTest::newRow("odbc naming postgresql")
            << u"MSDASQL"_s << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=s"_s << u"POSTGRE"_s;
        QTest::newRow("odbc without that word") << u"MSDASQL"_s << u"Provider=MSDASQL;DSN=Store"_s << u"MSDASQL"_s;
        QTest::newRow("postgresql at the first character")
            << u"MSDASQL"_s << u"PostgreSQL;Provider=MSDASQL;DSN=Store"_s << u"MSDASQL"_s;
        QTest::newRow("jet") << u"Microsoft.Jet.OLEDB.4.0"_s << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"_s
                             << u"MICROSO"_s;
        QTest::newRow("postgresql provider") << u"PostgreSQL"_s << u"Provider=PostgreSQL;Server=s"_s << u"POSTGRE"_s;
        QTest::newRow("sqlite") << u"SQLite"_s << u"Provider=SQLite;Data Source=/srv/QN3.db"_s << u"SQLITE"_s;
        QTest::newRow("sqlite from a bare path") << u"SQLite"_s << u"/srv/QN3.db"_s << u"SQLITE"_s;
    }

    void dialectSelector()
    {
        QFETCH(QString, provider);
        QFETCH(QString, connectionString);
        QTEST(db::dialectSelector(provider, connectionString), "selector");
    }

    void dialectTable_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("dateFunc");
        QTest::addColumn<QString>("dateQuot");
        QTest::newRow("SQLOLED") << u"SQLOLED"_s << u"MS_SQL"_s << u"getDate()"_s << u"'"_s;
        // Oracle's date quote is the TO_DATE function and not a quote character.
        QTest::newRow("MSDAORA") << u"MSDAORA"_s << u"ORACLE"_s << u"SYSDATE"_s << u"TO_DATE"_s;
        QTest::newRow("MSDASQL") << u"MSDASQL"_s << u"PG_SQL"_s << u"now()"_s << u"'"_s;
        QTest::newRow("MICROSO") << u"MICROSO"_s << u"ACCESS"_s << u"now()"_s << u"#"_s;
        QTest::newRow("POSTGRE") << u"POSTGRE"_s << u"PG_SQL"_s << u"now()"_s << u"'"_s;
        QTest::newRow("SQLITE") << u"SQLITE"_s << u"SQLITE"_s << u"getDate()"_s << u"'"_s;
        // Lower case or unknown selectors fall back to SQL_DB with getDate() and a single quote.
        QTest::newRow("selectors are case-sensitive") << u"postgre"_s << u"SQL_DB"_s << u"getDate()"_s << u"'"_s;
        QTest::newRow("anything else") << u"SQLNCLI"_s << u"SQL_DB"_s << u"getDate()"_s << u"'"_s;
    }

    void dialectTable()
    {
        QFETCH(QString, selector);
        const Dialect &d = dialectFor(selector);
        QTEST(d.dbType, "dbType");
        QTEST(d.dateFunction, "dateFunc");
        QTEST(d.dateQuote, "dateQuot");
    }

    void dialectOfRealConnections_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("dateQuot");
        QTest::newRow("sqlite") << u"Provider=SQLite;Data Source=%1"_s << u"SQLITE"_s << u"'"_s;
        QTest::newRow("jet on an sqlite file") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1"_s << u"ACCESS"_s
                                               << u"#"_s;
        // The PostgreSQL rows take their strings from the environment and are skipped when those
        // are empty.
        QTest::newRow("postgresql") << qEnvironmentVariable("ZELMORA_TEST_PG") << u"PG_SQL"_s << u"'"_s;
        QTest::newRow("postgresql through odbc") << qEnvironmentVariable("ZELMORA_TEST_PG_ODBC") << u"PG_SQL"_s
                                                 << u"'"_s;
    }

    void dialectOfRealConnections()
    {
        QFETCH(QString, connectionString);
        if (connectionString.isEmpty())
            QSKIP("no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG, ZELMORA_TEST_PG_ODBC)");
        // %1 becomes the SQLite test file. The PostgreSQL strings do not contain it and are used
        // as they are.
        app().conn.shared = Connection::open(connectionString.replace(u"%1"_s, m_dbFile));
        QTEST(dialectOf(*app().conn.shared).dbType, "dbType");
        // Cleared first, so the value checked next must come from setDialect.
        app().conn.dateQuote.clear();
        startup::setDialect();
        QTEST(app().conn.dateQuote, "dateQuot");
    }

    void dialectWithoutConnectionKeepsTheGlobals()
    {
        app().conn.dateQuote = u"#"_s;
        // No shared connection is open here, so setDialect shows one warning box and leaves the
        // date quote as it was.
        startup::setDialect();
        QCOMPARE(app().conn.dateQuote, u"#"_s);
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY(m_ui.boxes.first().text.contains(u"(basADODB_SetDBType)"_s));
    }

    // --- scramble --------------------------------------------------------------------------

    void encryptTwiceGivesTheTextBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << u"pos@1234"_s;
        // A character XORed with itself gives NUL, and the round trip must keep those characters.
        QTest::newRow("the key itself gives NUL characters") << u"ZMQN3P"_s;
        QTest::newRow("blanks and punctuation") << u" a'b;c=d "_s;
        QTest::newRow("empty") << QString();
    }

    void encryptTwiceGivesTheTextBack()
    {
        QFETCH(QString, text);
        const QString key = startup::scramblingKey();
        const QString scrambled = startup::scramble(text, key);
        // Empty text scrambles to empty text, so the not-equal check is skipped for it.
        if (!text.isEmpty())
            QCOMPARE_NE(scrambled, text);
        // Scrambling twice with the same key gives the text back.
        QCOMPARE(startup::scramble(scrambled, key), text);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void encryptWrapsTheKey()
    {
        const QString text = u"ABCDEFGH"_s;
        const QString key = u"KEY123"_s;
        // Each character is XORed with the key character at i mod 6, the key length.
        QString expected;
        for (int i = 0; i < text.size(); ++i)
            expected += QChar(text.at(i).unicode() ^ key.at(i % 6).unicode());
        QCOMPARE(startup::scramble(text, key), expected);
        // Characters 7 and 8 use key characters 1 and 2.
        QCOMPARE(startup::scramble(text, key).mid(6), startup::scramble(u"GH"_s, u"KE"_s));
    }

    void encryptDoubleByteCharacter()
    {
        // A Big5 character is one code: lead * 256 + trail. An ASCII key changes
        // only the trail byte, as the workstation's Asc/Chr do.
        codepage::setName(u"Big5"_s);
        const QString text = u"中"_s; // Big5 A4 A4
        // A one-character key of 0x01 flips only the trail byte: A4 XOR 01 is A5, so the result
        // encodes as A4 A5.
        const QString scrambled = startup::scramble(text, u"\x01"_s);
        QCOMPARE(codepage::encode(scrambled), QByteArray("\xA4\xA5"));
        QCOMPARE(startup::scramble(scrambled, u"\x01"_s), text);
    }

    void encryptWithoutKeyFails()
    {
        // An empty key gives an empty result and an error box that names the step.
        QCOMPARE(startup::scramble(u"abc"_s, QString()), QString());
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(m_ui.boxes.first().text.contains(u"(Encrypt)"_s));
    }

    void scramblingKeyIsASetting()
    {
        // Without the setting a built-in default key is used. Setting Zelmora/Security/ScrambleKey
        // replaces it.
        QCOMPARE(startup::scramblingKey(), u"ZMQN3P"_s);
        settings::set(u"Zelmora"_s, u"Security"_s, u"ScrambleKey"_s, u"CBATEC"_s);
        QCOMPARE(startup::scramblingKey(), u"CBATEC"_s);
    }
};

QTEST_GUILESS_MAIN(TestAdodb)
#include "tst_adodb.moc"
