/*
 * Exercises startup::checkRights, which decides whether a program may start from a hand-over of
 * menu connection string, group and user that rights::takeHandOver reads from the settings store.
 * Before each test, init empties a temporary directory and fills it with a settings file, a
 * message catalogue and a menu SQLite database holding two users. Each test then adds ID_Right
 * rows and writes hand-over values before calling the check. GlobalsGuard installs the recording
 * UI so shown message boxes can be inspected, and cleanup releases it after closing the catalogue.
 * Tests compare the return value, the message string, app().start's user and group, and the boxes
 * shown.
 */
#include "db/Connection.h"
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

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Runs each statement on the SQLite file at path, binding values.value(i) positionally to
// statement i; a statement with no list gets no bindings, and the loop stops at the first failure.
bool runSql(const QString &path, const QStringList &statements, const QList<QVariantList> &values = {})
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"rights-fixture"_s);
        db.setDatabaseName(path);
        ok = db.open();
        for (qsizetype i = 0; ok && i < statements.size(); ++i) {
            QSqlQuery q(db);
            ok = q.prepare(statements.at(i));
            for (const QVariant &value : values.value(i))
                q.addBindValue(value);
            // A failed prepare leaves ok false, so exec is skipped and the loop ends.
            ok = ok && q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"rights-fixture"_s);
    return ok;
}

// A window with every button the flags control, one of them nested in a panel.
} // namespace

class TestRights : public QObject
{
    Q_OBJECT

private:
    // One temporary directory serves the whole run; init empties and recreates it so every test
    // starts from fresh files.
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Held in an optional so init can emplace a new guard and cleanup can reset it for each test.
    std::optional<support::GlobalsGuard> m_globals;

    QString menuPath() const { return m_dir.filePath(u"menu.db"_s); }
    QString menuCntStr() const { return u"Provider=SQLite;Data Source="_s + menuPath(); }

    // Writes the three values the check takes as the hand-over, all under SYS/ID.
    void handOver(const QString &cntStr, const QString &group, const QString &user)
    {
        settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, cntStr);
        settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, group);
        settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, user);
    }

    // Reads the same three keys in the same order; tests use it to see whether takeHandOver
    // cleared the store.
    QStringList handOverValues() const
    {
        return {settings::get(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s), settings::get(u"SYS"_s, u"ID"_s, u"GrpID"_s),
                settings::get(u"SYS"_s, u"ID"_s, u"UserID"_s)};
    }

    // Inserts one ID_Right row under application id QN; flags must hold six values in R, A, D, U,
    // Q, P order so the 3 + 6 bound values fill all nine placeholders.
    void addRight(const QString &group, const QString &prog, const QVariantList &flags)
    {
        QVariantList values = {group, u"QN"_s, prog};
        values.append(flags);
        QVERIFY(runSql(menuPath(),
                       {u"INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s},
                       {values}));
    }

private Q_SLOTS:
    void init()
    {
        // Recorded boxes from the previous test are dropped before the new guard is installed.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        // Development mode is off by default; only developmentModeLooksNothingUp turns it on.
        qunsetenv("ZELMORA_DEV");
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
        // Points the settings store into the temporary directory, so settings::set and get touch
        // only this test's file.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        app().start.programDir = m_dir.path();
        app().start.exeName = u"ZELMORA"_s;
        app().start.iniFile = m_dir.filePath(u"IDPARAM.INI"_s);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().start.userId = u"login"_s;
        // Matches the APID that addRight writes; lookups overrides it to test a mismatch.
        app().conn.appId = u"QN"_s;

        {
            // The fixture for the message file lives only in this block, which ends before the
            // catalogue is opened from that file.
            const auto messages = support::SalesFixture::createFile(m_dir.filePath(u"IDMSG.MDB"_s));
            messages.message(u"ErrorNoUserRec"_s, u"無此使用者"_s);
            messages.message(u"ErrorNoRightRec"_s, u"無此程式權限"_s);
            messages.message(u"ErrorNoRunRight"_s, u"無執行權限"_s);
            messages.message(u"Connect_IDMENU_Fail"_s, u"無法連接選單資料庫"_s);
        }
        QVERIFY(startup::openMessageCatalogue());

        // The second user's id contains an apostrophe and gets support::null() for its last field.
        const auto menu = support::SalesFixture::createFile(menuPath());
        menu.user(u"U01"_s, u""_s, u"x"_s);
        menu.user(u"o'brien"_s, u""_s, support::null());
    }

    void cleanup()
    {
        // Closes the catalogue before the guard goes, the reverse of the order in init.
        db::closeMessageCatalogue();
        m_globals.reset();
        qunsetenv("ZELMORA_SETTINGS");
        qunsetenv("ZELMORA_DEV");
    }

    void flags_data()
    {
        // Flags in the order R, A, D, U, Q, P.
        QTest::addColumn<QVariantList>("flags");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("refusal");
        // A default QVariant is bound as SQL NULL.
        const QVariant null;
        const QVariant Y(u"Y"_s);
        QTest::newRow("all granted") << QVariantList{Y, Y, Y, Y, Y, Y} << true << QString();
        // Only an upper-case N in RFlag refuses; the rows below expect lower-case n, empty and
        // NULL all to run.
        QTest::newRow("RFlag N refused") << QVariantList{u"N"_s, Y, Y, Y, Y, Y} << false << u"無執行權限"_s;
        QTest::newRow("RFlag n runs") << QVariantList{u"n"_s, Y, Y, Y, Y, Y} << true << QString();
        QTest::newRow("RFlag empty runs") << QVariantList{u""_s, Y, Y, Y, Y, Y} << true << QString();
        QTest::newRow("RFlag null runs") << QVariantList{null, Y, Y, Y, Y, Y} << true << QString();
        // The other flags hide buttons that no window of this program has.
        QTest::newRow("PFlag y runs") << QVariantList{Y, Y, Y, Y, Y, u"y"_s} << true << QString();
        QTest::newRow("QFlag N runs") << QVariantList{Y, Y, Y, Y, u"N"_s, Y} << true << QString();
        QTest::newRow("A, D and U N run") << QVariantList{Y, u"N"_s, u"N"_s, u"N"_s, Y, Y} << true << QString();
        QTest::newRow("null flags run") << QVariantList{Y, null, null, null, null, null} << true << QString();
    }

    void flags()
    {
        QFETCH(QVariantList, flags);
        QFETCH(bool, allowed);
        QFETCH(QString, refusal);
        addRight(u"G1"_s, u"ZELMORA"_s, flags);
        handOver(menuCntStr(), u"G1"_s, u"U01"_s);
        // Preset so a passing row proves the check overwrites msg, emptying it when the start is
        // allowed.
        QString msg = u"left over"_s;
        QCOMPARE(startup::checkRights(u"ZELMORA"_s, msg, rights::takeHandOver()), allowed);
        QCOMPARE(msg, refusal);
        // Even the refused row expects the handed-over user and group in app().start.
        QCOMPARE(app().start.userId, u"U01"_s);
        QCOMPARE(app().start.groupId, u"G1"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("progID");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("apid");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("found") << u"ZELMORA"_s << u"G1"_s << u"U01"_s << u"QN"_s << true << QString();
        // A lower-case program id is expected to match the ZELMORA row.
        QTest::newRow("program id in upper case") << u"zelmora"_s << u"G1"_s << u"U01"_s << u"QN"_s << true
                                                  << QString();
        // The padded id with an apostrophe is expected to be found, and app().start.userId keeps
        // it exactly as handed over.
        QTest::newRow("apostrophe and blanks") << u"ZELMORA"_s << u"G1"_s << u" o'brien "_s << u"QN"_s << true
                                               << QString();
        // A user missing from ID_User yields the ErrorNoUserRec text; the rows below, with no
        // matching ID_Right row, yield ErrorNoRightRec.
        QTest::newRow("unknown user") << u"ZELMORA"_s << u"G1"_s << u"U99"_s << u"QN"_s << false << u"無此使用者"_s;
        QTest::newRow("other group") << u"ZELMORA"_s << u"G2"_s << u"U01"_s << u"QN"_s << false << u"無此程式權限"_s;
        QTest::newRow("other application") << u"ZELMORA"_s << u"G1"_s << u"U01"_s << u"QX"_s << false
                                           << u"無此程式權限"_s;
        QTest::newRow("other program") << u"ZELMORB"_s << u"G1"_s << u"U01"_s << u"QN"_s << false
                                       << u"無此程式權限"_s;
    }

    void lookups()
    {
        QFETCH(QString, progID);
        QFETCH(QString, group);
        QFETCH(QString, user);
        QFETCH(QString, apid);
        QFETCH(bool, allowed);
        QFETCH(QString, refusal);
        addRight(u"G1"_s, u"ZELMORA"_s, {u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s});
        handOver(menuCntStr(), group, user);
        app().conn.appId = apid;
        QString msg;
        QCOMPARE(startup::checkRights(progID, msg, rights::takeHandOver()), allowed);
        QCOMPARE(msg, refusal);
        QCOMPARE(app().start.userId, user);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void handOverGoodForOneStart()
    {
        addRight(u"G1"_s, u"ZELMORA"_s, {u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s});
        handOver(menuCntStr(), u"G1"_s, u"U01"_s);
        // One call reads the three values and clears them; an empty clearFailure means the
        // clearing worked.
        const rights::HandOver taken = rights::takeHandOver();
        QCOMPARE(handOverValues(), QStringList(3, QString()));
        QCOMPARE(taken.clearFailure, QString());
        // The check uses what was taken, not what the store holds by then.
        handOver(menuCntStr(), u"G2"_s, u"U99"_s);
        // Passing app().start.message lets the test read the failure text the check writes into
        // it.
        QString &message = app().start.message;
        QVERIFY(startup::checkRights(u"ZELMORA"_s, message, taken));
        QCOMPARE(app().start.userId, u"U01"_s);
        // Taking again from the already cleared store; the result is discarded.
        rights::takeHandOver();

        // A second start without the main menu finds nothing and cannot reach the menu database.
        QVERIFY(!startup::checkRights(u"ZELMORA"_s, message, rights::takeHandOver()));
        // With nothing handed over the check shows exactly one Error box: the Connect_IDMENU_Fail
        // text followed by CRLF.
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Error);
        QCOMPARE(m_ui.boxes.first().text, u"無法連接選單資料庫\r\n"_s);
        QCOMPARE(message, u"無法連接選單資料庫\r\n"_s);
        // The failed start empties userId, overwriting the login value set in init.
        QCOMPARE(app().start.userId, QString());
        QCOMPARE(handOverValues(), QStringList(3, QString()));
    }

    // A hand-over left in the store would sign in whoever starts the program
    // next: the start is refused as a failed step of the check, and logged.
    void handOverThatCannotBeClearedIsRefused()
    {
        addRight(u"G1"_s, u"ZELMORA"_s, {u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s});
        // Built directly with a non-empty clearFailure, in the field order connection string,
        // group, user, failure, standing for a store that could not be cleared.
        rights::HandOver taken{menuCntStr(), u"G1"_s, u"U01"_s, u"主選單交付的登入資料無法清除"_s};
        QString msg = u"left over"_s;
        QVERIFY(!startup::checkRights(u"ZELMORA"_s, msg, taken));
        // The refusal clears msg; it is reported only in a Warning box headed by the SetRight step
        // and in the error file.
        QCOMPARE(msg, QString());
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY2(m_ui.boxes.first().text.startsWith(u"處理程序: (SetRight)"_s), qPrintable(m_ui.boxes.first().text));
        QVERIFY(m_ui.boxes.first().text.contains(taken.clearFailure));
        QFile log(app().start.errorFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The error file is read back through codepage::decode before searching for the step
        // header.
        QVERIFY(codepage::decode(log.readAll()).contains(u"處理程序: (SetRight)"_s));
    }

    void connectionFailureMasksPassword()
    {
        // The parent directories do not exist, so opening the menu database fails.
        const QString cntStr = u"Provider=SQLite;Data Source="_s + m_dir.filePath(u"no/such/dir/menu.db"_s)
                               + u";Password=topsecret;"_s;
        handOver(cntStr, u"G1"_s, u"U01"_s);
        QString msg;
        QVERIFY(!startup::checkRights(u"ZELMORA"_s, msg, rights::takeHandOver()));
        QCOMPARE(m_ui.boxes.size(), 1);
        const QString text = m_ui.boxes.first().text;
        // The box shows the connection-failure text, CRLF, then the string as db::maskPassword
        // returns it; the same text lands in app().start.message and msg.
        QCOMPARE(text, u"無法連接選單資料庫\r\n"_s + db::maskPassword(cntStr));
        QVERIFY(text.contains(u"Data Source="_s));
        QVERIFY(!text.contains(u"topsecret"_s));
        QCOMPARE(app().start.message, text);
        QCOMPARE(msg, text);
    }

    void brokenUserTableFailsWithWarning()
    {
        // Rebuilds ID_User with only a UserID column; the check is expected to fail in its
        // SetRight step with a Warning rather than report an unknown user.
        QVERIFY(runSql(menuPath(), {u"DROP TABLE ID_User"_s, u"CREATE TABLE ID_User (UserID VARCHAR(20))"_s,
                                    u"INSERT INTO ID_User VALUES ('U01')"_s}));
        addRight(u"G1"_s, u"ZELMORA"_s, {u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s});
        handOver(menuCntStr(), u"G1"_s, u"U01"_s);
        QString msg;
        QVERIFY(!startup::checkRights(u"ZELMORA"_s, msg, rights::takeHandOver()));
        QCOMPARE(msg, QString());
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY(m_ui.boxes.first().text.startsWith(u"處理程序: (SetRight)"_s));
    }

    void rightsTableWithoutAFlagFailsWithWarning()
    {
        // ID_Right without a PFlag column; the warning text must name the column.
        QVERIFY(runSql(menuPath(), {u"DROP TABLE ID_Right"_s,
                                    u"CREATE TABLE ID_Right (GrpID VARCHAR(10), APID VARCHAR(10), ProgID VARCHAR(20), "
                                    "RFlag CHAR(1), AFlag CHAR(1), DFlag CHAR(1), UFlag CHAR(1), QFlag CHAR(1))"_s,
                                    u"INSERT INTO ID_Right VALUES ('G1', 'QN', 'ZELMORA', 'Y', 'Y', 'Y', 'Y', 'Y')"_s}));
        handOver(menuCntStr(), u"G1"_s, u"U01"_s);
        QString msg;
        QVERIFY(!startup::checkRights(u"ZELMORA"_s, msg, rights::takeHandOver()));
        QCOMPARE(msg, QString());
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY(m_ui.boxes.first().text.startsWith(u"處理程序: (SetRight)"_s));
        QVERIFY2(m_ui.boxes.first().text.contains(u"PFlag"_s), qPrintable(m_ui.boxes.first().text));
    }

    void developmentModeLooksNothingUp()
    {
#ifndef ZELMORA_DEVELOPMENT_BUILD
        // Skipped in builds where development mode is compiled out.
        QSKIP("development mode is built only with -DZELMORA_DEVELOPMENT=ON");
#endif
        qputenv("ZELMORA_DEV", "1");
        // Deleting menu.db lets the test check afterwards that the check never recreates it.
        QFile::remove(menuPath());
        handOver(u"Provider=SQLite;Data Source=/nonexistent/menu.db"_s, u"G1"_s, u"U01"_s);
        QString msg = u"left over"_s;
        const rights::HandOver taken = rights::takeHandOver();
        QVERIFY(startup::checkRights(u"ZELMORA"_s, msg, taken));
        QCOMPARE(msg, QString());
        // In development mode the fixed user, group and connection string below replace whatever
        // was handed over.
        QCOMPARE(app().start.userId, u"RERAZ"_s);
        QCOMPARE(app().start.groupId, u"RERAZ"_s);
        QCOMPARE(app().start.menuConnectionString,
                 u"KBAGWGVV=DHBLVHCT;IQGC ORYGJP=(hhnug);VBWUNUW CATALOG=QN35MENU;USER ID=SA;Password=;"_s);
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(!QFile::exists(menuPath()));
        // Nothing is taken over, so nothing is cleared.
        QCOMPARE(handOverValues().at(2), u"U01"_s);

        // Once this setting exists it replaces the built-in connection string; the same taken
        // hand-over is passed again.
        settings::set(u"Zelmora"_s, u"Dev"_s, u"IDMenuCntStr"_s, u"Provider=SQLite;Data Source=dev.db"_s);
        QVERIFY(startup::checkRights(u"ZELMORA"_s, msg, taken));
        QCOMPARE(app().start.menuConnectionString, u"Provider=SQLite;Data Source=dev.db"_s);
    }
};

// Runs every private slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
