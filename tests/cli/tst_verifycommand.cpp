/*
 * Runs the built report program's verify command as a child process against two SQLite fixtures,
 * and checks its exit codes, its output and that it leaves the files unchanged. initTestCase
 * builds a clean database and one with one planted finding per rule, and every later test reuses
 * both files. verify() is the only way the tests start the program: it always passes the same
 * period and appends each test's extra arguments. The last test instead starts a BatchSession
 * inside this process and checks that its shared connection refuses writes.
 */
#include "audit/AuditFixture.h"

#include "BatchSession.h"

#include "startup/ConnectionSetup.h"
#include "db/Connection.h"
#include "base/AppState.h"

#include "support/GlobalsGuard.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A SHA-256 of the whole file, compared before and after a run to show that verify changed no
// byte.
QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256);
}

// What one run of the report program gave back.
struct Run
{
    // Stays -1 when the process times out or does not exit normally, so it can never match a real
    // exit code.
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class TestVerifyCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_clean;
    QString m_planted;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The connection lives only inside the inner block and is destroyed at its end, before any
    // test hands the file to the child process.
    void writeFixture(const QString &file, bool planted)
    {
        {
            QVERIFY(QFile(file).open(QIODevice::Append)); // opening makes no database
            auto connection = db::Connection::open(u"Provider=SQLite;Data Source="_s + file);
            auditfixture::createClean(*connection);
            if (planted)
                auditfixture::plantOnePerRule(*connection);
        }
    }

    // Points the child at a settings file in the temporary directory and at the offscreen
    // platform, so it needs no display and cannot read the user's own settings.
    Run verify(const QString &db, const QStringList &extra = {})
    {
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZELMORA_SETTINGS"_s, path(u"settings.ini"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        batch.setProcessEnvironment(env);
        // The end date is written with dashes and no zero padding, and the expected outputs show
        // both dates in the zero-padded slash form. Extra arguments come after these, so a test's
        // own --to follows the default one.
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH),
                    QStringList{u"--db"_s, db, u"verify"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024-5-31"_s}
                        + extra);
        Run run;
        // After 60 seconds without finishing, the run is returned with status -1 and no output.
        if (!batch.waitForFinished(60000))
            return run;
        run.status = batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1;
        run.out = QString::fromUtf8(batch.readAllStandardOutput());
        run.err = QString::fromUtf8(batch.readAllStandardError());
        return run;
    }

private Q_SLOTS:
    // Both fixtures are built once and shared by every test, so a test that changed them would
    // change what later tests see.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clean = path(u"clean.db"_s);
        m_planted = path(u"planted.db"_s);
        writeFixture(m_clean, false);
        writeFixture(m_planted, true);
    }

    void cleanDataExitsZero()
    {
        const Run run = verify(m_clean);
        QCOMPARE(run.status, 0);
        // The summary names all seven rules even when each count is zero.
        QCOMPARE(run.out, u"verify 2024/05/01 to 2024/05/31: no findings (rule 1: 0, rule 2: 0, rule 3: 0, rule 4: 0, "
                          "rule 5: 0, rule 6: 0, rule 7: 0); 0 checks and 0 items involved, amount 0\n"_s);
    }

    void findingsExitFourOneALine()
    {
        const QByteArray before = digest(m_planted);
        const Run run = verify(m_planted);
        QCOMPARE(run.status, 4);
        // The output ends with a newline, so splitting leaves an empty last element. It is taken
        // off first, then the summary line.
        QStringList lines = run.out.split(u'\n');
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(),
                 u"verify 2024/05/01 to 2024/05/31: 8 findings (rule 1: 1, rule 2: 1, rule 3: 1, rule 4: 1, "
                 "rule 5: 1, rule 6: 1, rule 7: 2); 5 checks and 2 items involved, amount 305"_s);
        // Eight finding lines: one each for rules 1 to 6 and two for rule 7, which match the
        // counts in the summary.
        QCOMPARE(lines.size(), 8);
        // Fields are separated by two spaces, so section 2 is the third field. For "rule 6  OCHECK
        // R6  ..." that field is "R6", which is compared with the planted key.
        for (const auditfixture::Planted &p : auditfixture::kPlanted) {
            const QString start = u"rule %1  "_s.arg(p.rule);
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString &line) {
                                     return line.startsWith(start) && line.section(u"  "_s, 2, 2) == p.key;
                                 }),
                     qPrintable(start + p.key));
        }
        QVERIFY(lines.contains(u"rule 6  OCHECK  R6  2024/05/30 00:00:00  10  paid several ways: PayAmt1 to PayAmt4 "
                               "exceed the check total by the amount; cash comes out negative"_s));
        // Read-only: the file is byte for byte what it was.
        QCOMPARE(digest(m_planted), before);
    }

    void filesTakeTheFindings()
    {
        const QString csv = path(u"findings.csv"_s);
        const QString text = path(u"findings.txt"_s);
        // With both --csv and --text given, standard output must stay empty.
        const Run run = verify(m_planted, {u"--csv"_s, csv, u"--text"_s, text});
        QCOMPARE(run.status, 4);
        QCOMPARE(run.out, QString()); // everything went to the files
        const QByteArray bytes = readBytes(csv);
        // A UTF-8 byte order mark, then a header row, with CRLF line ends.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "rule,table,key,business date,amount,finding\r\n"));
        QVERIFY(bytes.contains("\r\nrule 3,ORDERI,GONE/1,2024/05/30 00:00:00,15,check GONE does not exist\r\n"));
        // One CRLF ends the header, one ends each of the eight rows, and one more follows.
        QCOMPARE(bytes.count("\r\n"), 1 + 8 + 1);
        // Eight lines for the findings and one more.
        QCOMPARE(readBytes(text).count('\n'), 8 + 1);
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("extra");
        // Each row's --to comes after the default one, so these cases expect the later value to be
        // the one that is checked.
        QTest::newRow("no such day") << QStringList{u"--to"_s, u"2024/02/30"_s};
        QTest::newRow("end before start") << QStringList{u"--to"_s, u"2024/04/30"_s};
        QTest::newRow("pdf") << QStringList{u"--pdf"_s, u"x.pdf"_s};
        QTest::newRow("print") << QStringList{u"--print"_s, u"PDF"_s};
    }

    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, extra);
        const Run run = verify(m_planted, extra);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY(run.err.contains(u"zelmora-report: "_s));
    }

    void missingDatabaseExitsOne()
    {
        // A database that does not exist gives exit code 1, and the run must not create the file.
        const Run run = verify(path(u"nothing-here.db"_s));
        QCOMPARE(run.status, 1);
        QVERIFY(!QFile::exists(path(u"nothing-here.db"_s)));
    }

    // The session verify starts refuses every write, on the file and on a server.
    void readOnlySessionRefusesWrites_data()
    {
        QTest::addColumn<QString>("db");
        QTest::newRow("sqlite") << QString();
        QTest::newRow("postgresql") << qEnvironmentVariable("ZELMORA_TEST_PG");
    }

    // Runs BatchSession in this process, so the test can reach its shared connection directly.
    void readOnlySessionRefusesWrites()
    {
        QFETCH(QString, db);
        // The postgresql row carries its connection string from the environment and is skipped
        // when that variable is empty.
        if (QTest::currentDataTag() == QByteArrayLiteral("postgresql") && db.isEmpty())
            QSKIP("no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG)");
        const QString file = path(u"readonly.db"_s);
        // For SQLite, a fresh copy of the clean fixture is used, so a write that did get through
        // could not change the shared file.
        if (db.isEmpty()) {
            QFile::remove(file);
            QVERIFY(QFile::copy(m_clean, file));
            db = file;
        }
        // The in-process session reads the same settings file that the child runs are given.
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toUtf8());
        support::GlobalsGuard::reset();
        cli::BatchArgs args;
        args.db = db;
        cli::BatchSession session;
        QCOMPARE(session.start(args), 0);
        // Once the session has started, any write through the shared connection must throw
        // DbError.
        QVERIFY_THROWS_EXCEPTION(db::DbError, startup::sharedConnection().executeUpdate(
                                                  u"CREATE TABLE verify_wrote_this (x INTEGER)"_s));
    }
};

int main(int argc, char *argv[])
{
    // A QGuiApplication exists before any test runs. qExec then runs the private slots in the
    // order they are declared, with initTestCase first.
    QGuiApplication application(argc, argv);
    TestVerifyCommand test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_verifycommand.moc"
