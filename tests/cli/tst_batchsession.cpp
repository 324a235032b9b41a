/*
 * Drives the batch report program through session start-up, database error reporting, log folder
 * choice, output writing and date argument parsing, using scratch files in a temporary directory.
 * Before each test, init wipes that directory, resets the shared globals and points the settings
 * file and the user state folder into it, so what one test stores or opens cannot reach the next.
 * makeSalesDb builds a small SQLite parameter table through its own named connection. makeReport
 * fills a ReportTarget with a title line and two export rows. Tests then check the globals in
 * app() and the text captured from stdout and stderr.
 */
#include "BatchSession.h"

#include "db/Connection.h"
#include "startup/ConnectionSetup.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/CodePage.h"
#include "db/MessageCatalogue.h"
#include "base/SettingsStore.h"

#include "support/GlobalsGuard.h"
#include "support/StreamCapture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;
using zelmora::support::StreamCapture;

namespace {

// Returns an empty array when the file cannot be opened, so a missing output compares unequal to
// any non-empty expected content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBatchSession : public QObject
{
    Q_OBJECT

private:
    // Holds every file a test makes; init empties and rebuilds it before each test.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes the xxPARAM table with five parameters into file and returns false if opening,
    // creating the table or any insert fails. The connection gets its own name so it cannot clash
    // with connections the program opens.
    bool makeSalesDb(const QString &file)
    {
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"session-fixture"_s);
            db.setDatabaseName(file);
            ok = db.open();
            QSqlQuery q(db);
            // Once ok is false, the && keeps every later exec from running, so the first failure
            // decides the result.
            ok = ok && q.exec(u"CREATE TABLE xxPARAM (ParamID VARCHAR(30) PRIMARY KEY, ParamValue VARCHAR(255), "
                              "Remark VARCHAR(255), UpdDate VARCHAR(19), FileDate VARCHAR(19))"_s);
            // These values feed sessionLoadsWhatTheWindowProgramLoads: OPDATE 2024/5/31 is
            // expected back as 2024/05/31, StoreViewRate 80 as viewRatePercent 80, the lower-case
            // y as Y, and CustCheckType 4 selects the expected deduction label.
            const QList<std::pair<QString, QString>> params = {{u"OPDATE"_s, u"2024/5/31"_s},
                                                               {u"StoreID"_s, u"測試店"_s},
                                                               {u"StoreViewRate"_s, u"80"_s},
                                                               {u"ShiftReportByPOSID"_s, u"y"_s},
                                                               {u"CustCheckType"_s, u"4"_s}};
            for (const auto &[id, value] : params) {
                q.prepare(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"_s);
                q.addBindValue(id);
                q.addBindValue(value);
                ok = ok && q.exec();
            }
            db.close();
        }
        // Qt expects no QSqlDatabase or QSqlQuery for a name to be alive when removeDatabase runs,
        // which is why the inner block ends both first.
        QSqlDatabase::removeDatabase(u"session-fixture"_s);
        return ok;
    }

    // Builds a three-column report whose export rows hold a cell with a comma and a cell with
    // double quotes, so CSV quoting gets exercised. startDocument and endDocument bracket
    // writeReport on the page.
    static void makeReport(output::ReportTarget &target)
    {
        target.resetPage(3);
        target.page.startDocument();
        output::ReportModel model;
        model.exportColumns = 3;
        output::ModelBuilder b(model);
        b.line(u"營業日報表"_s);
        b.exportRow({u"現金"_s, u"1,200"_s, u"有,逗號"_s});
        b.exportRow({u"信用卡"_s, u"\"800\""_s, u"x"_s});
        target.writeReport(std::move(model));
        target.page.endDocument();
    }

private Q_SLOTS:
    // Runs before each test: resets the globals, closes any catalogue left open, empties the
    // temporary folder and recreates bin and conf, so programDir points at an empty bin folder.
    void init()
    {
        support::GlobalsGuard::reset();
        db::closeMessageCatalogue();
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(path(u"bin"_s)));
        QVERIFY(QDir().mkpath(path(u"conf"_s)));
        app().start.programDir = path(u"bin"_s);
        app().start.exeName = u"zelmora-report"_s;
        // The settings file and XDG_STATE_HOME both point into the temporary folder, so stored
        // connection strings and the state folder's logs belong to this test; the log paths
        // expected later under state/zelmora follow from this.
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toLocal8Bit());
        qputenv("XDG_STATE_HOME", path(u"state"_s).toLocal8Bit());
        qunsetenv("ZELMORA_DEV");
        // The INI written in sessionLoadsWhatTheWindowProgramLoads is encoded with this code page,
        // so customerName reads back unchanged only if encoding and decoding agree on it.
        codepage::setName(u"Big5"_s);
    }

    // Drops the shared connection so it does not survive into the next test, whose init deletes
    // the files it may point at.
    void cleanup()
    {
        app().conn.shared.reset();
        qunsetenv("ZELMORA_SETTINGS");
        qunsetenv("XDG_STATE_HOME");
    }

    // A full start with --db and --ini: settings are read from both, the missing message catalogue
    // is only recorded, and the working directory is left as it was.
    void sessionLoadsWhatTheWindowProgramLoads()
    {
        QVERIFY(makeSalesDb(path(u"sales.db"_s)));
        QFile ini(path(u"conf/IDPARAM.INI"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // CRLF line endings and code page bytes are what the INI reader is given here;
        // AmtFmt=General Number is what the test expects to yield oneDecimal 1.
        ini.write("[PARAM]\r\nCustName=" + codepage::encode(u"本店"_s) + "\r\nAmtFmt=General Number\r\n");
        ini.close();
        // POSID comes from the settings store rather than the database and is expected back as
        // app().suite.posId.
        settings::set(u"QN3"_s, u"SYS"_s, u"POSID"_s, u"WS03"_s);

        cli::BatchArgs args;
        args.command = u"daily"_s;
        args.db = path(u"sales.db"_s);
        args.ini = path(u"conf/IDPARAM.INI"_s);
        const QString workingDir = QDir::currentPath();

        // Captures stderr into a file until finish, which returns what was written.
        StreamCapture err(stderr, path(u"stderr.txt"_s));
        auto session = std::make_unique<cli::BatchSession>();
        const int status = session->start(args);
        const QString errors = err.finish();

        QCOMPARE(status, 0);
        // The missing catalogue is recorded, not reported.
        QCOMPARE(errors, QString());
        // The recorder's boxes hold what would have been shown in a window; the first must be the
        // catalogue open error.
        QVERIFY(!session->recorder().boxes.isEmpty());
        QVERIFY(session->recorder().boxes.first().text.startsWith(u"Error Open MSGDB:"_s));

        QCOMPARE(app().start.customerName, u"本店"_s);
        // No LOG folder beside the program's: the logs go where the user can write.
        QCOMPARE(app().start.logFile, path(u"state/zelmora/zelmora-report.LOG"_s));
        QCOMPARE(app().start.errorFile, path(u"state/zelmora/zelmora-report.ERR"_s));
        QCOMPARE(app().suite.opDate, u"2024/05/31"_s);
        QCOMPARE(app().suite.storeName, u"測試店"_s);
        QCOMPARE(app().suite.posId, u"WS03"_s);
        QCOMPARE(app().suite.deductLabel, u"會員抵扣"_s);
        QCOMPARE(app().report.viewRatePercent, 80);
        QCOMPARE(app().report.oneDecimal, 1);
        QCOMPARE(app().report.ShiftReportByPOSID, u"Y"_s);
        QVERIFY(app().conn.shared && app().conn.shared->isOpen());
        // Whatever start does with the current directory, the directory must be back to what it
        // was.
        QCOMPARE(QDir::currentPath(), workingDir);

        // The connections close before the application object goes.
        session.reset();
        QVERIFY(!app().conn.shared);
    }

    // Two ways a database cannot be opened: a connection string naming a file in a folder that
    // does not exist, and a plain path to a missing file. The expected text for the first is built
    // with db::maskPassword, so the password never appears and the test does not depend on how
    // masking looks.
    void databaseThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("shown");
        const QString cntStr = u"Provider=SQLite;Data Source="_s + m_dir.filePath(u"no/such/dir/sales.db"_s)
                               + u";Password=secret;"_s;
        QTest::newRow("connection string")
            << cntStr
            << db::maskPassword(cntStr) + u" (database file not found: "_s + m_dir.filePath(u"no/such/dir/sales.db"_s)
                   + u")"_s;
        const QString missing = m_dir.filePath(u"missing.db"_s);
        QTest::newRow("missing file") << missing << missing + u" (no such file)"_s;
    }

    // Each case must exit with status 1 and write one stderr line naming what could not be opened.
    // The last check shows that opening a missing path does not create the file, which an SQLite
    // open does by default.
    void databaseThatCannotBeOpened()
    {
        QFETCH(QString, db);
        QFETCH(QString, shown);
        cli::BatchArgs args;
        args.command = u"daily"_s;
        args.db = db;
        StreamCapture err(stderr, path(u"stderr.txt"_s));
        cli::BatchSession session;
        const int status = session.start(args);
        const QString errors = err.finish();
        QCOMPARE(status, 1);
        QCOMPARE(errors, u"zelmora-report: cannot open the database: "_s + shown + u"\n"_s);
        QVERIFY(!errors.contains(u"secret"_s));
        QVERIFY(!QFile::exists(m_dir.filePath(u"missing.db"_s)));
    }

    void withoutDbUsesTheStoredConnection()
    {
        // Nothing stored for the application id: one line that says so.
        cli::BatchArgs args;
        args.command = u"daily"_s;
        StreamCapture err(stderr, path(u"stderr.txt"_s));
        cli::BatchSession session;
        // init has just emptied the folder holding settings.ini, so no stored connection string
        // exists for start to fall back on.
        const int status = session.start(args);
        const QString errors = err.finish();
        QCOMPARE(status, 1);
        QCOMPARE(errors, u"zelmora-report: cannot open the database: no connection string is set (give --db)\n"_s);
    }

    // The Access provider only reads, also when the file it names is an
    // SQLite database that could be written.
    void accessProviderOpensReadOnly()
    {
        QVERIFY(makeSalesDb(path(u"sales.db"_s)));
        QVERIFY(startup::connectShared(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + path(u"sales.db"_s),
                                       m_dir.path()));
        // The first connection string uses the provider the comment above calls Access; an UPDATE
        // through it must throw db::DbError even though SQLite itself could write the file.
        QVERIFY_THROWS_EXCEPTION(db::DbError, startup::sharedConnection().executeUpdate(
                                                  u"UPDATE xxPARAM SET ParamValue = 'x' WHERE ParamID = 'OPDATE'"_s));
        // Connecting again with the SQLite provider must give a writable shared connection:
        // setting OPDATE to its own value still counts one affected row.
        QVERIFY(startup::connectShared(u"Provider=SQLite;Data Source="_s + path(u"sales.db"_s), m_dir.path()));
        QCOMPARE(startup::sharedConnection().executeUpdate(u"UPDATE xxPARAM SET ParamValue = ParamValue WHERE ParamID = 'OPDATE'"_s),
                 1);
    }

    // The error log goes into the installation's LOG folder when the user can
    // write there, else into the user's state folder; a LOG folder beside the
    // settings file given with --ini is not the installation's.
    void errorLogFolder_data()
    {
        // installed says whether a LOG folder is made beside bin; expected is relative to the
        // temporary folder.
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installation's LOG") << true << u"LOG/zelmora-report.ERR"_s;
        QTest::newRow("no LOG folder") << false << u"state/zelmora/zelmora-report.ERR"_s;
    }

    void errorLogFolder()
    {
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        if (installed)
            QVERIFY(QDir().mkpath(path(u"LOG"_s)));
        // conf/LOG is made in both rows, beside where an --ini file would sit, so choosing it
        // would fail either row.
        QVERIFY(QDir().mkpath(path(u"conf/LOG"_s)));
        // cleanPath removes a trailing slash or ./ parts, so the comparison does not depend on how
        // the folder path is spelled.
        QCOMPARE(QDir::cleanPath(cli::chooseLogFolder()), path(expected));
        // chooseLogFolder also sets app().start.logFile, with the same base name and the .LOG
        // suffix.
        QCOMPARE(QDir::cleanPath(app().start.logFile), path(expected).replace(u".ERR"_s, u".LOG"_s));
        // The chosen folder must exist afterwards, also in the state-folder row, where nothing in
        // the test creates it.
        QVERIFY(QFileInfo(path(expected)).dir().exists());
    }

    // The batch program never repairs the suite's business date: today stands
    // in for the run, standard error says so, and the database keeps its value.
    void businessDateThatIsNoDateIsNotRepaired()
    {
        QVERIFY(makeSalesDb(path(u"sales.db"_s)));
        // Reads OPDATE through its own connection and is called only after the session is gone, so
        // the value seen is what the file holds.
        const auto storedOpDate = [this] {
            QString value;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"opdate"_s);
                db.setDatabaseName(path(u"sales.db"_s));
                QSqlQuery q(db);
                if (db.open() && q.exec(u"SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"_s) && q.next())
                    value = q.value(0).toString();
                db.close();
            }
            QSqlDatabase::removeDatabase(u"opdate"_s);
            return value;
        };
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"spoil"_s);
            db.setDatabaseName(path(u"sales.db"_s));
            QVERIFY(db.open());
            // Month 13 and day 45 make the stored OPDATE unparseable while it still has the shape
            // of a date.
            QVERIFY(QSqlQuery(db).exec(u"UPDATE xxPARAM SET ParamValue = '2024/13/45' WHERE ParamID = 'OPDATE'"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"spoil"_s);

        cli::BatchArgs args;
        args.command = u"daily"_s;
        args.db = path(u"sales.db"_s);
        StreamCapture err(stderr, path(u"stderr.txt"_s));
        auto session = std::make_unique<cli::BatchSession>();
        // Status 0: a bad business date does not stop the run.
        QCOMPARE(session->start(args), 0);
        const QString errors = err.finish();
        // The expected shape is yyyy/MM/dd, for example 2024/05/31, the same as opDate had in
        // sessionLoadsWhatTheWindowProgramLoads.
        const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_s);
        QCOMPARE(app().suite.opDate, today);
        QCOMPARE(errors, u"zelmora-report: the suite's business date (parameter OPDATE) is no date: today, "_s + today
                             + u", stands in for this run\n"_s);
        // Resetting the session closes its connection before the file is read again.
        session.reset();
        QCOMPARE(storedOpDate(), u"2024/13/45"_s);
    }

    // With both --csv and --text given, nothing goes to stdout; the CSV must equal the target's
    // mirror, and the text file must equal receiptText encoded as UTF-8.
    void outputsWritten()
    {
        output::ReportTarget target;
        makeReport(target);
        cli::BatchArgs args;
        args.csv = path(u"out.csv"_s);
        args.text = path(u"out.txt"_s);
        StreamCapture out(stdout, path(u"stdout.txt"_s));
        QCOMPARE(cli::writeOutputs(target, args, u"zelmora-report"_s), 0);
        QCOMPARE(out.finish(), QString());

        const QByteArray csv = readFile(args.csv);
        QCOMPARE(csv, target.mirror.toCsv());
        // The cell holding a comma is written inside double quotes.
        QVERIFY(csv.contains("\"有,逗號\""));
        const QByteArray text = readFile(args.text);
        QCOMPARE(text, output::receiptText(target.page).toUtf8());
        QVERIFY(text.contains("營業日報表"));
    }

    // With no output options, writeOutputs prints the receipt text to stdout and returns 0.
    void receiptTextToStandardOutputWithoutOutputs()
    {
        output::ReportTarget target;
        makeReport(target);
        StreamCapture out(stdout, path(u"stdout.txt"_s));
        QCOMPARE(cli::writeOutputs(target, cli::BatchArgs{}, u"zelmora-report"_s), 0);
        const QString printed = out.finish();
        QCOMPARE(printed, output::receiptText(target.page));
        QVERIFY(printed.contains(u"營業日報表"_s));
    }

    // Each row sets only one of the two outputs, so only that path can fail.
    void unwritableOutputFails_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::newRow("csv") << true;
        QTest::newRow("text") << false;
    }

    void unwritableOutputFails()
    {
        QFETCH(bool, csv);
        output::ReportTarget target;
        makeReport(target);
        const QString file = path(u"no/such/dir/out"_s);
        cli::BatchArgs args;
        (csv ? args.csv : args.text) = file;
        StreamCapture out(stdout, path(u"stdout.txt"_s));
        StreamCapture err(stderr, path(u"stderr.txt"_s));
        QCOMPARE(cli::writeOutputs(target, args, u"zelmora-report"_s), 1);
        const QString errors = err.finish();
        QCOMPARE(out.finish(), QString());
        // The message is checked only up to the path, because the reason after it is whatever the
        // file system reports.
        QVERIFY2(errors.startsWith(u"zelmora-report: cannot write "_s + file + u": "_s), qPrintable(errors));
        // Exactly one line, and the file must not have been created.
        QCOMPARE(errors.count(u'\n'), 1);
        QVERIFY(!QFile::exists(file));
    }

    // Rows whose expected date is invalid are refusals; says holds the message without the program
    // name prefix and newline, which the test adds before comparing.
    void dateArgument_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QDate>("expected"); // invalid: refused
        QTest::addColumn<QString>("says");
        QTest::newRow("slashes") << u"YYYY/MM/DD"_s << u"2024/5/31"_s << QDate(2024, 5, 31) << QString();
        QTest::newRow("dashes") << u"YYYY/MM/DD"_s << u"2024-05-31"_s << QDate(2024, 5, 31) << QString();
        // Under the ROC pattern the argument is still read as a Gregorian date: 2024-05-31 gives
        // QDate(2024, 5, 31).
        QTest::newRow("ROC calendar") << u"CC/MM/DD"_s << u"2024-05-31"_s << QDate(2024, 5, 31) << QString();
        // YY/MM/DD still accepts a four-digit year in the argument.
        QTest::newRow("two-digit year") << u"YY/MM/DD"_s << u"2024/05/31"_s << QDate(2024, 5, 31) << QString();
        QTest::newRow("month 13") << u"YYYY/MM/DD"_s << u"2024/13/01"_s << QDate()
                                  << u"--date: 2024/13/01 is not a date (write YYYY/MM/DD or YYYY-MM-DD)"_s;
        QTest::newRow("not a date") << u"YYYY/MM/DD"_s << u"yesterday"_s << QDate()
                                    << u"--date: yesterday is not a date (write YYYY/MM/DD or YYYY-MM-DD)"_s;
        // 1999 under YY shows as 99, which reads back as 2099, so the date is refused rather than
        // shifted a century; the message shows the argument's dashes as slashes.
        QTest::newRow("a two-digit year of another century")
            << u"YY/MM/DD"_s << u"1999-12-31"_s << QDate()
            << u"--date: 1999/12/31 cannot be shown under Calendar=YY/MM/DD: it shows as \"99/12/31\", which "
               u"reads as 2099/12/31"_s;
        // ROC years are Gregorian years minus 1911, so 1900 gives -11, which is no date.
        QTest::newRow("before the ROC calendar")
            << u"CC/MM/DD"_s << u"1900/01/01"_s << QDate()
            << u"--date: 1900/01/01 cannot be shown under Calendar=CC/MM/DD: it shows as \"-11/01/01\", which "
               u"is no date"_s;
    }

    void dateArgument()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, argument);
        QFETCH(QDate, expected);
        QFETCH(QString, says);
        StreamCapture err(stderr, path(u"stderr.txt"_s));
        // The brace list starts with the calendar pattern; u"date" is the option name that appears
        // as --date in the messages.
        const std::optional<QDate> date = cli::dateFromArg(argument, u"date"_s, {calendar, u"/"_s, u"'"_s});
        const QString errors = err.finish();
        // A refusal gives an empty optional and one stderr line; an accepted date writes nothing.
        if (!expected.isValid()) {
            QVERIFY(!date);
            QCOMPARE(errors, u"zelmora-report: "_s + says + u"\n"_s);
        } else {
            QCOMPARE(date.value_or(QDate()), expected);
            QCOMPARE(errors, QString());
        }
    }
};

QTEST_MAIN(TestBatchSession)
#include "tst_batchsession.moc"
