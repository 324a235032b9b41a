/*
 * Qt tests for startup::loadSuiteParams and for the port helpers isPortOpen and resetComPort.
 * loadSuiteParams reads the xxPARAM table of the shared sales database and the settings store into
 * app().suite, repairs a bad business date, derives the deduction label and checks the customer
 * display port. Each test starts in init from a fresh SQLite file made by SalesFixture, an empty
 * settings file and log, a clock pinned at 2024-06-15 10:30 and a RecordingUi that collects
 * message boxes. A test inserts its parameters through the fixture's own connection; connect()
 * then opens the shared connection on the same file and sets the dialect, and only after that does
 * loadSuiteParams run. Pseudo-terminals give real ports whose line settings can be read back.
 */
#include "db/Dialect.h"
#include "db/Connection.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"
#include "startup/SuiteParams.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "startup/ConnectionSetup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

using Params = QList<std::pair<QString, QVariant>>;

// A pseudo-terminal standing in for the customer display's serial port.
class PseudoTerminal
{
public:
    // openpty fills the master and slave descriptors and writes the slave's device name; on
    // failure the name stays empty, which isOpen reports.
    PseudoTerminal()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_name = QString::fromLocal8Bit(name);
    }
    // Closes only descriptors that openpty filled, since both start at -1.
    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isOpen() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }
    // Anything but 9600 8N1, so that a reset shows.
    bool setOtherMode()
    {
        termios t{};
        if (tcgetattr(m_slave, &t) != 0)
            return false;
        // 38400 baud, seven data bits, parity on and two stop bits differ from 9600 8N1 in every
        // field verify9600_8N1 checks.
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        return tcsetattr(m_slave, TCSANOW, &t) == 0;
    }
    // Reads the slave's current settings; if tcgetattr fails, the zeroed structure comes back.
    termios mode() const
    {
        termios t{};
        tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

// Checks output and input speed, eight data bits, no parity bit and one stop bit.
void verify9600_8N1(const termios &t)
{
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    QCOMPARE(cfgetispeed(&t), speed_t(B9600));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(t.c_cflag & CSTOPB, tcflag_t(0));
}

} // namespace

class TestSuiteParams : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;
    std::optional<support::SalesFixture> m_db;

    QString dbPath() const { return m_dir.filePath(u"sales.db"_s); }

    // Inserts one xxPARAM row per pair, in order; Remark gets the value only for .HelpDesk0800 and
    // a null for every other id.
    void setParams(const Params &params)
    {
        for (const auto &[id, value] : params)
            m_db->exec(u"INSERT INTO xxPARAM (ParamID, ParamValue, Remark) VALUES (?, ?, ?)"_s,
                       {id, value, id == u".HelpDesk0800"_s ? value : QVariant()});
    }

    // Reads back through the fixture's connection, so it shows what loadSuiteParams left in the
    // table; an absent row gives an empty string.
    QString storedParam(const QString &id)
    {
        db::Result result = m_db->connection().executePrepared(u"SELECT ParamValue FROM xxPARAM WHERE ParamID = ?"_s, {id});
        return result.eof() ? QString() : result.field(0).text();
    }

    // Empty when the log file does not exist; init removes it, so any text here was written during
    // the test.
    QString activityLog() const
    {
        QFile file(app().start.logFile);
        return file.open(QIODevice::ReadOnly) ? codepage::decode(file.readAll()) : QString();
    }

    // Must run after setParams and before loadSuiteParams in each test.
    void connect()
    {
        QVERIFY(db::openConnection(u"Provider=SQLite;Data Source="_s + dbPath(), app().conn.shared));
        startup::setDialect();
    }

    // Stores the display type and port under QN3/CD in the settings store.
    void setDisplay(const QString &type, const QString &port)
    {
        settings::set(u"QN3"_s, u"CD"_s, u"CDtype"_s, type);
        settings::set(u"QN3"_s, u"CD"_s, u"CDport"_s, port);
    }

private Q_SLOTS:
    void init()
    {
        // Cleared before the guard installs it, so boxes shown in an earlier test do not count.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        QFile::remove(dbPath());
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
        QFile::remove(m_dir.filePath(u"ZELMORA.LOG"_s));
        // Points the settings store at a file just removed, so every test starts without stored
        // settings.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        // A bin subfolder, so a logo file named in the database resolves to bin/../DAT/.
        app().start.programDir = m_dir.filePath(u"bin"_s);
        app().start.exeName = u"ZELMORA"_s;
        app().start.customerName = u"信義店"_s;
        app().start.logFile = m_dir.filePath(u"ZELMORA.LOG"_s);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        // Both the repaired business date 2024/06/15 and the log timestamps 2024-06-15 10:30:00
        // come from this pinned time.
        setFixedNow(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        // Made after dbPath is removed, so each test gets a new file with a fresh schema.
        m_db = support::SalesFixture::createFile(dbPath());
    }

    void cleanup()
    {
        // The guard's reset clears app(), including the shared connection, before the fixture's
        // own connection goes.
        m_globals.reset();
        m_db.reset();
        qunsetenv("ZELMORA_SETTINGS");
    }

    void businessDate_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("repaired");
        // A valid OPDATE is padded to a two-digit month and day and cut to its date part, while
        // the stored text stays as it was; an impossible, empty or absent date becomes today,
        // 2024/06/15, with one warning box, and is written back.
        QTest::newRow("valid date kept") << QVariant(u"2024/05/31"_s) << u"2024/05/31"_s << false;
        QTest::newRow("short month and day") << QVariant(u"2024/2/3"_s) << u"2024/02/03"_s << false;
        QTest::newRow("with time part") << QVariant(u"2024/05/31 00:00:00"_s) << u"2024/05/31"_s << false;
        QTest::newRow("month 13 repaired") << QVariant(u"2024/13/01"_s) << u"2024/06/15"_s << true;
        QTest::newRow("empty repaired") << QVariant(u""_s) << u"2024/06/15"_s << true;
        QTest::newRow("absent repaired") << QVariant() << u"2024/06/15"_s << true;
    }

    void businessDate()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        QFETCH(bool, repaired);
        // The absent case inserts no OPDATE row at all.
        if (stored.isValid())
            setParams({{u"OPDATE"_s, stored}});
        connect();
        startup::loadSuiteParams();
        QCOMPARE(app().suite.opDate, expected);
        if (repaired) {
            QCOMPARE(m_ui.boxes.size(), 1);
            QCOMPARE(m_ui.boxes.first().text, u"營業日期設定錯誤\r\n重設為: 2024/06/15"_s);
            QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
            QCOMPARE(storedParam(u"OPDATE"_s), u"2024/06/15"_s);
        } else {
            QVERIFY(m_ui.boxes.isEmpty());
            QCOMPARE(storedParam(u"OPDATE"_s), stored.toString());
        }
    }

    void storeNamePosIdAndTexts()
    {
        // With no StoreID and no POSID setting, the store name falls back to start.customerName
        // from init and the POS id to WS01, which is also written to the settings store; CustApp
        // ktv becomes KTV, and LogoFile is placed under programDir/../DAT/.
        setParams({{u"OPDATE"_s, u"2024/05/31"_s},
                   {u"CustApp"_s, u"ktv"_s},
                   {u"LogoFile"_s, u"logo.bmp"_s},
                   {u".HelpDesk0800"_s, u"ABCDEFG"_s}});
        connect();
        startup::loadSuiteParams();
        const SuiteParams &s = app().suite;
        QCOMPARE(s.storeName, u"信義店"_s);
        QCOMPARE(s.posId, u"WS01"_s);
        QCOMPARE(settings::get(u"QN3"_s, u"SYS"_s, u"POSID"_s), u"WS01"_s);
        QCOMPARE(s.custApp, u"KTV"_s);
        QCOMPARE(app().start.logoFile, app().start.programDir + u"/../DAT/logo.bmp"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void storedValuesWin()
    {
        // A StoreID row beats customerName, and a POSID already in the settings store beats WS01;
        // without a LogoFile row, a logo file set earlier stays, and without CustApp the value is
        // empty.
        setParams({{u"OPDATE"_s, u"2024/05/31"_s}, {u"StoreID"_s, u"松山店"_s}});
        settings::set(u"QN3"_s, u"SYS"_s, u"POSID"_s, u"WS07"_s);
        app().start.logoFile = u"from-settings-file.bmp"_s;
        connect();
        startup::loadSuiteParams();
        QCOMPARE(app().suite.storeName, u"松山店"_s);
        QCOMPARE(app().suite.posId, u"WS07"_s);
        QCOMPARE(app().start.logoFile, u"from-settings-file.bmp"_s);
        QCOMPARE(app().suite.custApp, QString());
    }

    void deductionLabel_data()
    {
        QTest::addColumn<QVariant>("natec");
        QTest::addColumn<QVariant>("checkType");
        QTest::addColumn<QString>("expected");
        const QVariant absent;
        // UseNatecCard FLM, in any letter case, gives the card label, while another value such as
        // N gives none. CustCheckType 2, 3, 4 and 8 have labels of their own, and 9 puts the IC
        // label over the card one. Types 5 and 1 set no label, and "2 " matches nothing because it
        // is not trimmed.
        QTest::newRow("neither") << absent << absent << QString();
        QTest::newRow("natec card") << QVariant(u"FLM"_s) << absent << u"Ｖ卡抵扣"_s;
        QTest::newRow("natec card in lower case") << QVariant(u"flm"_s) << absent << u"Ｖ卡抵扣"_s;
        QTest::newRow("natec card, type 5 keeps it") << QVariant(u"FLM"_s) << QVariant(u"5"_s) << u"Ｖ卡抵扣"_s;
        QTest::newRow("natec card, type 9 replaces it") << QVariant(u"FLM"_s) << QVariant(u"9"_s) << u"IC卡抵扣"_s;
        QTest::newRow("type 2") << QVariant(u"N"_s) << QVariant(u"2"_s) << u"紅利抵扣"_s;
        QTest::newRow("type 3") << absent << QVariant(u"3"_s) << u"寄款抵扣"_s;
        QTest::newRow("type 4") << absent << QVariant(u"4"_s) << u"會員抵扣"_s;
        QTest::newRow("type 8") << absent << QVariant(u"8"_s) << u"IC卡抵扣"_s;
        QTest::newRow("type 1") << absent << QVariant(u"1"_s) << QString();
        QTest::newRow("type with a blank is as stored") << absent << QVariant(u"2 "_s) << QString();
    }

    void deductionLabel()
    {
        QFETCH(QVariant, natec);
        QFETCH(QVariant, checkType);
        QFETCH(QString, expected);
        // A valid business date keeps the repair warning out of these rows.
        setParams({{u"OPDATE"_s, u"2024/05/31"_s}});
        if (natec.isValid())
            setParams({{u"UseNatecCard"_s, natec}});
        if (checkType.isValid())
            setParams({{u"CustCheckType"_s, checkType}});
        connect();
        startup::loadSuiteParams();
        QCOMPARE(app().suite.deductLabel, expected);
    }

    void customerDisplay_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("logged");
        // Each port below cannot be opened: a port that is tried says so in the log.
        QTest::newRow("screen: the port is not tried") << u"SCREEN"_s << u"COM1"_s << QString();
        QTest::newRow("no port, no type") << u"EPSON"_s << u""_s << QString();
        QTest::newRow("no type: the port is not tried") << u""_s << u"COM3"_s << QString();
        QTest::newRow("COM3 cannot be opened") << u"EPSON"_s << u" COM3 "_s << u"CD連接埠:COM3無法開啟"_s;
        QTest::newRow("missing device") << u"EPSON"_s << u"/dev/ttyZELMORA9"_s
                                        << u"CD連接埠:/dev/ttyZELMORA9無法開啟"_s;
        QTest::newRow("other names are not ports") << u"EPSON"_s << u"USB"_s << QString();
    }

    void customerDisplay()
    {
        QFETCH(QString, type);
        QFETCH(QString, port);
        QFETCH(QString, logged);
        setParams({{u"OPDATE"_s, u"2024/05/31"_s}});
        setDisplay(type, port);
        connect();
        startup::loadSuiteParams();
        // A port that cannot be opened is never set: one line, no reset failure.
        const QString expectedLog = logged.isEmpty() ? QString() : u"2024-06-15 10:30:00 => "_s + logged + u"\r\n"_s;
        QCOMPARE(activityLog(), expectedLog);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void displayPortResetOnPseudoTerminal()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        // Set first, so that only an actual reset can make verify9600_8N1 pass.
        QVERIFY(pty.setOtherMode());
        setParams({{u"OPDATE"_s, u"2024/05/31"_s}});
        setDisplay(u"EPSON"_s, pty.name());
        connect();
        startup::loadSuiteParams();
        // A port that opens logs nothing.
        QCOMPARE(activityLog(), QString());
        verify9600_8N1(pty.mode());
    }

    void portRoutines()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        QVERIFY(pty.setOtherMode());
        QVERIFY(startup::isPortOpen(pty.name()));
        QVERIFY(startup::resetComPort(pty.name()));
        verify9600_8N1(pty.mode());
        QCOMPARE(activityLog(), QString());

        // COM3 in either letter case and LPT1 count as not open, while SCREEN and an empty name
        // count as open.
        QVERIFY(!startup::isPortOpen(u"COM3"_s));
        QVERIFY(!startup::isPortOpen(u"com3"_s));
        QVERIFY(!startup::isPortOpen(u"LPT1"_s));
        QVERIFY(startup::isPortOpen(u"SCREEN"_s));
        QVERIFY(startup::isPortOpen(QString()));

        // A failed reset returns false and logs one line tagged with the routine's name.
        QVERIFY(!startup::resetComPort(u"COM3"_s));
        QCOMPARE(activityLog(), u"2024-06-15 10:30:00 => (ResetComPort)重設COM通訊埠失敗\r\n"_s);
    }

    void failureSkipsTheRemainingSteps()
    {
        // Without a parameter table the help-desk query, the first step, fails.
        m_db->exec(u"DROP TABLE xxPARAM"_s);
        // A COM3 display is set so that a port check, had it run, would leave a log line; the
        // empty log shows that the later steps were skipped.
        setDisplay(u"EPSON"_s, u"COM3"_s);
        connect();
        startup::loadSuiteParams();
        // Exactly one warning box, naming the failing procedure at the start of its text.
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QVERIFY(m_ui.boxes.first().text.startsWith(u"處理程序: (fdQN3_InitQN3)"_s));
        QCOMPARE(app().suite.opDate, QString());
        QCOMPARE(app().suite.posId, QString());
        // POSID is not written to the settings store when the load stops early.
        QCOMPARE(settings::get(u"QN3"_s, u"SYS"_s, u"POSID"_s), QString());
        QCOMPARE(activityLog(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSuiteParams)
#include "tst_suiteparams.moc"
