// The batch program at its edges: a settings store that cannot be written,
// standard output that cannot be written, and a value that a person wrote into
// the settings file by hand. Each case runs the real program and looks at its
// exit status, its standard error and what it printed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// What one run of the program left behind. status stays -1 when the run did not finish in time or
// ended by a crash, so neither can pass for an exit code.
struct Run
{
    int status = -1;
    QString out;
    // The undecoded standard output, for byte-exact prefix checks such as the leading bytes of a
    // CSV.
    QByteArray rawOut;
    QString err;
};

} // namespace

// Runs the built report program as a child process for every case and judges it only by exit
// status, standard error and standard output. The cases share the folder, demo database and
// settings file that initTestCase makes, so it must succeed first.
class TestBatchEdges : public QObject
{
    Q_OBJECT

private:
    // The folder every case works in. "@DIR" in arguments and store paths is replaced by its path,
    // and the folder is removed with the test object.
    QTemporaryDir m_dir;

    // Made once in initTestCase by the program's own demo-db command. Cases read it, and some work
    // on copies of it.
    QString m_demo;
    bool m_devices = false; ///< private copies of /dev/null and /dev/full were made (root only)

    // "@DIR" in an argument or the store path stands for the test's folder.
    QString expand(QString text) const { return text.replace(u"@DIR"_s, m_dir.path()); }

    // Uses lstat, so a symbolic link to a device does not count: true only when the path itself is
    // a character device node.
    static bool isCharacterDevice(const QString &path)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
    }

    // Starts the program with the given settings store and arguments, waits for it and collects
    // what it printed. Without stdoutFile, standard output is a pipe that is read back. With it,
    // output goes to that file, truncated by default or added to under QIODevice::Append.
    Run run(const QString &store, const QStringList &arguments, const QString &stdoutFile = {},
            QIODevice::OpenMode stdoutMode = QIODevice::Truncate) const
    {
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The store path has "@DIR" expanded, so "@DIR/demo.ini" becomes demo.ini in the test
        // folder. Each case names its own store, so no case sees another's settings.
        env.insert(u"ZELMORA_SETTINGS"_s, expand(store));
        // The offscreen platform lets the program run without a display.
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        batch.setProcessEnvironment(env);
        if (!stdoutFile.isEmpty())
            batch.setStandardOutputFile(stdoutFile, stdoutMode);
        QStringList expanded;
        for (const QString &argument : arguments)
            expanded.append(expand(argument));
        // The program's path comes from a macro fixed at build time.
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH), expanded);
        Run result;
        // After 60 seconds the case gives up with status -1 and empty output. The QProcess
        // destructor then kills the child.
        if (!batch.waitForFinished(60000))
            return result;
        // A crash exit maps to -1 as well.
        result.status = batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1;
        result.rawOut = batch.readAllStandardOutput();
        result.out = QString::fromUtf8(result.rawOut);
        result.err = QString::fromUtf8(batch.readAllStandardError());
        return result;
    }

private Q_SLOTS:
    // Builds the shared fixtures in order: the odd folder entries, the demo database, the settings
    // file the reports read and, when running as root, private device nodes.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // storeThatCannotBeWritten uses a-folder as a store that is a folder, and a-file as a
        // store whose parent is a regular file.
        QVERIFY(QDir(m_dir.path()).mkdir(u"a-folder"_s));
        QFile file(m_dir.filePath(u"a-file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));

        m_demo = m_dir.filePath(u"demo.db"_s);
        // A small demo of 3 days with 20 checks a day keeps this quick. A failure here stops the
        // whole test, since every report case needs this database.
        QCOMPARE(run(u"@DIR/demo.ini"_s,
                     {u"demo-db"_s, m_demo, u"--days"_s, u"3"_s, u"--checks-per-day"_s, u"20"_s})
                     .status,
                 0);
        QFile ini(m_dir.filePath(u"IDPARAM.INI"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Lines end in CR LF. The calendar is YYYY/MM/DD with "/" between its parts, matching the
        // --date values used below.
        ini.write("[PARAM]\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\n");

        // mknod needs root. Without it m_devices stays false and the rows using @NULL or @FULL are
        // skipped. A null node made with no full node still counts as no devices.
        m_devices = ::mknod(QFile::encodeName(m_dir.filePath(u"null"_s)).constData(), S_IFCHR | 0666,
                            makedev(1, 3)) == 0 &&
                    ::mknod(QFile::encodeName(m_dir.filePath(u"full"_s)).constData(), S_IFCHR | 0666,
                            makedev(1, 7)) == 0;
    }

    // Where an output goes decides how it is written: a regular file is
    // replaced whole, a device, /dev/stdout or "-" is written in place and
    // stays what it is; two outputs into one file, or an empty name, are
    // usage errors; a failed output says which others were written.
    void outputs_data()
    {
        // Arguments after the report command. @NULL and @FULL are swapped for the device copies in
        // outputs().
        QTest::addColumn<QStringList>("outputs"); // @NULL, @FULL: private copies of /dev/null and /dev/full
        // "full" sends standard output to the system's /dev/full, not to the private copy.
        QTest::addColumn<QString>("stdoutTo");    // "": a pipe; "append": a log file; "full": /dev/full
        // 0 is success, 1 a failure while writing or printing, 2 a usage error refused before the
        // report runs.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says"); // on standard error
        // Compared with startsWith, so an empty array accepts any output.
        QTest::addColumn<QByteArray>(
            "printed"); // the start of standard output (a pipe) or the log's new part

        // The report's first text line, leading blanks included, since the output must start with
        // exactly this.
        const QString title = u"          營 業 日 報 表"_s;
        QTest::newRow("text into a device")
            << QStringList{u"--text"_s, u"@NULL"_s} << u""_s << 0 << u""_s << QByteArray();
        QTest::newRow("receipt printer file on a device")
            << QStringList{u"--print"_s, u"escpos:file:@NULL"_s} << u""_s << 0 << u""_s << QByteArray();
        // Every write into the full device fails, so the run ends with status 1 and names the
        // device's path.
        QTest::newRow("text into a full device")
            << QStringList{u"--text"_s, u"@FULL"_s} << u""_s << 1 << u"cannot write @FULL"_s << QByteArray();
        // The CSV is written before the text fails, and the message lists both what was written
        // and what was not.
        QTest::newRow("one of several fails")
            << QStringList{u"--csv"_s, u"@DIR/out.csv"_s, u"--text"_s, u"@FULL"_s} << u""_s << 1
            << u"written: @DIR/out.csv; not written: @FULL"_s << QByteArray();
        QTest::newRow("text into /dev/stdout, a pipe")
            << QStringList{u"--text"_s, u"/dev/stdout"_s} << u""_s << 0 << u""_s << title.toUtf8();
        // Standard output is a log opened for appending. The text must land after the log's
        // earlier line, not replace it.
        QTest::newRow("text into /dev/stdout, appended to a log")
            << QStringList{u"--text"_s, u"/dev/stdout"_s} << u"append"_s << 0 << u""_s << title.toUtf8();
        QTest::newRow("text to -") << QStringList{u"--text"_s, u"-"_s} << u""_s << 0 << u""_s
                                   << title.toUtf8();
        // The CSV on standard output starts with these three bytes, checked on the raw bytes.
        QTest::newRow("csv to -") << QStringList{u"--csv"_s, u"-"_s} << u""_s << 0 << u""_s
                                  << QByteArray("\xEF\xBB\xBF");
        // With no output option the report goes to standard output. Here that is /dev/full, so the
        // run fails with status 1.
        QTest::newRow("standard output full")
            << QStringList{} << u"full"_s << 1 << u"cannot write to standard output"_s << QByteArray();
        // "@DIR/./x" names the same file as "@DIR/x". The program must see through the "." and
        // refuse with status 2, naming the path as first given.
        QTest::newRow("same file twice")
            << QStringList{u"--csv"_s, u"@DIR/x"_s, u"--pdf"_s, u"@DIR/./x"_s} << u""_s << 2
            << u"--csv and --pdf both write @DIR/x"_s << QByteArray();
        QTest::newRow("standard output twice")
            << QStringList{u"--csv"_s, u"-"_s, u"--text"_s, u"-"_s} << u""_s << 2
            << u"both write standard output"_s << QByteArray();
        QTest::newRow("empty file name")
            << QStringList{u"--pdf"_s, u""_s} << u""_s << 2 << u"--pdf needs a file name"_s << QByteArray();
        // A receipt printer that cannot take the report is named with the reason.
        QTest::newRow("receipt printer refuses")
            << QStringList{u"--print"_s, u"escpos:tcp://127.0.0.1:1"_s} << u""_s << 1
            << u"帳單印表機未安裝:escpos:tcp://127.0.0.1:1 (Connection refused)"_s << QByteArray();
        // The folder "none" is never made, so the device cannot open its file and the system's
        // reason is shown.
        QTest::newRow("receipt printer file in no folder")
            << QStringList{u"--print"_s, u"escpos:file:@DIR/none/receipt.bin"_s} << u""_s << 1
            << u"帳單印表機未安裝:escpos:file:@DIR/none/receipt.bin (No such file or directory)"_s << QByteArray();
    }
    // Runs the daily report of 2024/05/30 from the demo database with the row's outputs and
    // standard-output set-up. It then checks status, message and printed bytes.
    void outputs()
    {
        QFETCH(QStringList, outputs);
        QFETCH(QString, stdoutTo);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(QByteArray, printed);
        const QString null = m_dir.filePath(u"null"_s);
        const QString full = m_dir.filePath(u"full"_s);
        const QString joined = outputs.join(u' ');
        // Only rows that use the device copies need root; the others always run.
        if ((joined.contains(u"@NULL"_s) || joined.contains(u"@FULL"_s)) && !m_devices)
            QSKIP("making device nodes needs root");
        QStringList arguments{u"--db"_s,  m_demo,      u"--ini"_s,     m_dir.filePath(u"IDPARAM.INI"_s),
                              u"daily"_s, u"--date"_s, u"2024/05/30"_s};
        // A copy, because replace changes its string in place and o is const.
        for (const QString &o : std::as_const(outputs))
            arguments.append(QString(o).replace(u"@NULL"_s, null).replace(u"@FULL"_s, full));
        // says gets @FULL replaced here and @DIR through expand() in the check below.
        says.replace(u"@FULL"_s, full);

        QString log;
        // The log starts with a known line so the check below can tell appending from truncating.
        if (stdoutTo == u"append"_s) {
            log = m_dir.filePath(u"report.log"_s);
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("earlier run\n");
        }
        // Three set-ups: standard output onto /dev/full, into a pipe, or appended to the log.
        const Run r = stdoutTo == u"full"_s ? run(u"@DIR/o.ini"_s, arguments, u"/dev/full"_s)
                      : log.isEmpty()       ? run(u"@DIR/o.ini"_s, arguments)
                                            : run(u"@DIR/o.ini"_s, arguments, log, QIODevice::Append);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(expand(says)), qPrintable(r.err));
        if (!log.isEmpty()) {
            QFile file(log);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray kept = file.readAll();
            // printed must follow the earlier line directly. An empty printed only proves the
            // earlier line was kept.
            QVERIFY2(kept.startsWith("earlier run\n" + printed), kept.left(200).constData());
        } else {
            QVERIFY2(r.rawOut.startsWith(printed), r.rawOut.left(200).constData());
        }
        // A device node stays a device node, whatever was written to it.
        if (m_devices) {
            // Checked after every row once the nodes exist, so a row that replaced either node by
            // a regular file fails here.
            QVERIFY(isCharacterDevice(null));
            QVERIFY(isCharacterDevice(full));
        }
    }

    // A store that cannot be written is a failure that says why, never a
    // silent success.
    void storeThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");

        // settings set and handover both write the store, and each row expects that write to fail.
        const QStringList set{u"settings"_s, u"set"_s, u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s};
        const QStringList handover{u"handover"_s,
                                   u"--user"_s,
                                   u"u1"_s,
                                   u"--group"_s,
                                   u"g1"_s,
                                   u"--menu-db"_s,
                                   u"Provider=SQLite;Data Source=@DIR/menu.db"_s};
        QTest::newRow("set: the store is a folder") << u"@DIR/a-folder"_s << set << u"is a folder"_s;
        // The store's parent is the regular file a-file, so no folder can hold the store.
        QTest::newRow("set: the store's folder is a file")
            << u"@DIR/a-file/settings.ini"_s << set << u"which is not a folder"_s;
        QTest::newRow("handover: the store is a folder")
            << u"@DIR/a-folder"_s << handover << u"is a folder"_s;
    }
    // Status must be 1, and standard error must name the expanded store path, the reason and that
    // nothing was stored.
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
        // An empty array makes the case write the store with settings set instead of by hand.
        QTest::addColumn<QByteArray>("file"); // empty: written by "settings set"
        QTest::addColumn<QString>("value");

        // A connection string holding "=", ";" and "," must read back as one value, not split at
        // any of them.
        const QString connection = u"Provider=SQLOLEDB;Data Source=tills,1433"_s;
        QTest::newRow("written by hand")
            << QByteArray("[MX_TOR]\nADOCntStr\\QN=" + connection.toUtf8() + "\n") << connection;
        // Blanks around the key and the value are dropped on reading; those inside the value, as
        // in "a;b, c", stay.
        QTest::newRow("written by hand, blanks around")
            << QByteArray("[MX_TOR]\r\n ADOCntStr\\QN = a;b, c \r\n") << u"a;b, c"_s;
        QTest::newRow("written by settings set") << QByteArray() << connection;
        // Quotes, a backslash and non-ASCII text must survive a write through settings set and a
        // read through settings get.
        QTest::newRow("written by settings set: quotes and a backslash")
            << QByteArray() << u"x=\"q\";C:\\pos, 中文"_s;
    }
    void valuesReadBackWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        // Each row gets its own store named after its tag, with blanks turned to dashes: "written
        // by hand" gives store-written-by-hand.ini.
        const QString store = m_dir.filePath(
            u"store-%1.ini"_s.arg(QLatin1StringView(QTest::currentDataTag())).replace(u' ', u'-'));
        if (file.isEmpty()) {
            QCOMPARE(
                run(store, {u"settings"_s, u"set"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s, value}).status, 0);
        } else {
            QFile f(store);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        const Run r = run(store, {u"settings"_s, u"get"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s});
        QCOMPARE(r.status, 0);
        // get prints the value whole, then a single newline.
        QCOMPARE(r.out, value + u"\n"_s);
    }

    // A demo database killed part-way leaves nothing behind.
    void demoDatabaseInterrupted_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    // A demo of 365 days with 1000 checks a day is still being written when the signal arrives.
    // The folder must be empty once the program has ended.
    void demoDatabaseInterrupted()
    {
        QFETCH(int, signal);
        // A folder of its own, so the final check sees only what the program left.
        QTemporaryDir folder;
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        batch.setProcessEnvironment(env);
        batch.start(QStringLiteral(ZELMORA_REPORT_PATH),
                    {u"demo-db"_s, folder.filePath(u"year.db"_s), u"--days"_s, u"365"_s,
                     u"--checks-per-day"_s, u"1000"_s});
        QVERIFY(batch.waitForStarted());
        // Wait until the half-built file is there and growing.
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(folder.path()).entryList(QDir::Files).isEmpty() &&
                QFileInfo(folder.filePath(QDir(folder.path()).entryList(QDir::Files).first())).size() > 0,
            60000);
        // kill returns 0 once the signal has been sent to the child.
        QCOMPARE(::kill(pid_t(batch.processId()), signal), 0);
        QVERIFY(batch.waitForFinished(60000));
        QCOMPARE(batch.exitStatus(), QProcess::CrashExit); // ended by the signal, as asked
        // Hidden files count too, so no half-written side file may stay either.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The one-line error of a database that cannot be opened carries the
    // driver's reason, masked; a bare path opens exactly that file.
    void databases_data()
    {
        // databases() swaps @DEMO for the odd-named copy, and expand() swaps @DIR.
        QTest::addColumn<QString>(
            "db"); // @DEMO: a copy of the demo database at a path holding ; blanks and 中
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");

        // A bare path with ";" and blanks must open that file whole, not be parsed as a connection
        // string. The daily title proves the report ran.
        QTest::newRow("a bare path holding ; and blanks") << u"@DEMO"_s << 0 << QString();
        // A 200-byte text file under SQLite; the driver's reason follows the message in brackets.
        QTest::newRow("no database") << u"Provider=SQLite;Data Source=@DIR/not-a-database"_s << 1
                                     << u"(file is not a database)"_s;
        // The password is shown masked, followed by the reason that no such provider exists.
        QTest::newRow("unknown provider") << u"Provider=NoSuch;Data Source=x;Password=Sekr3t"_s << 1
                                          << u"Password=**** (Provider cannot be found"_s;
        // A local server at a port expected to refuse. The password must not show in the message.
        QTest::newRow("server refuses")
            << u"Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=x;User ID=u;"
               "Password=Sekr3t"_s
            << 1 << u"Connection refused"_s;
    }
    void databases()
    {
        QFETCH(QString, db);
        QFETCH(int, status);
        QFETCH(QString, says);
        // A copy of the demo with ";", a blank and non-ASCII text in its name. The first row makes
        // it and later rows reuse it.
        const QString odd = m_dir.filePath(u"a;b c 中.db"_s);
        if (!QFile::exists(odd))
            QVERIFY(QFile::copy(m_demo, odd));
        // Rewritten by every row: 200 bytes of "x", which SQLite does not take for a database.
        QFile text(m_dir.filePath(u"not-a-database"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(200, 'x'));
        text.close();
        // expand() replaces @DIR first, then @DEMO is swapped for the odd path.
        const Run r = run(u"@DIR/db.ini"_s,
                          {u"--db"_s, expand(db).replace(u"@DEMO"_s, odd), u"--ini"_s,
                           m_dir.filePath(u"IDPARAM.INI"_s), u"daily"_s, u"--date"_s, u"2024/05/30"_s});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // In no row may the password reach standard error.
        QVERIFY(!r.err.contains(u"Sekr3t"_s));
        if (status == 0)
            QVERIFY(r.out.contains(u"營 業 日 報 表"_s));
        // Nothing was created at a cut of the path.
        QCOMPARE(QDir(m_dir.path()).entryList({u"a"_s, u"a;b"_s}, QDir::Files), QStringList());
    }

    // Any part of a report that failed (here the lookups of a database
    // without xxCODE and SHIFT) makes the whole run a failure that names the
    // error log, and nothing is written.
    void aFailedPartFailsTheRun_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("daily") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s};
        QTest::newRow("shift") << QStringList{u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, u"1"_s};
        QTest::newRow("monthly-p") << QStringList{u"monthly-p"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                                  u"2024/05/31"_s};
    }
    // Each report runs against a database lacking xxCODE and SHIFT, with a text output. It must
    // end with status 1, a message naming the error log, and no text file.
    void aFailedPartFailsTheRun()
    {
        QFETCH(QStringList, command);
        // The first row makes the broken copy and later rows reuse it: the demo is copied, then
        // both tables are dropped through Qt's SQLite driver under a connection name of its own.
        const QString broken = m_dir.filePath(u"no-codes.db"_s);
        if (!QFile::exists(broken)) {
            QVERIFY(QFile::copy(m_demo, broken));
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"break"_s);
            db.setDatabaseName(broken);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(u"DROP TABLE xxCODE"_s));
            QVERIFY(query.exec(u"DROP TABLE SHIFT"_s));
            // The query is finished and the database closed before the block ends, so no handle to
            // it is left when the connection is removed below.
            query.finish();
            db.close();
        }
        // Placed outside the block so the QSqlDatabase object is already destroyed. Rows that skip
        // the block remove a name that was never added.
        QSqlDatabase::removeDatabase(u"break"_s);
        const QString text = m_dir.filePath(u"incomplete.txt"_s);
        const Run r = run(u"@DIR/broken.ini"_s,
                          QStringList{u"--db"_s, broken, u"--ini"_s, m_dir.filePath(u"IDPARAM.INI"_s)} +
                              command + QStringList{u"--text"_s, text});
        QCOMPARE(r.status, 1);
        // The message says the report is incomplete and points at a ".ERR" log.
        QVERIFY2(r.err.contains(u"the report is incomplete: "_s) && r.err.contains(u".ERR)"_s),
                 qPrintable(r.err));
        // A failed part means the text output is not written at all.
        QVERIFY(!QFile::exists(text));
    }

    // A date without checks is no report: nothing is written, standard error
    // says so, and the status tells it apart from a failure.
    void noData_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("says");
        // A date written with dashes is accepted and shown back with slashes.
        QTest::newRow("daily") << QStringList{u"daily"_s, u"--date"_s, u"2023-01-01"_s}
                               << u"daily: no checks on 2023/01/01: nothing written"_s;
        QTest::newRow("shift") << QStringList{u"shift"_s, u"--date"_s, u"2023/01/01"_s, u"--shift"_s, u"1"_s}
                               << u"shift: no checks of shift 1 on 2023/01/01: nothing written"_s;
        // All three monthly reports share the same range and message form.
        for (const QString &command : {u"monthly-f"_s, u"monthly-h"_s, u"monthly-p"_s})
            QTest::addRow("%s", qPrintable(command))
                << QStringList{command, u"--from"_s, u"2023/01/01"_s, u"--to"_s, u"2023/01/31"_s}
                << command + u": no checks from 2023/01/01 to 2023/01/31: nothing written"_s;
    }
    // Status 3 must tell "no checks" apart from a failure (1) and a usage error (2). Neither the
    // PDF nor the text file may be made.
    void noData()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, says);
        // A folder of its own, so its emptiness shows that neither output was made.
        QTemporaryDir out;
        const QStringList outputs{u"--pdf"_s, out.filePath(u"r.pdf"_s), u"--text"_s,
                                  out.filePath(u"r.txt"_s)};
        const Run r = run(u"@DIR/nodata.ini"_s,
                          QStringList{u"--db"_s, m_demo, u"--ini"_s, m_dir.filePath(u"IDPARAM.INI"_s)} +
                              command + outputs);
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void settingsFileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("says");
        // A missing settings file is refused with status 1 and named with its --ini option.
        QTest::newRow("missing") << u"@DIR/no-such.ini"_s << u"--ini @DIR/no-such.ini: no such file"_s;
        QTest::newRow("a folder") << u"@DIR/a-folder"_s << u"--ini @DIR/a-folder: is a folder"_s;
    }
    void settingsFileThatCannotBeRead()
    {
        QFETCH(QString, ini);
        QFETCH(QString, says);
        const Run r = run(u"@DIR/ini.ini"_s, {u"--db"_s, m_demo, u"--ini"_s, expand(ini), u"daily"_s, u"--date"_s,
                                              u"2024/05/30"_s});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(expand(says)), qPrintable(r.err));
    }

    // A calendar setting that cannot carry a date is named with its file.
    void calendarThatCannotCarryADate_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("no such calendar") << QByteArray("Calendar=DD.MM\r\nDateSep=/\r\n");
        QTest::newRow("no year") << QByteArray("Calendar=MM/DD\r\nDateSep=/\r\n");
    }
    void calendarThatCannotCarryADate()
    {
        QFETCH(QByteArray, settings);
        // One file, truncated and rewritten by each row.
        const QString ini = m_dir.filePath(u"calendar.ini"_s);
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[PARAM]\r\n" + settings);
        file.close();
        const Run r = run(u"@DIR/cal.ini"_s, {u"--db"_s, m_demo, u"--ini"_s, ini, u"daily"_s, u"--date"_s,
                                              u"2024/05/30"_s});
        QCOMPARE(r.status, 1);
        // The message names the settings file and its Calendar key.
        QVERIFY2(r.err.contains(u"the settings file "_s + ini + u": Calendar="_s), qPrintable(r.err));
        // The other message must not appear in its place.
        QVERIFY2(!r.err.contains(u"型態不符合"_s), qPrintable(r.err));
    }

    // A date whose display form reads back as another date is refused, not
    // reported under the other year.
    void dateTheCalendarCannotShow_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        // Under a two-digit year, 1999/12/31 shows as 99/12/31, which reads back as another year.
        // The date is refused as a usage error (2), with the form it would take.
        QTest::newRow("1999 under a two-digit year")
            << u"1999/12/31"_s << 2
            << u"--date: 1999/12/31 cannot be shown under Calendar=YY/MM/DD: it shows as \"99/12/31\""_s;
        // A date of this century passes the check and reaches the no-data status (3), so the check
        // does not refuse every date.
        QTest::newRow("a day of this century") << u"2023/01/01"_s << 3 << u"daily: no checks on 2023/01/01"_s;
    }
    void dateTheCalendarCannotShow()
    {
        QFETCH(QString, date);
        QFETCH(int, status);
        QFETCH(QString, says);
        const QString ini = m_dir.filePath(u"two-digit-year.ini"_s);
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[PARAM]\r\nCalendar=YY/MM/DD\r\nDateSep=/\r\n");
        file.close();
        QTemporaryDir out;
        const Run r = run(u"@DIR/yy.ini"_s, {u"--db"_s, m_demo, u"--ini"_s, ini, u"daily"_s, u"--date"_s, date,
                                             u"--text"_s, out.filePath(u"r.txt"_s)});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // Standard error holds exactly one line.
        QCOMPARE(r.err.count(u'\n'), 1);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void standardOutputThatCannotBeWritten()
    {
        if (!QFile::exists(u"/dev/full"_s))
            QSKIP("no /dev/full here");
        const QString store = m_dir.filePath(u"full.ini"_s);
        // Stores a value first, so that get has something to print.
        QCOMPARE(run(store, {u"settings"_s, u"set"_s, u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s}).status, 0);
        // get prints to standard output, here /dev/full, so the write fails with status 1.
        const Run r = run(store, {u"settings"_s, u"get"_s, u"SYS"_s, u"ID"_s, u"APID"_s}, u"/dev/full"_s);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(u"cannot write to standard output"_s), qPrintable(r.err));
    }
};

// No GUI application object is needed here: the program under test runs as its own process.
QTEST_GUILESS_MAIN(TestBatchEdges)
#include "tst_batchedges.moc"
