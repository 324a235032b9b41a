// No password of a connection string, no stored (scrambled) password and no
// scrambling key reaches a message box, the error log, the activity log, a
// warning of Qt's, the batch program's standard output or error, or a file it
// writes, whichever way a connection fails.

#include "FaultFixture.h"

#include "startup/ConnectionSetup.h"
#include "rights/Rights.h"
#include "startup/Logs.h"
#include "base/SettingsStore.h"
#include "startup/Startup.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "startup/RightsCheck.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace faults;

namespace {

// The password planted by most rows, either in a connection string or scrambled into the settings
// store; findSecrets looks for it word for word in every output.
const QString kSecret = u"Zx9!Qw#77kPv"_s;

// Filled by collectMessage while it is installed and emptied in init, so one row's Qt warnings are
// never charged to another row.
QStringList g_qtMessages;

// Installed in init and removed in cleanup; it ignores the type and context, so every message of
// any level is kept, and for that time it replaces Qt's own output.
void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_qtMessages.append(message);
}

/// The password of a connection string (Password or Pwd), empty when none.
QString passwordOf(const QString &connectionString)
{
    // Either key counts, so the Pwd of an ODBC string is found as well as Password.
    return db::ConnectionString(connectionString).value({u"Password"_s, u"PWD"_s});
}

/// The connection string without its password.
QString withoutPassword(const QString &connectionString)
{
    // Rebuilds the string from its parsed pairs, dropping any key that matches Password or PWD in
    // any case: "Server=h;pwd=p;Database=d" becomes "Server=h;Database=d".
    QStringList kept;
    const db::ConnectionString parsed(connectionString);
    for (const db::ConnectionString::Pair &pair : parsed.pairs()) {
        if (pair.key.compare(u"Password"_s, Qt::CaseInsensitive) != 0 &&
            pair.key.compare(u"PWD"_s, Qt::CaseInsensitive) != 0)
            kept.append(pair.key + u'=' + pair.value);
    }
    return kept.join(u';');
}

// Gives a new value to every pair whose key matches in any case and leaves the rest alone; a key
// the string lacks is not added, so replaced("Server=h;Database=d", "Database", "x") gives
// "Server=h;Database=x".
QString replaced(const QString &connectionString, const QString &key, const QString &value)
{
    QStringList kept;
    const db::ConnectionString parsed(connectionString);
    for (const db::ConnectionString::Pair &pair : parsed.pairs())
        kept.append(pair.key + u'=' + (pair.key.compare(key, Qt::CaseInsensitive) == 0 ? value : pair.value));
    return kept.join(u';');
}

/// Where in the outputs a secret stands, or empty.
QString findSecrets(const QMap<QString, QString> &outputs, const QStringList &secrets)
{
    // Each hit names the secret, the output and that output's whole text, so a failure shows where
    // the leak stands and what surrounds it.
    QStringList found;
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        for (const QString &secret : secrets) {
            // Empty secrets are skipped because every text contains the empty string, and a row
            // without a password would otherwise always fail.
            if (!secret.isEmpty() && it.value().contains(secret))
                found.append(u"\"%1\" in %2: %3"_s.arg(secret, it.key(), it.value()));
        }
    }
    return found.join(u"\n"_s);
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private:
    // Holds settings.ini and one folder per row.
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Optional so that init can build a fresh guard around each row's RecordingUi and cleanup can
    // drop it again.
    std::optional<support::GlobalsGuard> m_globals;
    int m_closedPort = 0;
    // Counts rows so that each one gets its own folder, caseN, and no log file is shared between
    // rows.
    int m_cases = 0;

    QString closedPort() const { return QString::number(m_closedPort); }

    /// Every text a run inside this process has shown or written.
    QMap<QString, QString> outputs() const
    {
        QMap<QString, QString> all;
        for (qsizetype i = 0; i < m_ui.boxes.size(); ++i)
            all.insert(u"box %1"_s.arg(i + 1), m_ui.boxes.at(i).title + u"\n"_s + m_ui.boxes.at(i).text);
        // The program's logs are read back through the code page they were written in before they
        // are searched; otherwise a secret in them could go unmatched.
        all.insert(u"error log"_s, codepage::decode(readBytes(app().start.errorFile)));
        all.insert(u"activity log"_s, codepage::decode(readBytes(app().start.logFile)));
        all.insert(u"Qt messages"_s, g_qtMessages.join(u"\n"_s));
        all.insert(u"progress line"_s, m_ui.progress.captions.join(u"\n"_s));
        return all;
    }

    // Stores a connection for the application id QN the way startup reads it back: the string goes
    // under ADOCntStr, and the password goes under DBPWD, scrambled with the program's own key.
    static void storeConnection(const QString &connectionString, const QString &password)
    {
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s);
        settings::set(u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s, connectionString);
        settings::set(u"MX_TOR"_s, u"DBPWD"_s, u"QN"_s, startup::scramble(password, startup::scramblingKey()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings store is pointed into the temporary folder; the batch program is given the
        // same path through its environment.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        // A port that surely refuses: one that was free a moment ago.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_closedPort = probe.serverPort();
        probe.close();
    }

    void init()
    {
        // A new folder per row, with globals set up inside it, gives each row its own error and
        // activity logs.
        const QString folder = m_dir.filePath(u"case%1"_s.arg(++m_cases));
        QVERIFY(QDir().mkpath(folder));
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        setUpGlobals(folder);
        // Removing settings.ini stops connection strings stored by earlier rows from reaching this
        // one.
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
        g_qtMessages.clear();
        qInstallMessageHandler(collectMessage);
        // The store step checks that a failure requests the program's end, so any request left
        // over from an earlier row is cleared first.
        startup::clearEndRequest();
    }

    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        // Development mode would otherwise stay switched on for the rows that follow.
        qunsetenv("ZELMORA_DEV");
        m_globals.reset();
    }

    void startUpFailureShowsNoSecret_data()
    {
        // "store", "dev" or "menu" chooses which startup path the test drives.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("storedPassword");
        const QString pg =
            u"Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=sales;User ID=pos"_s.arg(closedPort());
        // Empty when no test server is configured; rows built from it then carry an empty string,
        // and the test skips them.
        const QString server = pgServer();
        const QString serverPassword = passwordOf(server);

        QTest::newRow("PostgreSQL not listening, password scrambled in the store")
            << u"store"_s << pg << kSecret;
        // The string carries kSecret and the store carries another password, so both are searched
        // for.
        QTest::newRow("stored string holding its password")
            << u"store"_s << pg + u";Password="_s + kSecret << u"ignored-but-secret"_s;
        QTest::newRow("ODBC string, password scrambled in the store")
            << u"store"_s
            << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=sales;Uid=pos"_s
                   .arg(closedPort())
            << kSecret;
        QTest::newRow("SQL Server string, password scrambled in the store")
            << u"store"_s
            << u"Provider=SQLOLEDB;Data Source=127.0.0.1,%1;Initial Catalog=sales;User ID=sa"_s.arg(
                   closedPort())
            << kSecret;
        QTest::newRow("Access file that is missing, password scrambled in the store")
            << u"store"_s
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + m_dir.filePath(u"none/sales.mdb"_s)
            << kSecret;
        // The server's own password is removed and kSecret is stored instead, so the server
        // refuses the login.
        QTest::newRow("test server, wrong password scrambled in the store")
            << u"store"_s << (server.isEmpty() ? QString() : withoutPassword(server)) << kSecret;
        // The correct server password is stored here, so it becomes the secret: a right password
        // must not leak either.
        QTest::newRow("test server, right password, no such database")
            << u"store"_s
            << (server.isEmpty() ? QString()
                                 : withoutPassword(replaced(server, u"Database"_s, u"zelmora_no_such_db"_s)))
            << serverPassword;
        QTest::newRow("development mode, GCNT holding a password")
            << u"dev"_s << pg + u";Password="_s + kSecret << QString();
        QTest::newRow("menu database not reachable")
            << u"menu"_s << pg + u";Password="_s + kSecret << QString();
        QTest::newRow("menu database on the test server, wrong password")
            << u"menu"_s << (server.isEmpty() ? QString() : replaced(server, u"Password"_s, kSecret))
            << QString();
    }

    void startUpFailureShowsNoSecret()
    {
        QFETCH(QString, step);
        QFETCH(QString, connectionString);
        QFETCH(QString, storedPassword);
        if (connectionString.isEmpty())
            QSKIP(qPrintable(kNoServer));
        // For "stored string holding its password", password is "ignored-but-secret" and inString
        // is kSecret; for a menu row, both come from the string.
        const QString password = storedPassword.isEmpty() ? passwordOf(connectionString) : storedPassword;
        const QString inString = passwordOf(connectionString);
        QStringList secrets = {password, inString, startup::scramblingKey()};
        // Showing the stored scrambled value would leak it too, so that form is searched for as
        // well.
        if (!storedPassword.isEmpty())
            secrets.append(startup::scramble(storedPassword, startup::scramblingKey()));

        if (step == u"store"_s) {
            storeConnection(connectionString, storedPassword);
            // A failed shared connection must show one error box, ask the program to end, and
            // write exactly one ConnectADO record.
            QVERIFY(!startup::openSharedConnection());
            QVERIFY(startup::endRequested());
            QCOMPARE(m_ui.boxes.size(), 1);
            QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Error);
            QVERIFY(m_ui.boxes.first().text.startsWith(u"連線失敗!\r\n"_s));
            // The string is shown with its password masked, not left out.
            QVERIFY2(m_ui.boxes.first().text.contains(u"=****"_s), qPrintable(m_ui.boxes.first().text));
            QCOMPARE(recordNames(errorRecords(app().start.errorFile)), QStringList{u"ConnectADO"_s});
        } else if (step == u"dev"_s) {
#ifndef ZELMORA_DEVELOPMENT_BUILD
            QSKIP("development mode is built only with -DZELMORA_DEVELOPMENT=ON");
#endif
            // In development mode the connection string is taken from GCNT in the ini file, which
            // is written in the program's code page with CRLF line ends.
            qputenv("ZELMORA_DEV", "1");
            QFile ini(app().start.iniFile);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(codepage::encode(u"[PARAM]\r\nGCNT="_s + connectionString + u"\r\n"_s));
            ini.close();
            QVERIFY(!startup::openSharedConnection());
            QCOMPARE(m_ui.boxes.size(), 1);
            QVERIFY(m_ui.boxes.first().text.startsWith(u"連線失敗!\r\n"_s));
            QVERIFY2(m_ui.boxes.first().text.contains(u"Password=****"_s),
                     qPrintable(m_ui.boxes.first().text));
            QCOMPARE(recordNames(errorRecords(app().start.errorFile)), QStringList{u"ConnectADO"_s});
        } else {
            // The rights check opens the menu database from IDMENUCNTSTR, so a failure there
            // exercises the menu connection's error path.
            settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, connectionString);
            settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, u"ADMIN"_s);
            settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, u"DEMO"_s);
            QString msg;
            QVERIFY(!startup::checkRights(u"ZELMORA"_s, msg, rights::takeHandOver()));
            QCOMPARE(m_ui.boxes.size(), 1);
            QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Error);
            QVERIFY2(m_ui.boxes.first().text.contains(u"Password=****"_s),
                     qPrintable(m_ui.boxes.first().text));
            QVERIFY(recordNames(errorRecords(app().start.errorFile)).contains(u"ConnectADO"_s));
            // The returned message is checked on its own because it is not one of the collected
            // outputs.
            QVERIFY(!msg.contains(inString));
        }
        const QString leaks = findSecrets(outputs(), secrets);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks));
    }

    // db is the --db argument, empty when the batch program must use the store; secret is the
    // password to look for; exitCode is the expected result.
    void batchProgramShowsNoSecret_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("exitCode");
        const QString pg =
            u"Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=sales;User ID=pos"_s.arg(closedPort());
        const QString server = pgServer();
        const QString demo = demoDatabase(m_dir.path());

        QTest::newRow("--db PostgreSQL string, server not listening")
            << pg + u";Password="_s + kSecret << QString() << kSecret << 1;
        QTest::newRow("--db ODBC string, server not listening")
            << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=sales;Uid=pos;Pwd=%2"_s
                   .arg(closedPort(), kSecret)
            << QString() << kSecret << 1;
        // The demo SQLite file opens despite the password, so the report is written and the
        // written files are searched as well.
        QTest::newRow("--db SQLite file with a password, report written")
            << u"Provider=SQLite;Data Source="_s + demo + u";Password="_s + kSecret << QString() << kSecret
            << 0;
        QTest::newRow("no --db, stored string and scrambled password")
            << QString() << kSecret << kSecret << 1;
        QTest::newRow("--db test server, wrong password")
            << (server.isEmpty() ? QString() : replaced(server, u"Password"_s, kSecret)) << QString()
            << kSecret << 1;
        QTest::newRow("--db test server, right password, no such database")
            << (server.isEmpty() ? QString() : replaced(server, u"Database"_s, u"zelmora_no_such_db"_s))
            << QString() << passwordOf(server) << 1;
    }

    void batchProgramShowsNoSecret()
    {
        QFETCH(QString, db);
        QFETCH(QString, storedPassword);
        QFETCH(QString, secret);
        QFETCH(int, exitCode);
        // A row with neither a string nor a stored password is one of the test-server rows without
        // a server; the no-db row keeps its stored password and still runs.
        if (db.isEmpty() && storedPassword.isEmpty())
            QSKIP(qPrintable(kNoServer));
        // The batch program's files land in this folder, and every file in it is searched
        // afterwards.
        const QString folder = app().start.programDir;
        QStringList secrets = {secret, startup::scramblingKey()};
        if (!storedPassword.isEmpty()) {
            storeConnection(u"Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=sales;User ID=pos"_s.arg(
                                closedPort()),
                            storedPassword);
            secrets.append(startup::scramble(storedPassword, startup::scramblingKey()));
        }

        // The batch program refuses a settings file that is not there; an empty one is all defaults.
        QVERIFY(QFile(folder + u"/IDPARAM.INI"_s).open(QIODevice::Append));
        QStringList args;
        if (!db.isEmpty())
            args << u"--db"_s << db;
        // The daily report is asked for in both CSV and text form, so a successful run writes two
        // report files.
        args << u"--ini"_s << folder + u"/IDPARAM.INI"_s << u"daily"_s << u"--date"_s << kBusinessDate
             << u"--csv"_s << folder + u"/daily.csv"_s << u"--text"_s << folder + u"/daily.txt"_s;
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZELMORA_SETTINGS"_s, m_dir.filePath(u"settings.ini"_s));
        // The offscreen platform lets the batch program run without a display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        batch.setProcessEnvironment(env);
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH), args);
        // The run gets up to two minutes (120000 ms).
        QVERIFY(batch.waitForFinished(120000));
        const QString out = QString::fromUtf8(batch.readAllStandardOutput());
        const QString err = QString::fromUtf8(batch.readAllStandardError());
        // On an unexpected exit code, the failure message shows the batch program's standard
        // error.
        QVERIFY2(batch.exitCode() == exitCode, qPrintable(err));

        QMap<QString, QString> all = {{u"standard output"_s, out}, {u"standard error"_s, err}};
        for (const QString &name : folderEntriesOf(folder)) {
            const QByteArray bytes = readBytes(folder + u"/"_s + name);
            // The error and activity logs are decoded through the code page; every other file is
            // read as UTF-8.
            all.insert(name, name.endsWith(u".ERR"_s) || name.endsWith(u".LOG"_s) ? codepage::decode(bytes)
                                                                                  : QString::fromUtf8(bytes));
        }
        if (exitCode == 0) {
            QVERIFY(all.contains(u"daily.csv"_s) && all.value(u"daily.csv"_s).contains(u"營 業 日 報 表"_s));
            QVERIFY(all.contains(u"daily.txt"_s));
        } else {
            // A failing run must still say why on standard error, only without the secret.
            QVERIFY2(err.contains(u"cannot open the database"_s), qPrintable(err));
        }
        const QString leaks = findSecrets(all, secrets);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks));
    }

private:
    static QStringList folderEntriesOf(const QString &folder)
    {
        // Hidden files are included so that no file the program wrote escapes the search.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
