// The connection set-up both programs share: the window program's start-up
// and the batch program's session open the same database for the same
// settings, never create one, and refuse settings they cannot work with.

#include "BatchSession.h"
#include "base/AppState.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "startup/Startup.h"

#include "support/GlobalsGuard.h"
#include "startup/ConnectionSetup.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// The window program's steps after the connection, reduced to what start-up asks of them.
class StubWindowHost : public startup::MainWindowHost
{
public:
    // Only show() records anything, so a test reads shown to learn whether start-up got as far as
    // showing the window.
    void create() override {}
    void loadAndPlace() override {}
    void show() override { shown = true; }

    bool shown = false;
};

// A database with the embedded schema, the rights of user U of group G to
// run ZELMORA, and a marker row saying which file it is.
void makeDatabase(const QString &path, const QString &marker)
{
    {
        // The fixture uses its own connection name so that it leaves other connections alone. The
        // inner scope ends db's life before removeDatabase, which Qt expects once no QSqlDatabase
        // still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"setup-fixture"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // createSchema must run before the inserts below, because they write into ID_User and
        // ID_Right without creating them; Marker is the only table these tests add.
        db::createSchema(db);
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE Marker (Name VARCHAR(20))"_s));
        QVERIFY(q.exec(u"INSERT INTO Marker VALUES ('%1')"_s.arg(marker)));
        // The user U, the group G and the APID QN match the values storeSettings stores, so the
        // rights row belongs to the stored user and group.
        QVERIFY(q.exec(u"INSERT INTO ID_User (UserID, UserPWD) VALUES ('U', '')"_s));
        QVERIFY(q.exec(u"INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag) VALUES ('G', 'QN', 'ZELMORA', 'Y')"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"setup-fixture"_s);
}

// Reads the marker of whichever file the connection opened; a table with no rows gives an empty
// string.
QString markerOf(db::Connection &connection)
{
    db::Result row = connection.execute(u"SELECT Name FROM Marker"_s);
    return row.eof() ? QString() : row.field(0).text();
}

} // namespace

// Each test stores settings, runs either the window start-up or a batch session from the caller's
// folder, and checks which database file opened or why none did.
class TestConnectionSetup : public QObject
{
    Q_OBJECT

private:
    // root/bin is the program's folder, root/DAT its data; the caller works
    // in root/caller/deep, where "../DAT" is another folder.
    QTemporaryDir m_root;
    // The working folder at the start of the run, restored in cleanup because the tests change the
    // current folder.
    QString m_startDir;
    // Stands in for the user interface and records every message box that the window start-up
    // shows.
    RecordingUi m_ui;

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString programDir() const { return path(u"bin"_s); }
    QString callerDir() const { return path(u"caller/deep"_s); }

    // Both programs must start from the same blank state: the program folder is bin, the program
    // name is ZELMORA, and any end request left by an earlier failed start is cleared.
    void resetGlobals()
    {
        support::GlobalsGuard::reset();
        app().start.programDir = programDir();
        app().start.exeName = u"ZELMORA"_s;
        startup::clearEndRequest();
    }

    // init writes a bare [PARAM] section here, so only the date-setting tests put settings into
    // this file.
    void writeIni(const QByteArray &content)
    {
        QFile file(path(u"DAT/IDPARAM.INI"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // What the suite's menu program stores for the window program to find.
    void storeSettings(const QString &connectionString, const QString &menuConnectionString)
    {
        // The shared connection string is stored under the key QN, the same value that the first
        // call stores as the APID.
        settings::set(u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s);
        settings::set(u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s, connectionString);
        settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, menuConnectionString);
        settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, u"G"_s);
        settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, u"U"_s);
    }

    // An absolute path, so the menu connection finds root/DAT/sales.db from any working folder.
    QString menuConnectionString() const
    {
        return u"Provider=SQLite;Data Source="_s + path(u"DAT/sales.db"_s);
    }

    // Start-up runs from caller/deep, so a relative Data Source shows whether it is resolved
    // against the caller's folder or the program's. The UI is detached afterwards so that later
    // batch runs in the same test see none.
    bool runWindowStartup(StubWindowHost &host)
    {
        resetGlobals();
        setUi(&m_ui);
        QDir::setCurrent(callerDir());
        const bool started = startup::runStartup(host);
        setUi(nullptr);
        return started;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_startDir = QDir::currentPath();
        for (const QString &dir : {u"bin"_s, u"DAT"_s, u"LOG"_s, u"caller/deep"_s, u"caller/DAT"_s})
            QVERIFY(QDir().mkpath(path(dir)));
        makeDatabase(path(u"DAT/sales.db"_s), u"program"_s);
        // Where a stored "../DAT" leads from the caller's folder.
        makeDatabase(path(u"caller/DAT/sales.db"_s), u"caller"_s);
        // Points the settings store at a file inside the temporary root, so storeSettings writes
        // only there; ZELMORA_DEV is removed so every run sees the same environment.
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toUtf8());
        qunsetenv("ZELMORA_DEV");
    }

    void init()
    {
        // Each test starts with no stored settings, a fresh date file and no boxes left over from
        // the previous test.
        QFile::remove(path(u"settings.ini"_s));
        writeIni("[PARAM]\r\n");
        m_ui.boxes.clear();
    }

    void cleanup()
    {
        setUi(nullptr);
        // Drops the shared connection so the next test has to open its own.
        app().conn.shared.reset();
        QDir::setCurrent(m_startDir);
    }

    void storedRelativeDataSourceOpensTheSameFileFromBothPrograms()
    {
        // ../DAT/sales.db resolved from bin reaches root/DAT, marked program; resolved from
        // caller/deep it would reach caller/DAT, marked caller. Both programs must land on
        // program.
        storeSettings(u"Provider=SQLite;Data Source=../DAT/sales.db"_s, menuConnectionString());
        StubWindowHost host;
        QVERIFY(runWindowStartup(host));
        QVERIFY(host.shown);
        QCOMPARE(markerOf(startup::sharedConnection()), u"program"_s);
        // Cleared between the two runs so the batch session has to open the connection itself.
        app().conn.shared.reset();

        resetGlobals();
        QDir::setCurrent(callerDir());
        {
            cli::BatchSession session;
            // start returns 0 here on success; the refusal rows expect 1.
            QCOMPARE(session.start(cli::BatchArgs{}), 0);
            QCOMPARE(markerOf(startup::sharedConnection()), u"program"_s);
        }
        // The caller's relative output paths still mean what they meant.
        QCOMPARE(QDir::currentPath(), QDir(callerDir()).canonicalPath());
    }

    // A connection string typed with --db is the caller's: its relative file
    // is taken from the caller's folder, as a bare --db path is.
    void connectionStringOnTheCommandLineIsTheCallers()
    {
        // The stored string is the same as before, but the --db string overrides it and is
        // resolved from caller/deep, so the file marked caller opens.
        storeSettings(u"Provider=SQLite;Data Source=../DAT/sales.db"_s, menuConnectionString());
        resetGlobals();
        QDir::setCurrent(callerDir());
        cli::BatchArgs args;
        args.db = u"Provider=SQLite;Data Source=../DAT/sales.db"_s;
        cli::BatchSession session;
        QCOMPARE(session.start(args), 0);
        QCOMPARE(markerOf(startup::sharedConnection()), u"caller"_s);
    }

    // Each row names a file, relative to the root, that must stay missing. An empty boxStart means
    // the refusal box is found by the menu string it contains rather than by how it starts.
    void missingDatabaseFileIsRefusedAndNotCreated_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("dbArgument");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("boxStart");

        const QString good = u"Provider=SQLite;Data Source=../DAT/sales.db"_s;
        const QString missingMenu = u"Provider=SQLite;Data Source="_s + path(u"DAT/menu.db"_s);
        // The shared connection's box starts with a fixed heading followed by the stored string
        // exactly as given, relative path included.
        QTest::newRow("window, shared connection")
            << true << u"Provider=SQLite;Data Source=../DAT/none.db"_s << menuConnectionString() << QString()
            << u"DAT/none.db"_s << u"連線失敗!\r\nProvider=SQLite;Data Source=../DAT/none.db"_s;
        QTest::newRow("window, menu connection of the rights check")
            << true << good << missingMenu << QString() << u"DAT/menu.db"_s << QString();
        // Batch rows check openFailure instead of boxes, so their menu and boxStart columns stay
        // empty.
        QTest::newRow("batch, stored connection string")
            << false << u"Provider=SQLite;Data Source=../DAT/none.db"_s << QString() << QString() << u"DAT/none.db"_s
            << QString();
        // The stored string is valid here, so only the --db string can be the one refused.
        QTest::newRow("batch, --db connection string")
            << false << good << QString() << u"Provider=SQLite;Data Source="_s + path(u"DAT/given.db"_s)
            << u"DAT/given.db"_s << QString();
    }

    void missingDatabaseFileIsRefusedAndNotCreated()
    {
        QFETCH(bool, window);
        QFETCH(QString, stored);
        QFETCH(QString, menu);
        QFETCH(QString, dbArgument);
        QFETCH(QString, missing);
        QFETCH(QString, boxStart);

        storeSettings(stored, menu);
        if (window) {
            StubWindowHost host;
            QVERIFY(!runWindowStartup(host));
            QVERIFY(!host.shown);
            QVERIFY(startup::endRequested());
            // Among the boxes (the missing message catalogue's first) one names the string.
            QStringList texts;
            for (const RecordingUi::Box &box : std::as_const(m_ui.boxes))
                texts.append(box.text);
            // Rows without boxStart look for a box containing the menu string; the others look for
            // a box starting with boxStart.
            const auto refusal = [&](const QString &text) {
                return boxStart.isEmpty() ? text.contains(menu) : text.startsWith(boxStart);
            };
            QVERIFY2(std::any_of(texts.cbegin(), texts.cend(), refusal), qPrintable(texts.join(u"\n"_s)));
            // The shared connection's box gives the driver's reason too.
            const auto givesReason = [](const QString &text) {
                // openFailure is filled in by the failed open, which ties the box to the same
                // reason the batch rows compare.
                return text.endsWith(u"\r\n"_s + app().conn.openFailure);
            };
            if (!boxStart.isEmpty())
                QVERIFY2(std::any_of(texts.cbegin(), texts.cend(), givesReason), qPrintable(texts.join(u"\n"_s)));
        } else {
            resetGlobals();
            QDir::setCurrent(callerDir());
            cli::BatchArgs args;
            args.db = dbArgument;
            cli::BatchSession session;
            QCOMPARE(session.start(args), 1);
            // The reason gives the path cleaned and in native separators: bin/../DAT/none.db
            // becomes root/DAT/none.db.
            QCOMPARE(app().conn.openFailure,
                     u"database file not found: "_s + QDir::toNativeSeparators(QDir::cleanPath(path(missing))));
        }
        // Neither the program-relative nor the caller-relative location may have gained the file,
        // so no failed open created an empty database.
        QVERIFY(!QFile::exists(path(missing)));
        QVERIFY(!QFile::exists(path(u"caller/"_s + missing)));
    }

    // Each row puts one unusable date setting into the INI file; named lists both settings as
    // reported, with the other one at the value it takes when unset.
    void unusableDateSettingsEndTheWindowProgramAtStart_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("named");
        QTest::newRow("Calendar") << QByteArray("[PARAM]\r\nCalendar=YYYYY\r\n") << u"Calendar=YYYYY, DateSep=/"_s;
        QTest::newRow("DateSep") << QByteArray("[PARAM]\r\nDateSep=ab\r\n") << u"Calendar=YYYY/MM/DD, DateSep=ab"_s;
    }

    void unusableDateSettingsEndTheWindowProgramAtStart()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, named);
        // The settings and the database are valid, so the date settings alone must stop start-up.
        writeIni(ini);
        storeSettings(u"Provider=SQLite;Data Source=../DAT/sales.db"_s, menuConnectionString());
        StubWindowHost host;
        QVERIFY(!runWindowStartup(host));
        QVERIFY(startup::endRequested());
        QVERIFY(!host.shown);
        // The refusal leaves no shared connection open.
        QVERIFY(!app().conn.shared);
        // Told in the program's language as a failed step of the start, and logged.
        QCOMPARE(m_ui.boxes.size(), qsizetype(1));
        const RecordingUi::Box &box = m_ui.boxes.first();
        QCOMPARE(box.icon, MsgIcon::Warning);
        QVERIFY2(box.text.startsWith(u"處理程序: (sub_Main)"_s), qPrintable(box.text));
        QVERIFY2(box.text.contains(u"設定檔 "_s + QDir::toNativeSeparators(app().start.iniFile) + u" 的日期格式無法使用"_s),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(named), qPrintable(box.text));
        // The log is read back through the code page because it is written encoded.
        QFile log(app().start.errorFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(codepage::decode(log.readAll()).contains(u"處理程序: (sub_Main)"_s));
    }
};

QTEST_GUILESS_MAIN(TestConnectionSetup)
#include "tst_connectionsetup.moc"
