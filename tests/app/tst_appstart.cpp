// Starts the real window program in an installation of its own (bin/, DAT/,
// LOG/) on a demo database, headless, and watches how each start ends: with
// the main window shown (its pictures saved by ZELMORA_SCREENSHOT) or with the
// boxes that the program answers itself under ZELMORA_AUTOANSWER.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Both come from build-time macros: each installation gets a copy of the window program at
// kAppPath, and kReportPath is the helper that writes and reads settings, makes the hand-over and
// builds the demo database.
const QString kAppPath = QStringLiteral(ZELMORA_APP_PATH);
const QString kReportPath = QStringLiteral(ZELMORA_REPORT_PATH);
// Used both for one start of the program and for each helper call; a start that runs longer is
// killed and reported as not finished.
constexpr int kRunTimeoutMs = 60000;

// The pictures the program saves under ZELMORA_SCREENSHOT once its main window shows;
// verifyWindowPictures needs all four and searches the first one for the header colour.
const QStringList kPictures = {u"tab-shift.png"_s, u"tab-daily.png"_s, u"tab-monthly.png"_s,
                               u"preview.png"_s};
// The SYS/ID keys the hand-over fills; every test that starts the program from a hand-over expects
// each of them to read back empty afterwards, whether the start was shown or refused.
const QStringList kHandOverKeys = {u"IDMENUCNTSTR"_s, u"GrpID"_s, u"UserID"_s};
// The closing line of the boxes that stop a start; expected box texts append it after the reason.
const QString kStop = u"程式停止執行!"_s;

// One box the program answered, "ICON, BUTTONS|TEXT"; every box of a start has an OK button.
QString box(const QString &icon, const QString &text)
{
    // For example, box("Error", "x") gives "Error, Ok|x", the same form start() builds from the
    // "(Error, Ok)" group and the text of a stderr line.
    return icon + u", Ok|"_s + text;
}

// Turns the escaped text of a stderr box line back into the text shown: a backslash before r or n
// becomes CR or LF, a backslash before any other character yields that character alone, and a
// final lone backslash stays. For example, a, backslash, r, backslash, n, b becomes "a", CR, LF,
// "b".
QString unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\' || i + 1 == text.size()) {
            out += text.at(i);
            continue;
        }
        // The pre-increment consumes the character after the backslash, so the loop resumes behind
        // the pair.
        const QChar next = text.at(++i);
        out += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return out;
}

// Keeps a file or folder from being written while it lives: by its
// permissions, or by the immutable flag for root, whom permissions do not stop.
class Unwritable
{
public:
    // m_done records whether the change took, so the destructor undoes only a change that was
    // really made.
    explicit Unwritable(const QString &path) : m_path(path)
    {
        if (geteuid() == 0) {
            m_done = setImmutable(true);
        } else {
            // The original permissions are kept so the destructor restores exactly them, not some
            // default.
            m_permissions = QFile::permissions(path);
            m_done = QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser |
                                                                   QFile::WriteGroup | QFile::WriteOther));
        }
    }
    ~Unwritable()
    {
        if (!m_done)
            return;
        if (geteuid() == 0)
            setImmutable(false);
        else
            QFile::setPermissions(m_path, m_permissions);
    }
    // Copying is deleted because two copies would each restore the path in their destructor.
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    bool done() const { return m_done; }

private:
    // Opens the path read-only and non-blocking, reads its inode flags, and writes them back with
    // only the immutable bit changed; false if the open or either ioctl fails, for example on a
    // filesystem without these flags.
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (set) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return set;
    }

    QString m_path;
    QFile::Permissions m_permissions;
    bool m_done = false;
};

// Outcome of one start: finished is false after a timeout, exitCode is -1 for a killed or crashed
// program, and boxes keeps the answered boxes in the order they appeared on stderr.
struct Run
{
    bool finished = false;
    int exitCode = -1;
    QStringList boxes;
    QString stderrText;
};

// bin/zelmora (a copy: the program finds DAT/ and LOG/ beside its own folder),
// DAT/demo.db, DAT/IDPARAM.INI in Big5, LOG/, its own settings store and
// runtime folder.
class Installation
{
public:
    // Builds the tree under the temporary root and stops with false at the first step that fails.
    // idmsg becomes IDMSG in the INI; by default it names the copied demo database, while
    // refusedStartEndsWithBox passes a file that is never written.
    bool create(const QString &demoDb, const QString &idmsg = u"../DAT/demo.db"_s)
    {
        if (!m_root.isValid())
            return false;
        const QDir root(m_root.path());
        for (const QString &dir : {u"bin"_s, u"DAT"_s, u"LOG"_s, u"run"_s}) {
            if (!root.mkpath(dir))
                return false;
        }
        // The run folder becomes the program's XDG_RUNTIME_DIR and is left readable, writable and
        // searchable by its owner only; the result of this call is not checked.
        QFile::setPermissions(root.filePath(u"run"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!QFile::copy(kAppPath, program()) || !QFile::copy(demoDb, database()))
            return false;

        // CRLF line ends throughout; GCNT holds the connection string of this installation's own
        // database copy.
        const QString ini = u"[PARAM]\r\nCustName=示範店\r\nIDMSG="_s + idmsg + u"\r\nGCNT="_s +
                            connectionString() + u"\r\n"_s;
        // The INI text is written as Big5 bytes, and after it the settings store gets
        // QN3/KP/CPrinter set to PDF; create is true only when the file is written and that helper
        // call succeeds.
        QStringEncoder big5("Big5");
        QFile file(root.filePath(u"DAT/IDPARAM.INI"_s));
        return file.open(QIODevice::WriteOnly) && file.write(big5.encode(ini)) > 0 &&
               report({u"settings"_s, u"set"_s, u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s});
    }

    // Every path lies under the temporary root, which exists only as long as this Installation.
    QString path(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }
    QString program() const { return path(u"bin/zelmora"_s); }
    QString database() const { return path(u"DAT/demo.db"_s); }
    QString pictures() const { return path(u"pictures"_s); }
    QString connectionString() const { return u"Provider=SQLite;Data Source="_s + database(); }

    /// The stored connection for application id QN, as the main menu leaves it.
    bool storeConnection(const QString &connection = {})
    {
        // Two writes: APID QN under SYS/ID, then the connection under MX_TOR/ADOCntStr/QN. An
        // empty argument stores this installation's own database; the second write is skipped if
        // the first fails.
        return report({u"settings"_s, u"set"_s, u"SYS"_s, u"ID"_s, u"APID"_s, u"QN"_s}) &&
               report({u"settings"_s, u"set"_s, u"MX_TOR"_s, u"ADOCntStr"_s, u"QN"_s,
                       connection.isEmpty() ? connectionString() : connection});
    }
    // Runs the helper's handover command with the given user and group and this installation's
    // database as menu database; the kHandOverKeys it leaves under SYS/ID are what the next start
    // reads.
    bool handOver(const QString &user, const QString &group)
    {
        return report(
            {u"handover"_s, u"--user"_s, user, u"--group"_s, group, u"--menu-db"_s, connectionString()});
    }
    // The program's error log decoded from Big5; empty when the file is missing, so count() then
    // gives 0.
    QString errorLog() const
    {
        QFile file(path(u"LOG/zelmora.ERR"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QStringDecoder("Big5").decode(file.readAll());
    }
    // The helper's output, trimmed; a failed helper call leaves the value empty, so it reads the
    // same as an empty setting.
    QString setting(const QString &application, const QString &section, const QString &key)
    {
        QString value;
        report({u"settings"_s, u"get"_s, application, section, key}, &value);
        return value;
    }

    Run start(bool developmentMode)
    {
        QProcessEnvironment env = environment();
        // ZELMORA_AUTOANSWER makes the program answer its boxes itself and report each one on
        // stderr, where the loop below collects them; ZELMORA_DEV is set only for a
        // development-mode start.
        env.insert(u"ZELMORA_AUTOANSWER"_s, u"1"_s);
        env.insert(u"ZELMORA_SCREENSHOT"_s, pictures());
        if (developmentMode)
            env.insert(u"ZELMORA_DEV"_s, u"1"_s);
        QProcess process;
        process.setProcessEnvironment(env);
        // Somewhere else than bin/: the program makes its own folder current.
        process.setWorkingDirectory(m_root.path());
        process.start(program(), {});
        Run run;
        // On a timeout the program is killed and awaited, so it has ended before its exit status
        // and stderr are read.
        run.finished = process.waitForFinished(kRunTimeoutMs);
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
        }
        // A crash or kill gives -1, which fails the tests' checks for exit code 0 or 1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.stderrText = QString::fromUtf8(process.readAllStandardError());
        // Static so it is compiled once; MultilineOption lets ^ and $ match each stderr line. For
        // example, "zelmora: message box (Error, Ok): a" followed by an escaped CR and LF becomes
        // "Error, Ok|a" with a real CR and LF.
        static const QRegularExpression line(u"^zelmora: message box \\((\\w+, \\w+)\\): (.*)$"_s,
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(run.stderrText); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            run.boxes.append(match.captured(1) + u'|' + unescape(match.captured(2)));
        }
        return run;
    }

private:
    // Shared by the program and the helper: the ZELMORA_ switches inherited from the test's own
    // environment are removed so only start() sets them, Qt draws offscreen, and the settings
    // store and runtime folder both lie inside this installation.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"ZELMORA_DEV"_s, u"ZELMORA_SCREENSHOT"_s, u"ZELMORA_AUTOANSWER"_s})
            env.remove(name);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ZELMORA_SETTINGS"_s, path(u"settings.ini"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"run"_s));
        return env;
    }

    // Runs the helper with the installation's environment, so it uses the same settings store as
    // the program; true only for a normal exit with code 0 within the timeout, and output is
    // written only then.
    bool report(const QStringList &arguments, QString *output = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(kReportPath, arguments);
        if (!process.waitForFinished(kRunTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return true;
    }

    // Removing the temporary folder when the Installation ends deletes the whole tree, pictures
    // and logs included.
    QTemporaryDir m_root;
};

// The pictures of a shown and painted main window: all four saved, the tabs
// all of the window's size, the header's light green (&H00C0FFC0&) on them.
void verifyWindowPictures(const Installation &install)
{
    // The first tab picture fixes the size that the other tabs must share; the preview only has to
    // exist.
    QSize windowSize;
    for (const QString &name : kPictures) {
        const QImage picture(QDir(install.pictures()).filePath(name));
        QVERIFY2(!picture.isNull(), qPrintable(name));
        if (name == u"preview.png"_s)
            continue;
        if (windowSize.isEmpty())
            windowSize = picture.size();
        QCOMPARE(picture.size(), windowSize);
    }
    const QImage shiftTab(QDir(install.pictures()).filePath(kPictures.first()));
    bool headerPainted = false;
    // Searches only the top eighth of the shift tab for one pixel of exactly that colour and stops
    // at the first hit.
    for (int y = 0; y < shiftTab.height() / 8 && !headerPainted; ++y) {
        for (int x = 0; x < shiftTab.width() && !headerPainted; ++x)
            headerPainted = shiftTab.pixelColor(x, y) == QColor(0xC0, 0xFF, 0xC0);
    }
    QVERIFY(headerPainted);
}

} // namespace

// Each test builds its own Installation from the shared demo database, so no start sees the
// settings, logs or pictures of another.
class TestAppStart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_shared;
    QString m_demoDb;

private Q_SLOTS:
    // The helper builds the demo database once, with seed 1 and seven days of data; every
    // installation then works on its own copy of it.
    void initTestCase()
    {
        QVERIFY(m_shared.isValid());
        m_demoDb = m_shared.filePath(u"demo.db"_s);
        QProcess process;
        process.start(kReportPath, {u"demo-db"_s, m_demoDb, u"--seed"_s, u"1"_s, u"--days"_s, u"7"_s});
        QVERIFY(process.waitForFinished(kRunTimeoutMs));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    }

    void developmentModeShowsMainWindow()
    {
#ifndef ZELMORA_DEVELOPMENT_BUILD
        QSKIP("development mode is built only with -DZELMORA_DEVELOPMENT=ON");
#endif
        Installation install;
        QVERIFY(install.create(m_demoDb));

        // A development-mode start is expected to show the main window with no box at all and to
        // leave no error log.
        const Run run = install.start(true);
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 0, qPrintable(run.stderrText));
        QCOMPARE(run.boxes, QStringList());
        verifyWindowPictures(install);
        QVERIFY(!QFile::exists(install.path(u"LOG/zelmora.ERR"_s)));
    }

    // The main menu's hand-over is good for one start: the next start without
    // it finds no menu database and is refused.
    void handOverShowsMainWindowOnce()
    {
        Installation install;
        QVERIFY(install.create(m_demoDb));
        QVERIFY(install.storeConnection());
        QVERIFY(install.handOver(u"DEMO"_s, u"ADMIN"_s));

        const Run run = install.start(false);
        QVERIFY(run.finished);
        QVERIFY2(run.exitCode == 0, qPrintable(run.stderrText));
        QCOMPARE(run.boxes, QStringList());
        verifyWindowPictures(install);
        // After the shown start the hand-over keys read back empty, while the APID that
        // storeConnection wrote stays QN.
        for (const QString &key : kHandOverKeys)
            QCOMPARE(install.setting(u"SYS"_s, u"ID"_s, key), QString());
        QCOMPARE(install.setting(u"SYS"_s, u"ID"_s, u"APID"_s), u"QN"_s);

        // The pictures folder is removed so that its absence afterwards shows the second start
        // never reached the main window.
        QVERIFY(QDir(install.pictures()).removeRecursively());
        const Run again = install.start(false);
        QVERIFY(again.finished);
        QCOMPARE(again.exitCode, 1);
        const QString fail = u"無法連接主選單資料庫!"_s;
        // The connection failure comes twice: once alone, then again with the stop line below it.
        QCOMPARE(again.boxes, QStringList({box(u"Error"_s, fail + u"\r\n"_s),
                                           box(u"Error"_s, fail + u"\r\n\r\n"_s + kStop)}));
        QVERIFY(!QFile::exists(install.pictures()));
    }

    // catalogue chooses which IDMSG the installation gets; boxes holds the expected boxes, with %1
    // to be replaced by the catalogue's path.
    void refusedStartEndsWithBox_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("user not in ID_User")
            << u"NOBODY"_s << u"ADMIN"_s << true
            << QStringList{box(u"Error"_s, u"找不到使用者資料!\r\n"_s + kStop)};
        QTest::newRow("run flag N") << u"C01"_s << u"CASHIER"_s << true
                                    << QStringList{box(u"Error"_s, u"您沒有執行本程式的權限!\r\n"_s + kStop)};
        QTest::newRow("no rights row")
            << u"DEMO"_s << u"GUEST"_s << true
            << QStringList{box(u"Error"_s, u"未設定本程式的使用權限!\r\n"_s + kStop)};
        // Without a catalogue the box still comes, its looked-up parts empty.
        QTest::newRow("no catalogue")
            << u"C01"_s << u"CASHIER"_s << false
            << QStringList{box(u"Information"_s, u"Error Open MSGDB:%1"_s), box(u"Error"_s, u"\r\n"_s)};
    }

    void refusedStartEndsWithBox()
    {
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(bool, catalogue);
        QFETCH(QStringList, boxes);

        Installation install;
        // IDPARAM.INI points IDMSG at IDMSG.MDB, a file create() never writes, for the row without
        // a catalogue.
        const QString idmsg = catalogue ? u"../DAT/demo.db"_s : u"../DAT/IDMSG.MDB"_s;
        QVERIFY(install.create(m_demoDb, idmsg));
        QVERIFY(install.storeConnection());
        QVERIFY(install.handOver(user, group));
        // The box names the catalogue's path as the program builds it from its own folder.
        for (QString &expected : boxes)
            expected.replace(u"%1"_s, QDir(install.path(u"bin"_s)).canonicalPath() + u'/' + idmsg);

        const Run run = install.start(false);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.boxes, boxes);
        // No pictures means the main window was never shown.
        QVERIFY(!QFile::exists(install.pictures()));
        for (const QString &key : kHandOverKeys)
            QCOMPARE(install.setting(u"SYS"_s, u"ID"_s, key), QString());
    }

    // A start that fails before the rights check still uses up the hand-over:
    // the next plain start is refused instead of signed in as that user.
    void failedStartClearsHandOver_data()
    {
        // databaseThere false stores a connection to a database file that is never created;
        // firstBox may hold %1 for that file's path.
        QTest::addColumn<bool>("databaseThere");
        QTest::addColumn<QString>("firstBox");
        QTest::newRow("no connection string")
            << true << box(u"Error"_s, u"未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"_s);
        // The box gives the driver's reason after the string, as the batch program does.
        QTest::newRow("database missing")
            << false
            << box(u"Error"_s, u"連線失敗!\r\nProvider=SQLite;Data Source=%1;Password=****;\r\ndatabase file not found: %1"_s);
    }

    void failedStartClearsHandOver()
    {
        QFETCH(bool, databaseThere);
        QFETCH(QString, firstBox);
        Installation install;
        QVERIFY(install.create(m_demoDb));
        // Never created; it is used only when databaseThere is false. In the other row
        // storeConnection is not called at all, so no connection is stored.
        const QString missing = install.path(u"DAT/none.db"_s);
        if (!databaseThere)
            QVERIFY(install.storeConnection(u"Provider=SQLite;Data Source="_s + missing));
        QVERIFY(install.handOver(u"DEMO"_s, u"ADMIN"_s));
        // A no-op in the row whose text has no %1.
        firstBox.replace(u"%1"_s, missing);

        const Run run = install.start(false);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        // Joining the boxes with newlines compares them, however many came, with the one expected
        // text.
        QCOMPARE(run.boxes.join(u"\n"_s), firstBox);
        QVERIFY(!QFile::exists(install.pictures()));
        for (const QString &key : kHandOverKeys)
            QCOMPARE(install.setting(u"SYS"_s, u"ID"_s, key), QString());
    }

    // The store keeps the hand-over it cannot clear: every start on it is
    // refused, with the rights check's warning and a record in the error log.
    void handOverThatCannotBeClearedIsRefused()
    {
        Installation install;
        QVERIFY(install.create(m_demoDb));
        QVERIFY(install.storeConnection());
        QVERIFY(install.handOver(u"DEMO"_s, u"ADMIN"_s));
        // Made unwritable after handOver, so the hand-over is already stored and the program
        // cannot clear it.
        const Unwritable store(install.path(u"settings.ini"_s));
        if (!store.done())
            QSKIP("the settings store cannot be made unwritable here");

        // Two starts on the same store: each is refused the same way, and the error log count
        // equals the start number, so every start adds one record.
        for (int start = 1; start <= 2; ++start) {
            const Run run = install.start(false);
            QVERIFY(run.finished);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.boxes.size(), 2);
            QVERIFY2(run.boxes.at(0).startsWith(u"Warning, Ok|處理程序: (SetRight)"_s), qPrintable(run.boxes.at(0)));
            QVERIFY2(run.boxes.at(0).contains(u"主選單交付的登入資料無法清除"_s), qPrintable(run.boxes.at(0)));
            QCOMPARE(run.boxes.at(1), box(u"Error"_s, u"\r\n"_s + kStop));
            QVERIFY(!QFile::exists(install.pictures()));
            QCOMPARE(install.errorLog().count(u"處理程序: (SetRight)"_s), start);
        }
        // The hand-over is still there after both starts.
        QCOMPARE(install.setting(u"SYS"_s, u"ID"_s, u"UserID"_s), u"DEMO"_s);
    }

    // A lock that no other instance holds but that cannot be taken is no
    // reason to end silently.
    void singleInstanceLockFailureIsTold()
    {
        // Only root can make the folder unwritable to root itself, through the immutable flag; for
        // anyone else the test is skipped.
        if (geteuid() != 0)
            QSKIP("the runtime folder can be made unwritable only by root here");
        Installation install;
        QVERIFY(install.create(m_demoDb));
        QVERIFY(install.storeConnection());
        QVERIFY(install.handOver(u"DEMO"_s, u"ADMIN"_s));
        // With the runtime folder immutable, the lock file run/zelmora.lock cannot be created,
        // while no other instance holds it.
        const Unwritable runtime(install.path(u"run"_s));
        if (!runtime.done())
            QSKIP("the runtime folder cannot be made unwritable here");

        const Run run = install.start(false);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.boxes.size(), 1);
        QVERIFY2(run.boxes.first().startsWith(u"Warning, Ok|處理程序: (sub_Main)"_s), qPrintable(run.boxes.first()));
        QVERIFY2(run.boxes.first().contains(u"無法建立程式執行鎖定檔 "_s + install.path(u"run/zelmora.lock"_s)),
                 qPrintable(run.boxes.first()));
        QVERIFY(install.errorLog().contains(u"處理程序: (sub_Main)"_s));
        QVERIFY(!QFile::exists(install.pictures()));
        // After this start UserID reads back empty.
        QCOMPARE(install.setting(u"SYS"_s, u"ID"_s, u"UserID"_s), QString());
    }
};

// The test needs no GUI of its own; the window program runs in its own process on the offscreen
// platform.
QTEST_GUILESS_MAIN(TestAppStart)
#include "tst_appstart.moc"
