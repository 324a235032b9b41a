/*
 * Tests the message catalogue. Each test writes a small SQLite catalogue, a Msg table of MsgID and
 * MsgText, into a temporary bin folder and opens it through startup::openMessageCatalogue. Cases
 * cover substitution of %%1 to %%3 in localMessage and suiteMessage, a missing or non-database
 * file, an ini setting naming another file, a failing query, and reads from another thread. init
 * rebuilds the folder tree, points programDir, iniFile and errorFile into it, and closes any
 * catalogue still open; cleanup closes it again before releasing the globals guard. Results are
 * read from the recorded boxes and beeps and from the decoded error log.
 */
#include "base/AppState.h"
#include "base/CodePage.h"
#include "db/MessageCatalogue.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "startup/Startup.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <semaphore>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

struct MsgRow
{
    QString id;
    QVariant text; // a null QVariant stores NULL
};

// Opens the connection in an inner scope so the QSqlDatabase and QSqlQuery handles are destroyed
// before removeDatabase. Once ok is false, later statements are skipped by the && and false is
// returned. With withTable false only a table named Other is created, so the file opens but has no
// Msg table.
bool writeCatalogue(const QString &path, const QList<MsgRow> &rows, bool withTable = true)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"catalogue-fixture"_s);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        if (withTable) {
            ok = ok && q.exec(u"CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText VARCHAR(255))"_s);
            for (const MsgRow &row : rows) {
                q.prepare(u"INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"_s);
                q.addBindValue(row.id);
                q.addBindValue(row.text);
                ok = ok && q.exec();
            }
        } else {
            ok = ok && q.exec(u"CREATE TABLE Other (x INTEGER)"_s);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"catalogue-fixture"_s);
    return ok;
}

// A null QString becomes "not given", while an empty but non-null one such as u""_s is passed as a
// given empty argument.
std::optional<QString> arg(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

class TestMsgCatalogue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;

    // The folder openMessageCatalogue searches by default; the missing-file test expects
    // programDir + "/IDMSG.MDB" in its message.
    QString binDir() const { return m_dir.filePath(u"bin"_s); }
    QString errLog() const
    {
        QFile file(app().start.errorFile);
        return file.open(QIODevice::ReadOnly) ? codepage::decode(file.readAll()) : QString();
    }
    // Truncates any earlier content. A failed open returns from this helper only, and the failure
    // is recorded for the calling test.
    void writeIni(const QByteArray &content)
    {
        QFile file(app().start.iniFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    void openStandardCatalogue()
    {
        // Two repeats %%1, so every occurrence must be replaced; Null stores a NULL text.
        QVERIFY(writeCatalogue(binDir() + u"/IDMSG.MDB"_s,
                               {{u"Two"_s, u"a %%1 b %%2 c %%1"_s},
                                {u"Three"_s, u"%%1-%%2-%%3"_s},
                                {u"Null"_s, QVariant()},
                                {u"Connect_IDMENU_Fail"_s, u"無法連接選單資料庫"_s}}));
        QVERIFY(startup::openMessageCatalogue());
    }

private Q_SLOTS:
    void init()
    {
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        // Removes the whole temporary folder, so no catalogue, ini or log from the previous test
        // remains before the folders are made again.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(binDir()));
        QVERIFY(QDir().mkpath(m_dir.filePath(u"DAT"_s)));
        app().start.programDir = binDir();
        app().start.exeName = u"ZELMORA"_s;
        app().start.iniFile = m_dir.filePath(u"DAT/IDPARAM.INI"_s);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        // Closes any catalogue still open, so each test starts with none open.
        db::closeMessageCatalogue();
    }

    void cleanup()
    {
        db::closeMessageCatalogue();
        m_globals.reset();
    }

    // Arguments are applied in order, each replacing all occurrences, and one is used only if
    // every earlier one was given. For example "%%1-%%2-%%3" with p1 "%%2" becomes "%%2-%%2-%%3",
    // then p2 "B" gives "B-B-%%3", then "B-B-C". A %%1 brought in by p2 stays, because the p1 step
    // has already run.
    void lookups_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QString>("p3");
        QTest::addColumn<QString>("expected");
        const QString none;
        QTest::newRow("missing key gives the key") << u"ProgStopRun"_s << none << none << none << u"ProgStopRun"_s;
        QTest::newRow("no arguments") << u"Two"_s << none << none << none << u"a %%1 b %%2 c %%1"_s;
        QTest::newRow("p1 only keeps %%2") << u"Two"_s << u"X"_s << none << none << u"a X b %%2 c X"_s;
        QTest::newRow("p1 and p2, all occurrences") << u"Two"_s << u"X"_s << u"Y"_s << none << u"a X b Y c X"_s;
        QTest::newRow("p2 without p1 unused") << u"Two"_s << none << u"Y"_s << none << u"a %%1 b %%2 c %%1"_s;
        QTest::newRow("p3 without p2 unused") << u"Three"_s << u"A"_s << none << u"C"_s << u"A-%%2-%%3"_s;
        QTest::newRow("%%2 inside p1 replaced later") << u"Three"_s << u"%%2"_s << u"B"_s << u"C"_s << u"B-B-C"_s;
        QTest::newRow("%%1 inside p2 stays") << u"Three"_s << u"A"_s << u"%%1"_s << u"C"_s << u"A-%%1-C"_s;
        QTest::newRow("empty p1 is given") << u"Three"_s << u""_s << u"B"_s << none << u"-B-%%3"_s;
        QTest::newRow("null text gives empty") << u"Null"_s << u"X"_s << none << none << QString();
        QTest::newRow("key compared exactly") << u"two"_s << none << none << none << u"two"_s;
    }

    void lookups()
    {
        QFETCH(QString, key);
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QString, p3);
        QFETCH(QString, expected);
        openStandardCatalogue();
        QCOMPARE(startup::localMessage(key, arg(p1), arg(p2), arg(p3)), expected);
        // Both lookups must give the same result for every row of this catalogue.
        QCOMPARE(startup::suiteMessage(key, arg(p1), arg(p2), arg(p3)), expected);
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(errLog().isEmpty());
    }

    // A missing file raises an Information box naming the path, stores the same text in
    // app().start.message, and does not beep.
    void missingFileAnnouncedAndLookupsEmpty()
    {
        QVERIFY(!startup::openMessageCatalogue());
        const QString expected = u"Error Open MSGDB:"_s + binDir() + u"/IDMSG.MDB"_s;
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().text, expected);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Information);
        QCOMPARE(app().start.message, expected);
        QCOMPARE(m_ui.beeps, 0);

        // Later lookups fail silently with the empty text, logged under their own names.
        QCOMPARE(startup::localMessage(u"ProgStopRun"_s), QString());
        // Both lookups now return empty without a further box, each logging under its own
        // procedure name.
        QCOMPARE(startup::suiteMessage(u"Connect_IDMENU_Fail"_s), QString());
        QCOMPARE(m_ui.boxes.size(), 1);
        const QString log = errLog();
        QVERIFY2(log.contains(u"處理程序: (LocalMsg)"_s), qPrintable(log));
        QVERIFY2(log.contains(u"處理程序: (IDMSG)"_s), qPrintable(log));
    }

    void settingNamesFileRelativeToProgramDir()
    {
        // Written for the suite's Windows programs, with "\" and a ".." step.
        writeIni("[PARAM]\r\nIDMSG=..\\DAT\\IDMSG.db\r\n");
        QVERIFY(writeCatalogue(m_dir.filePath(u"DAT/IDMSG.db"_s), {{u"Two"_s, u"%%1!"_s}}));
        QVERIFY(startup::openMessageCatalogue());
        QCOMPARE(startup::localMessage(u"Two"_s, u"hi"_s), u"hi!"_s);

        db::closeMessageCatalogue();
        writeIni("[PARAM]\r\nIDMSG=../DAT/none.db\r\n");
        QVERIFY(!startup::openMessageCatalogue());
        // The failing path is programDir joined with the setting as written, without "..", being
        // resolved in the message.
        QCOMPARE(m_ui.boxes.last().text, u"Error Open MSGDB:"_s + binDir() + u"/../DAT/none.db"_s);
    }

    // Unlike a missing file, a file that exists but is no database raises a Warning box named
    // InitMsgDB, with one beep, and leaves no catalogue open.
    void fileThatIsNoDatabaseWarns()
    {
        QFile file(binDir() + u"/IDMSG.MDB"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is a plain text file, not a message database\n").repeated(100));
        file.close();
        QVERIFY(!startup::openMessageCatalogue());
        QVERIFY(!db::isMessageCatalogueOpen());
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY2(m_ui.boxes.first().text.startsWith(u"處理程序: (InitMsgDB)"_s), qPrintable(m_ui.boxes.first().text));
        QCOMPARE(m_ui.beeps, 1);
    }

    void failingQueryLogsSilently()
    {
        // The file opens as a database but has no Msg table, so opening succeeds and only the
        // lookup's query fails.
        QVERIFY(writeCatalogue(binDir() + u"/IDMSG.MDB"_s, {}, false));
        QVERIFY(startup::openMessageCatalogue());
        // The query failure is silent: the lookup returns empty, with no box or beep, and only a
        // log record.
        QCOMPARE(startup::localMessage(u"ProgStopRun"_s, u"x"_s), QString());
        QVERIFY(m_ui.boxes.isEmpty());
        QCOMPARE(m_ui.beeps, 0);
        QVERIFY(errLog().contains(u"處理程序: (LocalMsg)"_s));
    }

    // The web server checks rights on threads of its own: they read the
    // catalogue open now, though another thread opened it.
    void otherThreadsReadTheCatalogueOpenNow()
    {
        openStandardCatalogue();
        // The three semaphores step the threads in turn: the reader looks up, the main thread
        // opens other.db, the reader looks again, the main thread closes, and the reader looks a
        // last time.
        std::binary_semaphore looked(0), reopened(0), closed(0);
        QString first, afterReopening, afterClosing;
        std::thread reader([&] {
            first = startup::localMessage(u"Connect_IDMENU_Fail"_s);
            looked.release();
            reopened.acquire();
            afterReopening = startup::localMessage(u"Two"_s, u"x"_s);
            looked.release();
            closed.acquire();
            afterClosing = startup::localMessage(u"Two"_s, u"x"_s);
        });
        looked.acquire();
        QVERIFY(writeCatalogue(m_dir.filePath(u"DAT/other.db"_s), {{u"Two"_s, u"other %%1"_s}}));
        db::openMessageCatalogue(m_dir.filePath(u"DAT/other.db"_s));
        reopened.release();
        looked.acquire();
        db::closeMessageCatalogue();
        closed.release();
        reader.join();

        // The first result comes from the catalogue the main thread opened before the reader
        // started.
        QCOMPARE(first, u"無法連接選單資料庫"_s);
        QCOMPARE(afterReopening, u"other x"_s);
        QCOMPARE(afterClosing, QString());
        const QString log = errLog();
        // Only the lookup made after closing fails, so exactly one LocalMsg record is expected.
        QCOMPARE(log.count(u"處理程序: (LocalMsg)"_s), 1);
        QVERIFY2(log.contains(u"Object variable or With block variable not set"_s), qPrintable(log));
    }
};

// Creates a QCoreApplication without a GUI, runs every slot and returns the failure count.
QTEST_GUILESS_MAIN(TestMsgCatalogue)
#include "tst_messagecatalogue.moc"
