// The batch program at its edges: a settings store that cannot be written,
// standard output that cannot be written, and a value that a person wrote into
// the settings file by hand. Each case runs the real program and looks at its
// exit status, its standard error and what it printed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class TestBatchEdges : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // "@DIR" in an argument or the store path stands for the test's folder.
    QString expand(QString text) const { return text.replace(u"@DIR"_s, m_dir.path()); }

    Run run(const QString &store, const QStringList &arguments, const QString &stdoutFile = {}) const
    {
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZELMORA_SETTINGS"_s, expand(store));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        batch.setProcessEnvironment(env);
        if (!stdoutFile.isEmpty())
            batch.setStandardOutputFile(stdoutFile);
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded.append(expand(argument));
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH), expanded);
        Run result;
        if (!batch.waitForFinished(60000))
            return result;
        result.status = batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1;
        result.out = QString::fromUtf8(batch.readAllStandardOutput());
        result.err = QString::fromUtf8(batch.readAllStandardError());
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(u"a-folder"_s));
        QFile file(m_dir.filePath(u"a-file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // A store that cannot be written is a failure that says why, never a
    // silent success.
    void storeThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");

        const QStringList set{u"settings"_s, u"set"_s, u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s};
        const QStringList handover{u"handover"_s, u"--user"_s, u"u1"_s, u"--group"_s, u"g1"_s,
                                   u"--menu-db"_s, u"Provider=SQLite;Data Source=@DIR/menu.db"_s};
        QTest::newRow("set: the store is a folder") << u"@DIR/a-folder"_s << set << u"is a folder"_s;
        QTest::newRow("set: the store's folder is a file")
            << u"@DIR/a-file/settings.ini"_s << set << u"which is not a folder"_s;
        QTest::newRow("handover: the store is a folder") << u"@DIR/a-folder"_s << handover << u"is a folder"_s;
    }
    void storeThatCannotBeWritten()
    {
        QFETCH(QString, store);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const Run r = run(store, arguments);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(expand(store)) && r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"nothing was stored"_s), qPrintable(r.err));
    }

    void valuesReadBackWhole_data()
    {
        QTest::addColumn<QByteArray>("file");   // empty: written by "settings set"
        QTest::addColumn<QString>("value");

        const QString connection = u"Provider=SQLOLEDB;Data Source=tills,1433"_s;
        QTest::newRow("written by hand") << QByteArray("[MX_TOR]\nADOCntStr\\QN=" + connection.toUtf8() + "\n")
                                         << connection;
        QTest::newRow("written by hand, blanks around") << QByteArray("[MX_TOR]\r\n ADOCntStr\\QN = a;b, c \r\n")
                                                        << u"a;b, c"_s;
        QTest::newRow("written by settings set") << QByteArray() << connection;
        QTest::newRow("written by settings set: quotes and a backslash") << QByteArray()
                                                                        << u"x=\"q\";C:\\pos, 中文"_s;
    }
    void valuesReadBackWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        const QString store = m_dir.filePath(u"store-%1.ini"_s.arg(QLatin1StringView(QTest::currentDataTag())).replace(u' ', u'-'));
        if (file.isEmpty()) {
            QCOMPARE(run(store, {u"settings"_s, u"set"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s, value}).status, 0);
        } else {
            QFile f(store);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        const Run r = run(store, {u"settings"_s, u"get"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, value + u"\n"_s);
    }

    // A demo database killed part-way leaves nothing behind.
    void demoDatabaseInterrupted_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void demoDatabaseInterrupted()
    {
        QFETCH(int, signal);
        QTemporaryDir folder;
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        batch.setProcessEnvironment(env);
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH),
                    {u"demo-db"_s, folder.filePath(u"year.db"_s), u"--days"_s, u"365"_s, u"--checks-per-day"_s,
                     u"1000"_s});
        QVERIFY(batch.waitForStarted());
        // Wait until the half-built file is there and growing.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder.path()).entryList(QDir::Files).isEmpty()
                                     && QFileInfo(folder.filePath(QDir(folder.path()).entryList(QDir::Files).first()))
                                                .size() > 0,
                                 60000);
        QCOMPARE(::kill(pid_t(batch.processId()), signal), 0);
        QVERIFY(batch.waitForFinished(60000));
        QCOMPARE(batch.exitStatus(), QProcess::CrashExit); // ended by the signal, as asked
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void standardOutputThatCannotBeWritten()
    {
        if (!QFile::exists(u"/dev/full"_s))
            QSKIP("no /dev/full here");
        const QString store = m_dir.filePath(u"full.ini"_s);
        QCOMPARE(run(store, {u"settings"_s, u"set"_s, u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s}).status, 0);
        const Run r = run(store, {u"settings"_s, u"get"_s, u"SYS"_s, u"ID"_s, u"APID"_s}, u"/dev/full"_s);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(u"cannot write to standard output"_s), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestBatchEdges)
#include "tst_batchedges.moc"
