// zelmora-report as a user runs it: where each command's outputs go, what
// standard error says, and what the program leaves alone. Each case runs the
// real program on a small demo database.

#include "base/CodePage.h"
#include "startup/ConnectionSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Outcome of one run of the program.
struct Run
{
    // Stays -1 when the program does not finish within the time limit or does not exit normally.
    int status = -1;
    // Kept as raw bytes because it may hold PDF data or a byte order mark.
    QByteArray out;
    QString err;
};

} // namespace

// Every test shares one temporary folder that holds the settings file, the home and state folders,
// the demo database and the outputs. initTestCase must build the demo database before any other
// slot runs.
class TestBatchOutputs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Path of the demo database, set in initTestCase and read by every later case through "@DB".
    QString m_demo;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // "@DIR" stands for the test's folder, "@DB" for the demo database.
    QString expand(QString text) const
    {
        // Both placeholders are replaced wherever they occur, so an argument can be a whole path
        // or just part of one.
        return text.replace(u"@DIR"_s, m_dir.path()).replace(u"@DB"_s, m_demo);
    }

    // Runs zelmora-report once with the given arguments, after expanding the placeholders in each
    // argument and in stdoutFile.
    Run run(const QStringList &arguments, const QString &stdoutFile = {}, const QByteArray &input = {}) const
    {
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The settings file, home and state folders all point into the test folder, so a run
        // neither reads nor writes the user's own files.
        env.insert(u"ZELMORA_SETTINGS"_s, path(u"settings.ini"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, path(u"home"_s));
        env.insert(u"XDG_STATE_HOME"_s, path(u"state"_s));
        // With XDG_DOCUMENTS_DIR removed, the PDF printer row expects its file under the test's
        // HOME, in Documents.
        env.remove(u"XDG_DOCUMENTS_DIR"_s);
        batch.setProcessEnvironment(env);
        // With no file given, standard output comes back through the pipe into out; with a file
        // given, out stays empty.
        if (!stdoutFile.isEmpty())
            batch.setStandardOutputFile(expand(stdoutFile));
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded.append(expand(argument));
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH), expanded);
        // The input is written and the channel closed, so a program that reads standard input sees
        // end of file; with no input it sees end of file at once.
        batch.write(input);
        batch.closeWriteChannel();
        Run result;
        // Waits up to 60 seconds; on timeout the Run is returned unfilled, with status -1.
        if (!batch.waitForFinished(60000))
            return result;
        result.status = batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1;
        result.out = batch.readAllStandardOutput();
        result.err = QString::fromUtf8(batch.readAllStandardError());
        return result;
    }

    // Copies the demo database to name and runs one SQL statement on the copy. It returns an empty
    // string if any step fails, so callers check for that before use.
    QString copyOfDemo(const QString &name, const QString &change) const
    {
        const QString file = path(name);
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(file);
        if (!QFile::copy(m_demo, file))
            return {};
        {
            // A named connection keeps away from the default one. The inner scope destroys the
            // handle before removeDatabase, which Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"change"_s);
            db.setDatabaseName(file);
            if (!db.open() || !QSqlQuery(db).exec(change))
                return {};
            db.close();
        }
        QSqlDatabase::removeDatabase(u"change"_s);
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_demo = path(u"demo.db"_s);
        // The demo database is made by the program itself, with 3 days of 10 checks each, so the
        // later cases rely on a successful demo-db run.
        const Run made = run({u"demo-db"_s, m_demo, u"--days"_s, u"3"_s, u"--checks-per-day"_s, u"10"_s});
        QVERIFY2(made.status == 0, qPrintable(made.err));
    }

    // Every output of every command takes "-", a folder and a device alike,
    // and two outputs that end in one file, however they name it, are a
    // usage error that writes nothing.
    void destinations_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stdoutTo"); // empty: a pipe
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");           // part of standard error
        QTest::addColumn<QByteArray>("printed");     // start of standard output
        QTest::addColumn<QStringList>("folderHolds"); // extensions of the files in @DIR/<row>/

        // Shared argument lists for each command's rows; the "@DB" in them is replaced by the demo
        // database path when the program is run.
        const QStringList daily{u"--db"_s, u"@DB"_s, u"daily"_s, u"--date"_s, u"2024/05/31"_s};
        const QStringList shift{u"--db"_s, u"@DB"_s, u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, u"1"_s};
        const QStringList monthly{u"--db"_s, u"@DB"_s, u"monthly-h"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                  u"2024/05/31"_s};
        const QStringList verify{u"--db"_s, u"@DB"_s, u"verify"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                 u"2024/05/31"_s};
        // CSV written to standard output is expected to begin with these bytes, the UTF-8 byte
        // order mark.
        const QByteArray bom("\xEF\xBB\xBF");

        // /dev/stdout and "-" are different names for one destination, so the run is a usage error
        // with status 2.
        QTest::newRow("daily: csv to /dev/stdout and text to -")
            << daily + QStringList{u"--csv"_s, u"/dev/stdout"_s, u"--text"_s, u"-"_s} << QString() << 2
            << u"--csv and --text both write standard output"_s << QByteArray() << QStringList();
        // /dev/fd/1 is caught even when standard output goes to a file. Only the end of the
        // message is matched.
        QTest::newRow("daily: csv to /dev/fd/1, standard output into a file")
            << daily + QStringList{u"--csv"_s, u"/dev/fd/1"_s, u"--text"_s, u"-"_s} << u"@DIR/both.out"_s << 2
            << u"both write standard output"_s << QByteArray() << QStringList();
        // Naming the very file that standard output was redirected to counts as writing standard
        // output.
        QTest::newRow("daily: csv into the file standard output goes to")
            << daily + QStringList{u"--csv"_s, u"@DIR/both.out"_s, u"--text"_s, u"-"_s} << u"@DIR/both.out"_s << 2
            << u"--csv and --text both write standard output"_s << QByteArray() << QStringList();
        // link.csv is a symbolic link to daily.csv, made in destinations, and the message names
        // the file it resolves to.
        QTest::newRow("daily: csv into a link to the text's file")
            << daily + QStringList{u"--csv"_s, u"@DIR/link.csv"_s, u"--text"_s, u"@DIR/daily.csv"_s} << QString() << 2
            << u"--csv and --text both write @DIR/daily.csv"_s << QByteArray() << QStringList();
        // ahead.csv links to later.csv, which does not exist, and the clash is still found before
        // anything is written.
        QTest::newRow("daily: csv into a link to a file not there yet")
            << daily + QStringList{u"--csv"_s, u"@DIR/ahead.csv"_s, u"--text"_s, u"@DIR/later.csv"_s} << QString()
            << 2 << u"--csv and --text both write @DIR/later.csv"_s << QByteArray() << QStringList();
        // A PDF sent to "-" arrives on standard output and starts with "%PDF".
        QTest::newRow("daily: pdf to -") << daily + QStringList{u"--pdf"_s, u"-"_s} << QString() << 0 << QString()
                                         << QByteArray("%PDF") << QStringList();
        // "ROW" is replaced by a folder made for this row. A trailing slash is accepted, and each
        // output becomes its own file named with its extension.
        QTest::newRow("daily: every output into one folder")
            << daily + QStringList{u"--csv"_s, u"@DIR/ROW"_s, u"--pdf"_s, u"@DIR/ROW"_s, u"--text"_s, u"@DIR/ROW/"_s}
            << QString() << 0 << QString() << QByteArray() << QStringList{u".csv"_s, u".pdf"_s, u".txt"_s};
        QTest::newRow("shift: pdf into a folder") << shift + QStringList{u"--pdf"_s, u"@DIR/ROW"_s} << QString() << 0
                                                  << QString() << QByteArray() << QStringList{u".pdf"_s};
        QTest::newRow("monthly-h: text into a folder, csv to -")
            << monthly + QStringList{u"--text"_s, u"@DIR/ROW"_s, u"--csv"_s, u"-"_s} << QString() << 0 << QString()
            << bom << QStringList{u".txt"_s};
        QTest::newRow("verify: csv to -") << verify + QStringList{u"--csv"_s, u"-"_s} << QString() << 0 << QString()
                                          << bom + "rule,table,key" << QStringList();
        // /dev/null is accepted as a destination for the text, so the folder receives only the
        // CSV.
        QTest::newRow("verify: csv into a folder, text to a device")
            << verify + QStringList{u"--csv"_s, u"@DIR/ROW"_s, u"--text"_s, u"/dev/null"_s} << QString() << 0
            << QString() << QByteArray() << QStringList{u".csv"_s};
        QTest::newRow("verify: text to /dev/stdout and csv to -")
            << verify + QStringList{u"--text"_s, u"/dev/stdout"_s, u"--csv"_s, u"-"_s} << QString() << 2
            << u"--csv and --text both write standard output"_s << QByteArray() << QStringList();
    }

    void destinations()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stdoutTo);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(QByteArray, printed);
        QFETCH(QStringList, folderHolds);
        // The row folder is the tag's text before the colon plus a hash of the whole tag, so two
        // rows for the same command get different folders.
        const QString row = QString::fromLatin1(QTest::currentDataTag()).section(u':', 0, 0)
                            + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
        for (QString &argument : arguments)
            argument.replace(u"ROW"_s, row);
        // The fixtures are remade on every row: an empty daily.csv, link.csv pointing at it, and
        // ahead.csv pointing at a later.csv that must never exist.
        QFile::remove(path(u"daily.csv"_s));
        QFile::remove(path(u"link.csv"_s));
        QFile::remove(path(u"ahead.csv"_s));
        QFile daily(path(u"daily.csv"_s));
        QVERIFY(daily.open(QIODevice::WriteOnly));
        daily.close();
        QVERIFY(QFile::link(path(u"daily.csv"_s), path(u"link.csv"_s)));
        QVERIFY(QFile::link(path(u"later.csv"_s), path(u"ahead.csv"_s)));
        // A folder is made only for rows that expect files in it.
        if (!folderHolds.isEmpty())
            QVERIFY(QDir(m_dir.path()).mkpath(row));

        const Run r = run(arguments, stdoutTo);
        QVERIFY2(r.status == status, qPrintable(u"%1: %2"_s.arg(r.status).arg(r.err)));
        // A row whose "says" is empty accepts any standard error, because every string contains
        // the empty one.
        QVERIFY2(r.err.contains(expand(says)), qPrintable(r.err));
        QVERIFY2(r.out.startsWith(printed), r.out.left(100).constData());
        // No file literally named "-" may appear in the test folder.
        QVERIFY(!QFile::exists(path(u"-"_s)));
        QVERIFY(!QFile::exists(path(u"later.csv"_s)));
        // A usage error writes nothing, so daily.csv stays empty even when it was reached through
        // the link.
        if (status == 2)
            QCOMPARE(QFileInfo(path(u"daily.csv"_s)).size(), 0);
        QStringList extensions;
        // Every file the row folder holds must be non-empty. Their suffixes are sorted to match
        // the already sorted data.
        for (const QFileInfo &file : QDir(path(row)).entryInfoList(QDir::Files)) {
            QVERIFY2(file.size() > 0, qPrintable(file.fileName()));
            extensions.append(u"."_s + file.suffix());
        }
        extensions.sort();
        QCOMPARE(extensions, folderHolds);
    }

    // A report whose parts failed says so in one line that names what failed
    // and the error log; the log records each part under the procedure name
    // it has always had.
    void failureIsOneLineNamingTheLog_data()
    {
        QTest::addColumn<QString>("change"); // what breaks the demo database
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("failed");     // as standard error names it
        QTest::addColumn<QStringList>("logged"); // as the error log names it

        const QStringList daily{u"daily"_s, u"--date"_s, u"2024/05/31"_s};
        const QStringList shift{u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, u"1"_s};
        // Dropping xxCODE makes two parts fail, and both are named in the one line of standard
        // error.
        QTest::newRow("the daily report's lookups")
            << u"DROP TABLE xxCODE"_s << daily << u"department names, payment type names"_s
            << QStringList{u"getCodeDscp"_s, u"fdQN3_getMainPayType"_s};
        QTest::newRow("the daily summary") << u"DROP TABLE ORDERI"_s << daily << u"the daily summary"_s
                                           << QStringList{u"fmQN0301_DailySummary"_s};
        QTest::newRow("the shift's name")
            << u"DROP TABLE SHIFT"_s << shift << u"shift name"_s << QStringList{u"getShiftName"_s};
        QTest::newRow("the shift summary")
            << u"DROP TABLE ORDERI"_s << shift << u"the shift summary"_s << QStringList{u"ShiftSummary"_s};
        QTest::newRow("the days of report F")
            << u"DROP TABLE ORDERI"_s
            << QStringList{u"monthly-f"_s, u"--from"_s, u"2024/05/29"_s, u"--to"_s, u"2024/05/31"_s}
            << u"the days' sales"_s << QStringList{u"QryMonthRPT"_s};
        // For hourly the missing hours stop the whole report, and the final check confirms that no
        // text file was written.
        QTest::newRow("the hours, without which nothing is written")
            << u"DROP TABLE OCHECK"_s << QStringList{u"hourly"_s, u"--date"_s, u"2024/05/31"_s}
            << u"the hours' sales"_s << QStringList{u"QryHourlyRPT"_s};
    }

    void failureIsOneLineNamingTheLog()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, command);
        QFETCH(QString, failed);
        QFETCH(QStringList, logged);
        // Each row makes a new broken copy under the same name, replacing the previous one.
        const QString broken = copyOfDemo(u"broken.db"_s, change);
        QVERIFY(!broken.isEmpty());
        // The log lies under the XDG_STATE_HOME given in run. It is removed first so that only
        // this run's records are read.
        const QString log = path(u"state/zelmora/zelmora-report.ERR"_s);
        QFile::remove(log);
        const Run r =
            run(QStringList{u"--db"_s, broken} + command + QStringList{u"--text"_s, u"@DIR/x.txt"_s});
        QCOMPARE(r.status, 1);
        // All of standard error is compared, so it must be this one line. For the shift name row
        // it reads "zelmora-report: shift: the report is incomplete: shift name failed (see the
        // error log …/state/zelmora/zelmora-report.ERR)".
        QCOMPARE(r.err,
                 u"zelmora-report: %1: the report is incomplete: %2 failed (see the error log %3)\n"_s.arg(
                     command.first(), failed, log));
        QFile records(log);
        QVERIFY(records.open(QIODevice::ReadOnly));
        QStringList names;
        // Matches each procedure line of the log, which ends in a carriage return, after the log
        // has been decoded with the project's code-page decoder.
        const QRegularExpression procedure(u"^處理程序: \\((.*)\\)\r$"_s,
                                           QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &match :
             procedure.globalMatch(zelmora::codepage::decode(records.readAll())))
            names.append(match.captured(1));
        // removeDuplicates keeps the first occurrence, so names are compared in the order the log
        // first records them.
        names.removeDuplicates();
        QCOMPARE(names, logged);
        // A report with a failed part leaves no text file behind.
        QVERIFY(!QFile::exists(path(u"x.txt"_s)));
    }

    // A business date that is no date is the window program's to repair: the
    // batch program uses today for the run and leaves the database as it is.
    void businessDateIsNotRepaired()
    {
        const QString spoiled =
            copyOfDemo(u"bad-date.db"_s, u"UPDATE xxPARAM SET ParamValue = 'soon' WHERE ParamID = 'OPDATE'"_s);
        QVERIFY(!spoiled.isEmpty());
        const Run r = run({u"--db"_s, spoiled, u"daily"_s, u"--date"_s, u"2024/05/30"_s});
        QCOMPARE(r.status, 0);
        // The run still succeeds, and standard error warns that today was used instead.
        QVERIFY2(r.err.contains(u"(parameter OPDATE) is no date: today, "_s), qPrintable(r.err));
        QString stored;
        {
            // A separate connection reads the stored value back. The scope closes it before
            // removeDatabase.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"look"_s);
            db.setDatabaseName(spoiled);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"_s) && q.next());
            stored = q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"look"_s);
        // The bad value is left exactly as it was.
        QCOMPARE(stored, u"soon"_s);
    }

    void printerOutcomes_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("PDF says where the file went")
            << u"PDF"_s << 0 << u"zelmora-report: PDF: written to @DIR/home/Documents/Zelmora-"_s;
        QTest::newRow("a system printer that is not there says why")
            << u"NoSuchPrinter"_s << 1 << u"帳單印表機未安裝:NoSuchPrinter ("_s;
    }

    void printerOutcomes()
    {
        QFETCH(QString, printer);
        QFETCH(int, status);
        QFETCH(QString, says);
        const Run r = run({u"--db"_s, u"@DB"_s, u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--print"_s, printer});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(expand(says)), qPrintable(r.err));
        if (status == 0) {
            // The path is whatever follows "written to " on standard error; QFileInfo reports size
            // 0 for a missing file, so a path that does not exist fails too.
            const QString file = r.err.section(u"written to "_s, 1).trimmed();
            QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
        }
    }

    // The database password goes in on standard input, scrambled as the main
    // menu stores it, and never comes out again.
    void storedPassword()
    {
        // The secret holds semicolons, an equals sign, a space and braces, so storing it must
        // survive characters that matter in INI files and connection strings.
        const QString secret = u"s3;cr=t {x}"_s;
        // The trailing newline ends the input and does not become part of the password.
        QCOMPARE(run({u"settings"_s, u"set-password"_s, u"QN"_s}, {}, secret.toUtf8() + "\n").status, 0);
        QSettings store(path(u"settings.ini"_s), QSettings::IniFormat);
        const QString stored = store.value(u"MX_TOR/DBPWD/QN"_s).toString();
        QVERIFY(!stored.isEmpty() && stored != secret);
        // Applying scramble with the program's key to the stored text gives back the secret.
        QCOMPARE(zelmora::startup::scramble(stored, zelmora::startup::scramblingKey()), secret);

        const Run get = run({u"settings"_s, u"get"_s, u"MX_TOR"_s, u"DBPWD"_s, u"QN"_s});
        // Reading the password is refused with usage status 2, and nothing at all is printed.
        QCOMPARE(get.status, 2);
        QVERIFY(get.out.isEmpty());
        QVERIFY2(get.err.contains(u"never shown"_s), qPrintable(get.err));

        // Only the secret's first two characters go into the connection string, so the check after
        // the next get shows that they are masked.
        QCOMPARE(run({u"settings"_s, u"set"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s,
                      u"Provider=PostgreSQL;Server=db;Password="_s + secret.left(2)})
                     .status,
                 0);
        const Run shown = run({u"settings"_s, u"get"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s});
        QCOMPARE(shown.status, 0);
        // The Password value comes back as asterisks, and its characters do not appear anywhere in
        // the output.
        QVERIFY2(shown.out.contains("Password=****") && !shown.out.contains("s3"), shown.out.constData());

        // Nothing on standard input stores nothing.
        const Run empty = run({u"settings"_s, u"set-password"_s, u"OTHER"_s});
        QCOMPARE(empty.status, 1);
        // sync reloads the file the program changed after this QSettings object had already read
        // it.
        store.sync();
        QVERIFY(!store.contains(u"MX_TOR/DBPWD/OTHER"_s));
    }

    // shifts prints one line per shift with four tab-separated fields. The first field of the
    // first line must work as shift --shift on the same database.
    void shiftsAreListed()
    {
        const Run r = run({u"--db"_s, u"@DB"_s, u"shifts"_s});
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines)
            QCOMPARE(line.count(u'\t'), 3);
        // The id each line starts with is one that shift --shift takes.
        const QString id = lines.first().section(u'\t', 0, 0);
        const Run shift = run({u"--db"_s, u"@DB"_s, u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, id});
        QVERIFY2(shift.status == 0, qPrintable(shift.err));
    }
};

// Runs the tests under a QCoreApplication; the program under test is started as a separate
// process.
QTEST_GUILESS_MAIN(TestBatchOutputs)
#include "tst_batchoutputs.moc"
