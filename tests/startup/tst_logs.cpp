/*
 * Checks start-up logging: caught errors become records appended to the error file, and activity
 * lines are appended to the log file, both encoded with the code page that init sets. init
 * installs a RecordingUi through GlobalsGuard, points both files into a temporary folder and fixes
 * the clock, so each record can be compared byte for byte. failWith throws an Error and reports it
 * through logError from inside the catch, because the writers receive only a name and report the
 * exception being handled. The writers are told apart by whether they beep and show a box.
 */
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "startup/Logs.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestLogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Kept optional so that each test gets a fresh guard: init emplaces it with the recording UI
    // and cleanup resets it.
    std::optional<support::GlobalsGuard> m_globals;

    // Returns an empty array when the file cannot be opened, so a missing file compares as empty.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void failWith(const QString &name, int number, const QString &text)
    {
        try {
            throw Error(text, number);
        } catch (...) {
            startup::logError(name);
        }
    }

private Q_SLOTS:
    void init()
    {
        // A fresh RecordingUi makes the beep and box counts start from zero in each test.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().start.logFile = m_dir.filePath(u"ZELMORA.LOG"_s);
        QFile::remove(app().start.errorFile);
        QFile::remove(app().start.logFile);
        codepage::setName(u"Big5"_s);
        // A fixed time makes the heading of every record predictable: error records write it with
        // a two-digit year and slashes, and activity lines with a four-digit year and dashes.
        setFixedNow(QDateTime(QDate(2024, 5, 31), QTime(14, 3, 59)));
    }

    void cleanup() { m_globals.reset(); }

    // The number follows the colon after two blanks when it is zero or positive and after one
    // blank when it is negative, so 13 gives "  13" and 0 gives "  0".
    void errorRecordByteForByte_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("numberText");
        QTest::newRow("positive follows two blanks") << 13 << u"  13"_s;
        QTest::newRow("negative follows one blank") << -2147467259 << u" -2147467259"_s;
        QTest::newRow("zero counts as not negative") << 0 << u"  0"_s;
    }

    void errorRecordByteForByte()
    {
        QFETCH(int, number);
        QFETCH(QString, numberText);
        failWith(u"getShiftName"_s, number, u"資料表不存在"_s);
        // A record is a timed heading, the procedure name in parentheses, the number, and the
        // message indented by five blanks. Each line ends in CR LF, and an empty line closes the
        // record.
        const QString expected = u"**記錄時間 - 24/05/31, 14:03:59 \r\n"
                                 u"處理程序: (getShiftName)\r\n"
                                 u"執行錯誤, 代碼:"_s
                                 + numberText + u"\r\n訊息: \r\n     資料表不存在\r\n\r\n"_s;
        QCOMPARE(readAll(app().start.errorFile), codepage::encode(expected));
    }

    // writeErrorLog only writes the record. logError also beeps, sets the busy state to false once
    // and shows a warning box with errorMessageText's text. logErrorAndAsk beeps, shows a box and
    // returns the answer, Ok from the recording UI.
    void writersDifferInBeepAndBox()
    {
        try {
            throw Error(u"x"_s, 13);
        } catch (...) {
            startup::writeErrorLog(u"getParamValue"_s);
        }
        QCOMPARE(m_ui.beeps, 0);
        QVERIFY(m_ui.boxes.isEmpty());

        failWith(u"Form_Load"_s, 13, u"x"_s);
        QCOMPARE(m_ui.beeps, 1);
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Warning);
        QCOMPARE(m_ui.boxes.first().text, startup::errorMessageText(u"Form_Load"_s, 13, u"x"_s));
        QCOMPARE(m_ui.busyStates, QList<bool>{false});

        try {
            throw Error(u"y"_s, 7);
        } catch (...) {
            QCOMPARE(startup::logErrorAndAsk(u"cmdFirst_Click"_s), MsgResult::Ok);
        }
        QCOMPARE(m_ui.beeps, 2);
        QCOMPARE(m_ui.boxes.size(), 2);
    }

    // The log names a failure by the procedure name it has always recorded,
    // with a box unless it is quiet.
    void failureRecordedUnderItsProcedureName_data()
    {
        QTest::addColumn<FailedStep>("step");
        QTest::addColumn<QString>("procedure");
        const QList<std::pair<FailedStep, QString>> names{
            {FailedStep::Connection, u"ConnectADO"_s},
            {FailedStep::DailyReport, u"fmZelmora_cmdPrintS_Click"_s},
            {FailedStep::ShiftReport, u"fmQN0213_PrintShiftRptS"_s},
            {FailedStep::MonthlyReportF, u"fmZelmora_cmdPrintF_Click"_s},
            {FailedStep::MonthlyReportH, u"fmZelmora_cmdPrintH_Click"_s},
            {FailedStep::CashierReport, u"fmZelmora_cmdPrintTM88J_Click"_s},
            {FailedStep::HourlyReport, u"fmZelmora_cmdPrintHourly_Click"_s},
            {FailedStep::PeriodComparison, u"fmZelmora_cmdPrintCompare_Click"_s},
            {FailedStep::ChainDailyReport, u"ChainDaily"_s},
            {FailedStep::ChainReportF, u"ChainMonthF"_s},
            {FailedStep::ChainReportH, u"ChainMonthH"_s},
            {FailedStep::ChainReportP, u"ChainMonthP"_s},
            {FailedStep::DayFigures, u"fmQN0301_PrintDailyRptS"_s},
            {FailedStep::DailySummary, u"fmQN0301_DailySummary"_s},
            {FailedStep::PaymentTypes, u"fmQN0301_PrintPayTypeSum"_s},
            {FailedStep::ShiftSummary, u"ShiftSummary"_s},
            {FailedStep::DaysSales, u"QryMonthRPT"_s},
            {FailedStep::HoursSales, u"QryHourlyRPT"_s},
            {FailedStep::ComparedPeriods, u"QryCompareRPT"_s},
            {FailedStep::DepartmentNames, u"getCodeDscp"_s},
            {FailedStep::PaymentTypeNames, u"fdQN3_getMainPayType"_s},
            {FailedStep::ShiftName, u"getShiftName"_s},
            {FailedStep::SignatureLine, u"getParamValue"_s},
            {FailedStep::StoreSettings, u"StoreContext"_s},
            {FailedStep::ChainStores, u"ChainStores"_s},
        };
        // Each row is named by describe(step), so a failing row shows which step it was.
        for (const auto &[step, procedure] : names)
            QTest::newRow(qPrintable(describe(step))) << step << procedure;
    }

    void failureRecordedUnderItsProcedureName()
    {
        QFETCH(FailedStep, step);
        QFETCH(QString, procedure);
        // The same text must end the error file and fill the box, so one string checks both.
        const QString record = startup::errorMessageText(procedure, 13, u"x"_s);
        // With true as the third field the record is written but no box appears; the default in
        // the next call brings the box.
        startup::logError(Failure{step, {13, u"x"_s}, true});
        QVERIFY(codepage::decode(readAll(app().start.errorFile)).endsWith(record));
        QVERIFY(m_ui.boxes.isEmpty());
        startup::logError(Failure{step, {13, u"x"_s}});
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.first().text, record);
    }

    void twoErrorsGiveTwoRecords()
    {
        // Records are appended: the second follows the first directly after its closing empty
        // line.
        failWith(u"A"_s, 1, u"one"_s);
        failWith(u"B"_s, 2, u"two"_s);
        const QString text = codepage::decode(readAll(app().start.errorFile));
        QCOMPARE(text.count(u"**記錄時間 - "_s), 2);
        QVERIFY(text.endsWith(u"     two\r\n\r\n"_s));
        QVERIFY(text.contains(u"     one\r\n\r\n**記錄時間"_s));
    }

    // Writing into a folder that does not exist loses the files, but the beep and the box still
    // come, so the user still hears of the error.
    void missingLogFolderLosesTheRecordOnly()
    {
        app().start.errorFile = m_dir.filePath(u"LOG-missing/ZELMORA.ERR"_s);
        app().start.logFile = m_dir.filePath(u"LOG-missing/ZELMORA.LOG"_s);
        failWith(u"sub_Main"_s, 13, u"x"_s);
        startup::writeLog(u"abc"_s);
        QCOMPARE(m_ui.beeps, 1);
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(!QFile::exists(app().start.errorFile));
        QVERIFY(!QFile::exists(app().start.logFile));
    }

    void activityLogLine()
    {
        // Each line is the time, " => " and the text, ending in CR LF. ASCII text encodes to the
        // same bytes, so the first line is compared as raw bytes.
        startup::writeLog(u"abc"_s);
        startup::writeLog(u"CD連接埠:COM3無法開啟"_s);
        QCOMPARE(readAll(app().start.logFile),
                 "2024-05-31 14:03:59 => abc\r\n" + codepage::encode(u"2024-05-31 14:03:59 => CD連接埠:COM3無法開啟\r\n"_s));
        // A second argument sends the line to that file instead of the log file.
        const QString other = m_dir.filePath(u"OTHER.LOG"_s);
        startup::writeLog(u"x"_s, other);
        QCOMPARE(readAll(other), QByteArray("2024-05-31 14:03:59 => x\r\n"));
    }

    // A standard exception is recorded with its what() text under the number 5.
    void errorOfAStandardException()
    {
        try {
            throw std::runtime_error("bad thing");
        } catch (...) {
            startup::writeErrorLog(u"X"_s);
        }
        QVERIFY(codepage::decode(readAll(app().start.errorFile)).contains(u"代碼:  5\r\n訊息: \r\n     bad thing\r\n"_s));
    }
};

QTEST_GUILESS_MAIN(TestLogs)
#include "tst_logs.moc"
