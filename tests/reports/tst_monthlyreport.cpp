/*
 * Tests the monthly reports F, H and P (P being the cashier report) through
 * startup::reportContext() and the app() globals. Before each test, init fills those globals with
 * formats, a business date, a store name, a PDF printer setting and a fixed clock. Fixture fills
 * sales tables in a temporary SQLite file, or in a schema on a PostgreSQL server, and makes them
 * the shared connection the reports read. The tests compare the ReportTarget's mirror rows with
 * literal lines or golden CSV files, inspect the model's day table and chart, and read what the
 * recording UI saw: captions, message boxes, busy states and the flood bar. batchProgram drives
 * the same reports through the command-line parser, and main runs the whole class a second time on
 * PostgreSQL when a server is named.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include "DemoData.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Dialect.h"
#include "output/ChartPainter.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/MonthlyReport.h"
#include "startup/ReportContextSetup.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "startup/ConnectionSetup.h"
#include "startup/ReportOutcomes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// The business date that init stores as the suite's operating date, and that the batch test writes
// as the OPDATE parameter.
const QString kBusinessDate = u"2024/06/03"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray golden(const QString &name)
{
    // Golden files sit under the test data folder set at build time, with one folder per case
    // holding expected.csv.
    return readFile(QStringLiteral(ZELMORA_TEST_DATA_DIR) + u"/monthly/"_s + name + u"/expected.csv"_s);
}

} // namespace

/// Sales tables of the embedded schema, opened as the shared connection: on a
/// temporary SQLite file, or in a fresh schema of the PostgreSQL server that
/// Fixture::server names.
class Fixture
{
public:
    // Empty for the SQLite run. main sets it before the second run, so every Fixture made after
    // that builds its tables on the server.
    static inline QString server;

    // The path is only used for SQLite. makeShared has to follow creation, because the reports
    // read the shared connection through startup::reportContext() and must see these tables.
    explicit Fixture(const QString &path)
        : m_sales(server.isEmpty() ? support::SalesFixture::createFile(path)
                                   : support::SalesFixture::onServer(server, u"zelmora_monthly"_s))
    {
        m_sales.makeShared();
    }

    void exec(const QString &sql) { m_sales.exec(sql); }

    /// A settled check of the day unless the fields say otherwise.
    void check(const QString &no, const QString &day, const QVariantHash &fields = {})
    {
        // The defaults make a settled check: a business date at midnight and a bill time at noon
        // on the same day. The fields are inserted after the defaults and replace them, so an
        // empty BillTime makes the check unsettled.
        QVariantHash row{{u"OPDate"_s, day + u" 00:00:00"_s}, {u"BillTime"_s, day + u" 12:00:00"_s}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            row.insert(it.key(), it.value());
        m_sales.check(no, row);
    }

    /// An item "department|item type|name|price|qty|amount" of a check.
    void item(const QString &checkNo, const QString &day, const QString &encoded)
    {
        storedItem(checkNo, day + u" 00:00:00"_s, encoded);
    }

    /// An item whose business date is stored as given.
    void storedItem(const QString &checkNo, const QString &opDate, const QString &encoded)
    {
        const QStringList f = encoded.split(u'|');
        // A wrong field count fails the test, and because QCOMPARE returns from this helper,
        // nothing is stored.
        QCOMPARE(f.size(), 6);
        // The six fields go in order to the department, item type, name, price, quantity and
        // amount columns. The business date is written exactly as given, which
        // businessDateInAnotherForm relies on.
        m_sales.item(checkNo, {{u"OPDate"_s, opDate},
                               {u"RefKPType"_s, f[0]},
                               {u"ItemType"_s, f[1]},
                               {u"ItemName"_s, f[2]},
                               {u"Price"_s, f[3]},
                               {u"Qty"_s, f[4]},
                               {u"Amt"_s, f[5]}});
    }

    // Names payment types 1 to 4 in order; an empty string leaves that type without a name.
    void payTypeNames(const QStringList &names) { m_sales.payTypeNames(names); }
    void param(const QString &id, const QString &value) { m_sales.param(id, value); }

    /// Four days from Thursday 30 May to Sunday 2 June 2024, the days the
    /// golden files were worked out for.
    void fourDays()
    {
        // Payment type 3 is left without a name; the cashier report then shows an empty label for
        // it, and the chart shows a generated one.
        payTypeNames({u"信用卡"_s, u"禮券"_s, QString(), u"行動支付"_s});
        const QString may30 = u"2024/05/30"_s;
        // C1 is settled with 3 customers and splits its 1000 into 400 in cash and 600 on payment
        // type 1.
        check(u"C1"_s, may30,
              {{u"CustTotal"_s, 3},
               {u"Service"_s, 50},
               {u"Discount"_s, 20},
               {u"CheckAmt"_s, 1000},
               {u"CashAmt"_s, 400},
               {u"PayAmt1"_s, 600}});
        item(u"C1"_s, may30, u"1||紅茶|100|2|200"_s);
        item(u"C1"_s, may30, u"2||牛排|400|1|400"_s);
        item(u"C1"_s, may30, u"2||折價券|-30|1|-30"_s);
        item(u"C1"_s, may30, u"||支出-雜支|-60|1|-60"_s);
        // Unsettled: its markdown and expense count, its sale and customers do not.
        check(u"C2"_s, may30,
              {{u"BillTime"_s, u""_s},
               {u"CustTotal"_s, 2},
               {u"CheckAmt"_s, 150},
               {u"CashAmt"_s, 100},
               {u"PayAmt3"_s, 20}});
        item(u"C2"_s, may30, u"1||咖啡|150|1|150"_s);
        item(u"C2"_s, may30, u"1||折價|-10|1|-10"_s);
        item(u"C2"_s, may30, u"||支出-代購|25|1|25"_s);

        const QString june1 = u"2024/06/01"_s;
        // salesDays shows 1334 for 1 June: C3's 1234.5 plus the 100 of C4, which is voided.
        check(u"C3"_s, june1, {{u"CustTotal"_s, 4}, {u"CheckAmt"_s, 1234.5}, {u"CashAmt"_s, 1234.5}});
        item(u"C3"_s, june1, u"1||便當|1234.5|1|1234.5"_s);
        // Voided: counted by the sales reports, not by the cashier report.
        check(u"C4"_s, june1,
              {{u"CustTotal"_s, 1}, {u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}, {u"DelMark"_s, u"X"_s}});
        item(u"C4"_s, june1, u"2||湯|100|1|100"_s);

        const QString june2 = u"2024/06/02"_s;
        // C5 has no customer count, so 2 June shows sales with zero customers and a zero average.
        // It is paid on types 2 and 4 only.
        check(u"C5"_s, june2, {{u"CheckAmt"_s, 500}, {u"PayAmt2"_s, 200}, {u"PayAmt4"_s, 300}});
        item(u"C5"_s, june2, u"2||套餐|500|1|500"_s);
    }

private:
    support::SalesFixture m_sales;
};

// init resets the globals before each test and cleanup drops them, so tests share only m_dir and
// the settings file it holds.
class TestMonthlyReport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Emplaced without a UI in init, after which setUi installs m_ui.
    std::optional<support::GlobalsGuard> m_globals;
    int m_run = 0;

    // A fresh SQLite path for each fixture, so no test sees rows left by another.
    QString newDatabasePath() { return m_dir.filePath(u"sales%1.db"_s.arg(++m_run)); }

    // Joins the cells of each mirror row with "|", so whole report lines compare as strings.
    static QStringList mirror(const output::ReportTarget &target)
    {
        QStringList lines;
        for (int i = 0; i < target.mirror.rowCount(); ++i)
            lines.append(target.mirror.row(i).join(u'|'));
        return lines;
    }

    // The range's days as the sales reports read them, "MM/dd|net|customers|average|expenses",
    // and their total.
    static QStringList salesRows(const reports::SalesMonth &month)
    {
        // Values are written with toPlainString, without the amount format the report applies, so
        // 1334 appears with no separator.
        const auto row = [](const QString &label, const reports::MonthDay &day) {
            return QStringList{label, day.net.toPlainString(), day.customers.toPlainString(),
                               day.average.toPlainString(), day.expenses.toPlainString()}
                .join(u'|');
        };
        QStringList rows;
        for (const reports::MonthDay &day : month.days)
            rows.append(row(day.date.toString(u"MM/dd"_s), day));
        // The total line comes from monthTotal rather than from adding up these rows here.
        rows.append(row(u"總合計"_s, reports::monthTotal(month)));
        return rows;
    }

    static reports::SalesMonth readMonth(const QString &from, const QString &to)
    {
        reports::SalesMonth month;
        // Reads through the same context the reports use; the empty argument passes no options.
        reports::readSalesMonth(startup::reportContext(), range(from, to), {}, month);
        return month;
    }

    static void compareCsv(const QByteArray &actual, const QByteArray &expected)
    {
        // An empty expected file means the golden file is absent or unreadable, and that must fail
        // rather than pass against empty output.
        QVERIFY(!expected.isEmpty());
        if (actual != expected) {
            // Comparing line by line first makes a failure report the first differing line instead
            // of two whole files.
            const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
            for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i)
                QCOMPARE(QString::fromUtf8(a.value(i)), QString::fromUtf8(e.value(i)));
        }
        QCOMPARE(actual, expected);
    }

    static reports::DateRange range(const QString &from, const QString &to)
    {
        // Both dates are read in the configured date style, the YYYY/MM/DD calendar that init
        // sets.
        return {db::readDate(from, startup::dateStyle()), db::readDate(to, startup::dateStyle())};
    }

    // Report "F", "H" or "P" of the range.
    static reports::ReportOutcome runReport(const QString &report, const QString &from, const QString &to,
                                            output::ReportTarget &target,
                                            const reports::ReportOptions &options = {})
    {
        // Any name other than F or H selects P.
        const reports::MonthlyKind kind = report == u"F"_s   ? reports::MonthlyKind::F
                                          : report == u"H"_s ? reports::MonthlyKind::H
                                                             : reports::MonthlyKind::P;
        const reports::ReportOutcome outcome =
            reports::runMonthlyReport(startup::reportContext(), kind, range(from, to), target, options);
        // Shows the outcome as the window would, so its message boxes and captions reach the
        // recording UI.
        startup::tellOutcome(outcome);
        return outcome;
    }

    static reports::ReportOutcome runCashier(const QString &from, const QString &to, output::ReportTarget &target)
    {
        return runReport(u"P"_s, from, to, target);
    }

    // Written, as the window then shows it: a range without checks too.
    static bool shown(const reports::ReportOutcome &outcome)
    {
        // Refused and Failed runs count as not shown.
        return outcome.status == reports::ReportOutcome::Status::Done
               || outcome.status == reports::ReportOutcome::Status::NoData;
    }

    // The model's day table, and its chart, which must come after it.
    static std::pair<const output::Table *, const output::Chart *>
    tableAndChart(const output::ReportModel &model)
    {
        const output::Table *table = nullptr;
        const output::Chart *chart = nullptr;
        for (const output::Element &element : model.elements) {
            // Only a table named "days" counts as the day table, and a later one with that name
            // replaces it.
            if (const auto *t = std::get_if<output::Table>(&element); t && t->name == u"days"_s)
                table = t;
            // A chart seen before the day table counts as none, and the last chart after it wins.
            if (const auto *c = std::get_if<output::Chart>(&element))
                chart = table ? c : nullptr;
        }
        return {table, chart};
    }

    int runBatch(const QStringList &arguments)
    {
        // An unparsable command line returns -1 without running anything, the same value the tests
        // expect for usage errors.
        const cli::ParseResult parsed = cli::parseArgs(arguments);
        if (!parsed.args)
            return -1;
        const int status = cli::runReportCommand(*parsed.args);
        // Puts m_ui back as the UI after the command, so the rest of the test reads the recording
        // UI.
        setUi(&m_ui);
        return status;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary folder must exist before the settings path is pointed into it.
        QVERIFY(m_dir.isValid());
        // Done once, before any test, so settings::set writes to the temporary folder instead of a
        // real settings file.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
    }

    void init()
    {
        m_globals.emplace();
        // Amounts get thousands separators and no decimals unless a test changes the format, as
        // cashierFigures does.
        app().start.amountFormat = u"#,##0"_s;
        app().start.calendar = u"YYYY/MM/DD"_s;
        app().start.dateSeparator = u"/"_s;
        app().start.exeName = u"ZELMORA"_s;
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().suite.opDate = kBusinessDate;
        app().suite.storeName = u"測試店"_s;
        // Store settings and the error file left by the previous test are removed, so each test
        // starts from defaults.
        QFile::remove(settings::storeFile());
        QFile::remove(app().start.errorFile);
        // The receipt printer setting is PDF, so printing works without hardware. Tests that name
        // an absent printer override it.
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        // A fresh RecordingUi drops the captions, boxes and busy states of the previous test
        // before it is installed.
        m_ui = RecordingUi{};
        setUi(&m_ui);
        // Fixes the current time at 9:30 on the business date.
        setFixedNow(QDateTime(QDate(2024, 6, 3), QTime(9, 30)));
    }

    void cleanup() { m_globals.reset(); }

    void salesDays_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("anyChecks");
        QTest::addColumn<QStringList>("rows");

        // Rows are "MM/dd|net|customers|average|expenses". On 05/30, 590 / 3 = 196.67, and the
        // expenses of -35 are C1's -60 plus C2's 25; the unsettled C2's 2 customers are not
        // counted. 06/02 has 500 but no customers, so its average stays 0. The total shows 2424 /
        // 8 = 303.
        QTest::newRow("four days across the month end")
            << u"2024/05/30"_s << u"2024/06/02"_s << 100 << true
            << QStringList{u"05/30|590|3|196.67|-35"_s, u"05/31|0|0|0|0"_s, u"06/01|1334|5|266.8|0"_s,
                           u"06/02|500|0|0|0"_s, u"總合計|2424|8|303|-35"_s};
        // With a single day, the day's average keeps two decimals, while the total shows 590 / 3
        // cut to 196.
        QTest::newRow("begin equal to end: the total's average has no decimals")
            << u"2024/05/30"_s << u"2024/05/30"_s << 100 << true
            << QStringList{u"05/30|590|3|196.67|-35"_s, u"總合計|590|3|196|-35"_s};
        // A day without checks reads as zeros, and anyChecks stays false.
        QTest::newRow("a day without checks: zeros") << u"2024/05/31"_s << u"2024/05/31"_s << 100 << false
                                                     << QStringList{u"05/31|0|0|0|0"_s, u"總合計|0|0|0|0"_s};
        // Net and expenses are scaled: 590 at 80% is 472, and -35 is -28. Customers stay 3, giving
        // 472 / 3 = 157.33.
        QTest::newRow("at 80% customers stay and the average falls")
            << u"2024/05/30"_s << u"2024/05/30"_s << 80 << true
            << QStringList{u"05/30|472|3|157.33|-28"_s, u"總合計|472|3|157|-28"_s};
        // 06/01's 1334 includes the voided C4's 100, and 1334 / 5 customers gives 266.8.
        QTest::newRow("two days of June: a voided check's sale counts")
            << u"2024/06/01"_s << u"2024/06/02"_s << 100 << true
            << QStringList{u"06/01|1334|5|266.8|0"_s, u"06/02|500|0|0|0"_s, u"總合計|1834|5|366|0"_s};
    }

    void salesDays()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, rate);
        QFETCH(bool, anyChecks);
        QFETCH(QStringList, rows);
        // viewRatePercent is read by the context that startup::reportContext() builds.
        app().report.viewRatePercent = rate;
        Fixture fx(newDatabasePath());
        fx.fourDays();

        const reports::SalesMonth month = readMonth(from, to);
        // complete means every statement of the read succeeded, and no message box may have been
        // shown.
        QVERIFY(month.complete);
        QCOMPARE(month.anyChecks, anyChecks);
        QVERIFY(m_ui.boxes.isEmpty());
        QCOMPARE(salesRows(month), rows);
    }

    void goldenF()
    {
        Fixture fx(newDatabasePath());
        fx.fourDays();
        output::ReportTarget target;
        // F of the four days, printed to the PDF device.
        QVERIFY(runReport(u"F"_s, u"2024/05/30"_s, u"2024/06/02"_s, target).complete());
        QVERIFY(m_ui.boxes.isEmpty());
        QCOMPARE(target.title, u"TM88月報表 (F)"_s);
        QVERIFY(target.saveVisible());
        QCOMPARE(target.mirror.columnCount(), 4);
        QCOMPARE(target.page.deviceName(), u"PDF"_s);
        // The page document is closed once the run ends.
        QVERIFY(!target.page.isDocOpen());
        // The whole mirror must equal the golden CSV byte for byte.
        compareCsv(target.mirror.toCsv(), golden(u"f-four-days"_s));

        // The page writes the period on two lines, the mirror on one.
        const QString text = output::receiptText(target.page);
        QVERIFY(text.contains(u"期間: 2024/05/30"_s));
        QVERIFY(text.contains(u"    - 2024/06/02"_s));
        QCOMPARE(target.page.marginLeft(), 350);
    }

    void reportH()
    {
        Fixture fx(newDatabasePath());
        fx.fourDays();
        output::ReportTarget target;
        // H prints the same four days as F, plus a row of averages.
        QVERIFY(runReport(u"H"_s, u"2024/05/30"_s, u"2024/06/02"_s, target).complete());
        QVERIFY(m_ui.boxes.isEmpty());
        QCOMPARE(target.title, u"TM88月報表 (H)"_s);
        QCOMPARE(target.mirror.columnCount(), 4);
        // Three days with sales: 2424 / 3 = 808, 8 / 3 rounds to 3, 808 / 3 to 269.
        QCOMPARE(mirror(target),
                 QStringList({u"TM88月報表 (H)"_s, u"店名: 測試店"_s, u"期間: 2024/05/30-2024/06/02"_s,
                              u"日期|營業淨額|客數|客單價"_s, u"05/30(四)|590|3|196.67"_s, u"05/31(五)|0|0|0"_s,
                              u"06/01(六)|1,334|5|266.8"_s, u"06/02(日)|500|0|0"_s, u"總合計|2,424|8|303"_s,
                              u"平均|808|3|269"_s}));
    }

    void averageRowRoundsHalvesUp()
    {
        Fixture fx(newDatabasePath());
        // 2 July has no check. The average row therefore divides by the two days with sales, not
        // by the three days of the range.
        fx.check(u"A"_s, u"2024/07/01"_s, {{u"CustTotal"_s, 3}});
        fx.item(u"A"_s, u"2024/07/01"_s, u"1||飯|502|1|502"_s);
        fx.check(u"B"_s, u"2024/07/03"_s, {{u"CustTotal"_s, 4}});
        fx.item(u"B"_s, u"2024/07/03"_s, u"1||麵|503|1|503"_s);

        output::ReportTarget target;
        // The mirror's first four lines are the title, store, period and column header, which
        // mid(4) skips. Within one month a day is shown as its space-padded number with the
        // weekday.
        QVERIFY(runReport(u"H"_s, u"2024/07/01"_s, u"2024/07/03"_s, target).complete());
        // 1005 over 2 days is 503, 7 customers over 2 days 4; 503 / 4 = 125.75 gives 126.
        QCOMPARE(mirror(target).mid(4),
                 QStringList({u" 1(一)|502|3|167.33"_s, u" 2(二)|0|0|0"_s, u" 3(三)|503|4|125.75"_s,
                              u"總合計|1,005|7|143"_s, u"平均|503|4|126"_s}));
    }

    void averageRowWithoutSales()
    {
        Fixture fx(newDatabasePath());
        output::ReportTarget target;
        // With no checks at all, H reports NoData but still writes its rows.
        QCOMPARE(runReport(u"H"_s, u"2024/07/01"_s, u"2024/07/01"_s, target).status,
                 reports::ReportOutcome::Status::NoData);
        // A zero-customer total leaves its average cell empty, while the average row shows 0.
        QCOMPARE(mirror(target).mid(4), QStringList({u" 1(一)|0|0|0"_s, u"總合計|0|0|"_s, u"平均|0|0|0"_s}));
    }

    void progressLine_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QStringList>("captions");

        const QString busy = u"資料統計中, 請稍候.."_s;
        const QString missing = u"帳單印表機未安裝:TM88-不存在"_s;
        // The busy caption always comes first. F then adds a completion caption and H leaves the
        // busy one, while an absent receipt printer adds its own caption between them.
        QTest::newRow("F") << u"F"_s << u"PDF"_s << QStringList{busy, u"資料統計完成"_s};
        QTest::newRow("H leaves the line as it was") << u"H"_s << u"PDF"_s << QStringList{busy};
        QTest::newRow("F without its printer")
            << u"F"_s << u"TM88-不存在"_s << QStringList{busy, missing, u"資料統計完成"_s};
        QTest::newRow("H without its printer") << u"H"_s << u"TM88-不存在"_s << QStringList{busy, missing};
    }

    void progressLine()
    {
        QFETCH(QString, report);
        QFETCH(QString, printer);
        QFETCH(QStringList, captions);
        // The receipt printer named in the settings decides the page's device. A printer that is
        // not installed leaves the page on the device it had, and only the caption reports it.
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, printer);
        Fixture fx(newDatabasePath());
        fx.fourDays();

        output::ReportTarget target;
        // Taken before the run, so the absent-printer rows can check that the device was not
        // changed.
        const QString deviceBefore = target.page.deviceName();
        reports::ReportOptions options;
        QList<std::pair<int, int>> told;
        // Records each (day, days) call the report makes while it reads the range.
        options.progress = [&told](int day, int days) { told.append({day, days}); };
        QVERIFY(runReport(report, u"2024/05/30"_s, u"2024/06/02"_s, target, options).complete());

        QCOMPARE(m_ui.progress.captions, captions);
        QVERIFY(m_ui.boxes.isEmpty());
        // The busy cursor is turned on once and off once, whichever report runs.
        QCOMPARE(m_ui.busyStates, QList<bool>({true, false}));
        QCOMPARE(target.page.deviceName(), printer == u"PDF"_s ? printer : deviceBefore);
        // F's nine lines are three heading lines, the column header, four days and the total; H's
        // tenth line is its average row.
        QCOMPARE(target.mirror.rowCount(), report == u"F"_s ? 9 : 10); // still written

        // Each day moves the flood bar and lets the window paint.
        QCOMPARE(told, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        // Over four days the flood bar passes 25, 50, 75 and 100 percent, one step for each day.
        for (int percent : {25, 50, 75, 100})
            QVERIFY(m_ui.progress.floods.contains(percent));
        // The bar is back at 0 once the run ends.
        QCOMPARE(m_ui.progress.flood(), 0);
        // Events run at least once a day, so the window can repaint during a long read.
        QVERIFY(m_ui.eventRuns >= 4);
    }

    void reportKinds_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("F") << u"F"_s;
        QTest::newRow("H") << u"H"_s;
        QTest::newRow("P") << u"P"_s;
    }

    // The window runs its events after each day; a report asked for then is
    // refused, and the first one's rows come out as from a run left alone.
    void secondReportWhileOneRuns_data() { reportKinds_data(); }
    void secondReportWhileOneRuns()
    {
        QFETCH(QString, report);
        Fixture fx(newDatabasePath());
        fx.fourDays();
        const QString from = u"2024/05/30"_s;
        const QString to = u"2024/06/02"_s;

        output::ReportTarget target;
        QList<reports::ReportOutcome> second;
        reports::ReportOptions options;
        // On day 2, the callback asks for the same report into the same target while the first run
        // is still reading.
        options.progress = [&](int day, int) {
            if (day == 2)
                second.append(runReport(report, from, to, target));
        };
        QVERIFY(runReport(report, from, to, target, options).complete());
        // The nested request comes back at once as refused instead of running.
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first().status, reports::ReportOutcome::Status::Refused);

        const QStringList rows = mirror(target);
        const QString total = report == u"P"_s ? u"合計|"_s : u"總合計|"_s;
        // A single total row shows that the refused run wrote nothing into the shared target.
        QCOMPARE(rows.filter(QRegularExpression(u"^"_s + QRegularExpression::escape(total))).size(), 1);
        // The range crosses a month, so every report names the month with the day.
        const QRegularExpression day(u"^\\d\\d/\\d\\d\\("_s);
        QCOMPARE(rows.filter(day).size(), 4);

        // A run on a fresh target gives the reference that the interrupted run must match line for
        // line, both in the mirror and on the printed page.
        output::ReportTarget alone;
        QVERIFY(runReport(report, from, to, alone).complete());
        QCOMPARE(rows, mirror(alone));
        QCOMPARE(output::receiptText(target.page), output::receiptText(alone.page));
    }

    // The flood bar is empty again after a run that failed part-way.
    void floodBarEmptyAfterAFailure_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<FailedStep>("failed");
        QTest::newRow("F") << u"F"_s << FailedStep::DaysSales;
        QTest::newRow("H") << u"H"_s << FailedStep::DaysSales;
        QTest::newRow("P") << u"P"_s << FailedStep::CashierReport;
    }
    void floodBarEmptyAfterAFailure()
    {
        QFETCH(QString, report);
        QFETCH(FailedStep, failed);
        Fixture fx(newDatabasePath());
        const QDate begin(2021, 1, 1);
        // Five days more than one statement covers, so the read needs a second statement. No
        // checks are added, since the dropped table fails the query whether or not it had rows.
        const QDate end = begin.addDays(reports::kDaysPerStatement + 4);
        // The connection loses the checks between the range's two statements.
        int floodAtLoss = -1;
        reports::ReportOptions options;
        options.progress = [&](int day, int) {
            if (day == reports::kDaysPerStatement) {
                // Dropping the check table on the last day of the first statement makes the next
                // statement fail.
                fx.exec(u"DROP TABLE OCHECK"_s);
                // Kept to show that the bar had moved before the failure, so the final 0 means it
                // was reset.
                floodAtLoss = m_ui.progress.flood();
            }
        };
        output::ReportTarget target;
        const reports::ReportOutcome outcome = runReport(report, begin.toString(u"yyyy/MM/dd"_s),
                                                         end.toString(u"yyyy/MM/dd"_s), target, options);
        // F and H fail at the days sales step, and P fails at the cashier report step.
        QVERIFY(outcome.failedSteps().contains(failed));
        QVERIFY(floodAtLoss > 0);
        QCOMPARE(m_ui.progress.flood(), 0);
        // The error box turns the busy cursor off first; the run leaves it off.
        QCOMPARE(m_ui.busyStates.first(), true);
        QCOMPARE(m_ui.busyStates.last(), false);
        // The page document is closed even after the failure.
        QVERIFY(!target.page.isDocOpen());
    }

    void endBeforeBegin_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("F") << u"F"_s;
        QTest::newRow("H") << u"H"_s;
    }

    void endBeforeBegin()
    {
        QFETCH(QString, report);
        Fixture fx(newDatabasePath());
        fx.fourDays();
        // A statement run all the same would fail.
        fx.exec(u"DROP TABLE ORDERI"_s);
        output::ReportTarget target;
        target.title = u"前一份報表"_s;
        int daysRead = 0;
        reports::ReportOptions options;
        options.progress = [&daysRead](int, int) { ++daysRead; };
        const reports::ReportOutcome outcome =
            runReport(report, u"2024/06/02"_s, u"2024/05/30"_s, target, options);
        // F and H refuse the reversed range before reading anything and give this message.
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::Refused);
        QCOMPARE(outcome.message, u"結束日期比開始日期小, 請檢查"_s);

        QCOMPARE(m_ui.progress.captions, QStringList{u"結束日期比開始日期小, 請檢查"_s});
        QCOMPARE(m_ui.busyStates, QList<bool>({true, false}));
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(outcome.failures.isEmpty());
        // No day is read, so the dropped item table is never touched and no failure is recorded.
        QCOMPARE(daysRead, 0);
        QCOMPARE(target.mirror.rowCount(), 0);
        // The target keeps the title of an earlier report, since this run writes nothing.
        QCOMPARE(target.title, u"前一份報表"_s);
    }

    // The range is read before its day rows are built, so a database error
    // leaves none of them written.
    void failureLeavesNoDayRows()
    {
        Fixture fx(newDatabasePath());
        fx.fourDays();
        fx.exec(u"DROP TABLE ORDERI"_s);
        output::ReportTarget target;
        // The report goes on and prints the rows written so far, without a total row.
        const reports::ReportOutcome outcome = runReport(u"F"_s, u"2024/05/30"_s, u"2024/06/02"_s, target);
        // The run failed but still counts as shown, Done or NoData, so the window displays what it
        // has.
        QVERIFY(shown(outcome));
        QCOMPARE(outcome.failedSteps(), QList<FailedStep>{FailedStep::DaysSales});
        QCOMPARE(m_ui.boxes.size(), 1);
        // The single box names the query that failed.
        QVERIFY(m_ui.boxes.first().text.contains(u"QryMonthRPT"_s));
        // Below the three heading lines, only the column header remains.
        QCOMPARE(mirror(target).mid(3), QStringList{u"日期|營業淨額|客數|支出"_s});
        const auto [table, chart] = tableAndChart(target.model);
        QVERIFY(table);
        QVERIFY(table->rows.isEmpty());
        QVERIFY(table->totals.isEmpty());
        // Without day rows no chart follows the table.
        QVERIFY(!chart);
    }

    void salesChart_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("F: net as bars, the amount spent as the line")
            << u"F"_s << u"2024/05/30"_s << u"2024/06/02"_s;
        QTest::newRow("H: net as bars, the customers as the line")
            << u"H"_s << u"2024/05/30"_s << u"2024/06/02"_s;
        QTest::newRow("H over a week: Saturday and Sunday shaded")
            << u"H"_s << u"2024/05/27"_s << u"2024/06/02"_s;
    }

    // Each bar is its table row: the net, the line's figure, the shading of
    // a weekend day; H's dashed average is its 平均 row.
    void salesChart()
    {
        QFETCH(QString, report);
        QFETCH(QString, from);
        QFETCH(QString, to);
        Fixture fx(newDatabasePath());
        fx.fourDays();
        output::ReportTarget target;
        QVERIFY(runReport(report, from, to, target).complete());
        const auto [table, chart] = tableAndChart(target.model);
        QVERIFY(table);
        QVERIFY2(chart, "no chart after the day table");
        // One bar for each day row.
        QCOMPARE(chart->bars.size(), table->rows.size());
        QCOMPARE(chart->lineName, report == u"F"_s ? u"支出"_s : u"客數"_s);
        int weekend = 0;
        for (qsizetype i = 0; i < table->rows.size(); ++i) {
            const QList<output::Cell> &row = table->rows.at(i);
            const output::ChartBar &bar = chart->bars.at(i);
            // Each bar holds one value, the row's net from column 1.
            QCOMPARE(bar.values, QList<Decimal>{row.at(1).value});
            QVERIFY(bar.line);
            // F's line is the expense column subtracted from zero, and H's line is the customers
            // column.
            QCOMPARE(*bar.line, report == u"F"_s ? Decimal() - row.at(3).value : row.at(2).value);
            const bool saturdayOrSunday =
                row.at(0).shown.contains(u"(六)"_s) || row.at(0).shown.contains(u"(日)"_s);
            // A bar is shaded exactly when its row's day label carries the Saturday or Sunday
            // mark.
            QCOMPARE(bar.shaded, saturdayOrSunday);
            weekend += saturdayOrSunday;
        }
        // Both ranges hold exactly one Saturday and one Sunday, 1 and 2 June.
        QCOMPARE(weekend, 2);
        QVERIFY(chart->average);
        // Only H's chart average is checked against its average row's net; for F the average only
        // has to be present.
        if (report == u"H"_s)
            QCOMPARE(*chart->average, table->totals.last().at(1).value);
    }

    void chartOfARangeWithoutChecks()
    {
        Fixture fx(newDatabasePath());
        for (const QString &report : {u"F"_s, u"H"_s, u"P"_s}) {
            output::ReportTarget target;
            // An empty database gives NoData for all three reports, yet each still builds a chart,
            // empty and carrying the no-data text.
            QCOMPARE(runReport(report, u"2024/07/01"_s, u"2024/07/31"_s, target).status,
                     reports::ReportOutcome::Status::NoData);
            const output::Chart *chart = tableAndChart(target.model).second;
            QVERIFY(chart);
            QVERIFY(chart->isEmpty());
            QCOMPARE(chart->emptyText, u"此期間無交易資料"_s);
        }
    }

    // The stack of each day is the cashier table's row: cash and the first
    // payment type as the table shows them, the whole stack its 結帳額; a
    // series over the range adds up to the figure line below the table.
    void cashierChartIsTheTable()
    {
        Fixture fx(newDatabasePath());
        fx.fourDays();
        output::ReportTarget target;
        QVERIFY(runCashier(u"2024/05/30"_s, u"2024/05/31"_s, target).complete());
        const auto [table, chart] = tableAndChart(target.model);
        QVERIFY(table);
        QVERIFY2(chart, "no chart after the day table");
        QVERIFY(chart->stacked);
        // 禮券 and 行動支付, unused on these days, are left out; the nameless
        // third type keeps a name.
        QCOMPARE(chart->series, QStringList({u"現金"_s, u"信用卡"_s, u"付款3"_s, u"其它"_s}));
        // The total row has no bar.
        QCOMPARE(chart->bars.size(), table->rows.size() - 1); // less the 合計 row
        // The total of each series over the days.
        QList<Decimal> seriesSums(chart->series.size());
        for (qsizetype i = 0; i < chart->bars.size(); ++i) {
            const QList<output::Cell> &row = table->rows.at(i);
            const QList<Decimal> &values = chart->bars.at(i).values;
            QCOMPARE(values.at(0), row.at(1).value);
            QCOMPARE(values.at(1), row.at(2).value);
            Decimal stack;
            for (qsizetype s = 0; s < values.size(); ++s) {
                stack += values.at(s);
                seriesSums[s] += values.at(s);
            }
            // The stacked values of a bar add up to its row's total column.
            QCOMPARE(stack, row.at(3).value);
        }
        // The cash series adds up to the cash cell of the total row.
        QCOMPARE(seriesSums.at(0), table->rows.last().at(1).value);
        const QStringList lines = mirror(target);
        // From the third series on, each sum must appear as "name:amount" in the lines below the
        // table, in the amount format init sets.
        for (qsizetype s = 2; s < chart->series.size(); ++s) {
            // The nameless third payment type has a generated name in the chart but an empty label
            // in those lines.
            const QString name = chart->series.at(s) == u"付款3"_s ? QString() : chart->series.at(s);
            QVERIFY2(lines.contains(name + u":"_s + seriesSums.at(s).format(u"#,##0"_s)), qPrintable(name));
        }
    }

    void goldenP()
    {
        Fixture fx(newDatabasePath());
        fx.fourDays();
        output::ReportTarget target;
        QVERIFY(runCashier(u"2024/05/30"_s, u"2024/06/02"_s, target).complete());
        QVERIFY(m_ui.boxes.isEmpty());
        // P shows no progress caption at all, unlike F.
        QVERIFY(m_ui.progress.captions.isEmpty());
        QCOMPARE(m_ui.busyStates, QList<bool>({true, false}));
        // The title carries both stored dates because the range does not start on the 1st.
        QCOMPARE(target.title, u"TM88收銀月報表(P)2024/05/30 至 2024/06/02"_s);
        QCOMPARE(target.mirror.columnCount(), 10);
        QCOMPARE(target.page.deviceName(), u"PDF"_s);
        QVERIFY(!target.page.isDocOpen());
        compareCsv(target.mirror.toCsv(), golden(u"p-four-days"_s));
    }

    void cashierFigures_data()
    {
        QTest::addColumn<int>("rate");
        // day|CheckAmt|CashAmt|PayAmt1|PayAmt2|PayAmt3|PayAmt4|DelMark|BillTime
        QTest::addColumn<QStringList>("checks");
        // Everything after the header: day rows, 合計, the four lines.
        QTest::addColumn<QStringList>("lines");

        // 3 May has no checks in any data row, so every row expects the same zero line for it.
        const QStringList zeroDay2{u"05/03(五)|0|0|0"_s};
        // At 100%, cash and card are the stored amounts and the total is CheckAmt.
        QTest::newRow("1000 paid 400 in cash and 600 by card")
            << 100 << QStringList{u"02|1000|400|600|0|0|0||12:00"_s}
            << QStringList{u"05/02(四)|400|600|1,000"_s,
                           zeroDay2[0],
                           u"合計|400|600|1,000"_s,
                           u"禮券:0"_s,
                           u"餐券:0"_s,
                           u"行動支付:0"_s,
                           u"其它:0"_s};
        // At 80%, 1001 shows as 800 and card 501 as 400, and cash shows 400.
        QTest::newRow("at 80%, 1001 paid 500 in cash and 501 by card")
            << 80 << QStringList{u"02|1001|500|501|0|0|0||12:00"_s}
            << QStringList{u"05/02(四)|400|400|800"_s,
                           zeroDay2[0],
                           u"合計|400|400|800"_s,
                           u"禮券:0"_s,
                           u"餐券:0"_s,
                           u"行動支付:0"_s,
                           u"其它:0"_s};
        // 1003 at 80% shows as 802 and card 501 as 400, so cash is 802 - 400 = 402.
        QTest::newRow("cash is the remainder of the scaled figures, not the scaled cash amount")
            << 80 << QStringList{u"02|1003|502|501|0|0|0||12:00"_s}
            << QStringList{u"05/02(四)|402|400|802"_s,
                           zeroDay2[0],
                           u"合計|402|400|802"_s,
                           u"禮券:0"_s,
                           u"餐券:0"_s,
                           u"行動支付:0"_s,
                           u"其它:0"_s};
        // Each day is scaled on its own, and the total row adds the shown days: 800 + 800 = 1,600.
        QTest::newRow("range sums add the scaled days")
            << 80 << QStringList{u"02|1001|500|501|0|0|0||12:00"_s, u"03|1001|500|501|0|0|0||12:00"_s}
            << QStringList{u"05/02(四)|400|400|800"_s,
                           u"05/03(五)|400|400|800"_s,
                           u"合計|800|800|1,600"_s,
                           u"禮券:0"_s,
                           u"餐券:0"_s,
                           u"行動支付:0"_s,
                           u"其它:0"_s};
        // The voided 300 appears in neither the day nor the total, while the check without a bill
        // time still adds its 200.
        QTest::newRow("voided checks count nowhere, unsettled ones do")
            << 100 << QStringList{u"02|300|300|0|0|0|0|X|12:00"_s, u"02|200|200|0|0|0|0||"_s}
            << QStringList{
                   u"05/02(四)|200|0|200"_s, zeroDay2[0], u"合計|200|0|200"_s, u"禮券:0"_s, u"餐券:0"_s,
                   u"行動支付:0"_s,          u"其它:0"_s};
        // Types 2 to 4 appear only in the lines below, with their stored amounts. The last line's
        // 325 is what remains of 1000 after 300, 200, 100, 50 and 25.
        QTest::newRow("cash is what the other payments leave")
            << 100 << QStringList{u"02|1000|300|200|100|50|25||12:00"_s}
            << QStringList{u"05/02(四)|300|200|1,000"_s,
                           zeroDay2[0],
                           u"合計|300|200|1,000"_s,
                           u"禮券:100"_s,
                           u"餐券:50"_s,
                           u"行動支付:25"_s,
                           u"其它:325"_s};
        // Rate -1 selects one-decimal mode: the rows keep 2000.5, while the type 2 line shows
        // 1234.5 as 1,235.
        QTest::newRow("the lines below keep whole numbers in one-decimal mode")
            << -1 << QStringList{u"02|2000.5|766|0|1234.5|0|0||12:00"_s}
            << QStringList{u"05/02(四)|766|0|2000.5"_s,
                           zeroDay2[0],
                           u"合計|766|0|2000.5"_s,
                           u"禮券:1,235"_s,
                           u"餐券:0"_s,
                           u"行動支付:0"_s,
                           u"其它:0"_s};
    }

    void cashierFigures()
    {
        QFETCH(int, rate);
        QFETCH(QStringList, checks);
        QFETCH(QStringList, lines);
        // A negative rate selects the General Number format and one-decimal mode instead of
        // setting a view rate.
        if (rate < 0) {
            app().start.amountFormat = u"General Number"_s;
            app().report.oneDecimal = 1;
        } else {
            app().report.viewRatePercent = rate;
        }
        Fixture fx(newDatabasePath());
        fx.payTypeNames({u"信用卡"_s, u"禮券"_s, u"餐券"_s, u"行動支付"_s});
        int no = 0;
        for (const QString &check : std::as_const(checks)) {
            const QStringList f = check.split(u'|');
            // The fields follow the order given in the data column's comment, and the checks are
            // numbered C1, C2 and so on.
            fx.check(u"C%1"_s.arg(++no), u"2024/05/"_s + f[0],
                     {{u"CheckAmt"_s, f[1]},
                      {u"CashAmt"_s, f[2]},
                      {u"PayAmt1"_s, f[3]},
                      {u"PayAmt2"_s, f[4]},
                      {u"PayAmt3"_s, f[5]},
                      {u"PayAmt4"_s, f[6]},
                      {u"DelMark"_s, f[7]},
                      {u"BillTime"_s, f[8]}});
        }
        output::ReportTarget target;
        QVERIFY(runCashier(u"2024/05/02"_s, u"2024/05/03"_s, target).complete());
        QVERIFY(m_ui.boxes.isEmpty());
        const QStringList rows = mirror(target);
        // The first three mirror lines are the title, the period and the column header, whose card
        // column carries payment type 1's name followed by a space.
        QCOMPARE(rows.mid(0, 3), QStringList({u"TM88收銀月報表(P)"_s, u"統計期間: 2024/05/02 至 2024/05/03"_s,
                                              u"日期|現金|信用卡 |結帳額"_s}));
        QCOMPARE(rows.mid(3), lines);
    }

    void cashierTitle_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("period");
        // A range starting on the 1st is named by its month alone, even though it runs into June.
        QTest::newRow("from the 1st of May into June")
            << u"2024/05/01"_s << u"2024/06/10"_s << u"TM88收銀月報表(P)5月份"_s << u"統計期間: 5月份"_s;
        QTest::newRow("from another day: both stored dates")
            << u"2024/05/02"_s << u"2024/05/31"_s << u"TM88收銀月報表(P)2024/05/02 至 2024/05/31"_s
            << u"統計期間: 2024/05/02 至 2024/05/31"_s;
    }

    void cashierTitle()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, header);
        QFETCH(QString, period);
        Fixture fx(newDatabasePath());
        output::ReportTarget target;
        QVERIFY(shown(runCashier(from, to, target)));
        QCOMPARE(target.title, header);
        const QStringList rows = mirror(target);
        QCOMPARE(rows.at(0), u"TM88收銀月報表(P)"_s);
        QCOMPARE(rows.at(1), period);
        const qint64 days =
            QDate::fromString(from, u"yyyy/MM/dd"_s).daysTo(QDate::fromString(to, u"yyyy/MM/dd"_s)) + 1;
        // Three heading lines, one line per day, the total, and the four lines below.
        QCOMPARE(rows.size(), 3 + int(days) + 1 + 4);
    }

    void cashierEndBeforeBegin()
    {
        Fixture fx(newDatabasePath());
        fx.fourDays();
        output::ReportTarget target;
        // Unlike F and H, P does not refuse a reversed range: it reads no days and reports NoData
        // with only a zero total.
        QCOMPARE(runCashier(u"2024/06/02"_s, u"2024/05/30"_s, target).status, reports::ReportOutcome::Status::NoData);
        QVERIFY(m_ui.boxes.isEmpty());
        // The second line has an empty label because fourDays leaves payment type 3 without a
        // name.
        QCOMPARE(mirror(target).mid(2), QStringList({u"日期|現金|信用卡 |結帳額"_s, u"合計|0|0|0"_s,
                                                     u"禮券:0"_s, u":0"_s, u"行動支付:0"_s, u"其它:0"_s}));
    }

    void cashierUnconfiguredPayTypes()
    {
        Fixture fx(newDatabasePath());
        // An absent printer is named only to check its caption; the report is still shown.
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"TM88-不存在"_s);
        output::ReportTarget target;
        QVERIFY(shown(runCashier(u"2024/05/02"_s, u"2024/05/02"_s, target)));
        QCOMPARE(m_ui.progress.captions, QStringList{u"帳單印表機未安裝:TM88-不存在"_s});
        // With no payment types named, the card column header is a single blank.
        QCOMPARE(target.mirror.row(2), QStringList({u"日期"_s, u"現金"_s, u" "_s, u"結帳額"_s}));
        // Every payment line except the last then has an empty label.
        QCOMPARE(mirror(target).mid(3), QStringList({u"05/02(四)|0|0|0"_s, u"合計|0|0|0"_s, u":0"_s, u":0"_s,
                                                     u":0"_s, u"其它:0"_s}));
    }

    void businessDateInAnotherForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("another time") << u"2024/05/31 12:00:00"_s;
        QTest::newRow("no time") << u"2024/05/31"_s;
        QTest::newRow("dashes") << u"2024-05-31 00:00:00"_s;
        QTest::newRow("no leading zero") << u"2024/5/31 00:00:00"_s;
        QTest::newRow("a day of the range at another time") << u"2024/05/30 00:00:01"_s;
    }

    // A day counts only the rows whose business date is stored in the exact
    // form of its literal; the others sort inside the range and must stay out.
    void businessDateInAnotherForm()
    {
        QFETCH(QString, stored);
        Fixture fx(newDatabasePath());
        fx.payTypeNames({u"信用卡"_s});
        const QString may31 = u"2024/05/31"_s;
        fx.check(u"L"_s, may31,
                 {{u"CustTotal"_s, 2},
                  {u"Service"_s, 10},
                  {u"Discount"_s, 5},
                  {u"CheckAmt"_s, 300},
                  {u"CashAmt"_s, 100},
                  {u"PayAmt1"_s, 200}});
        fx.item(u"L"_s, may31, u"1||飯|200|1|200"_s);
        fx.item(u"L"_s, may31, u"1||折扣|-20|1|-20"_s);
        fx.item(u"L"_s, may31, u"||支出-雜支|-30|1|-30"_s);
        // A markdown of the day's check whose own business date is in the other form.
        fx.storedItem(u"L"_s, stored, u"2||折價|-50|1|-50"_s);
        fx.check(u"S"_s, may31,
                 {{u"OPDate"_s, stored},
                  {u"CustTotal"_s, 7},
                  {u"Service"_s, 1000},
                  {u"Discount"_s, 100},
                  {u"CheckAmt"_s, 5000},
                  {u"PayAmt1"_s, 5000}});
        fx.storedItem(u"S"_s, stored, u"1||牛排|3000|1|3000"_s);
        fx.storedItem(u"S"_s, stored, u"1||折扣|-300|1|-300"_s);
        fx.storedItem(u"S"_s, stored, u"||支出-代購|-700|1|-700"_s);

        // Only L's rows, stored with the exact 2024/05/31 form, count: net 185, 2 customers, 185 /
        // 2 = 92.5 and expenses -30. S and the -50 markdown are left out.
        QCOMPARE(salesRows(readMonth(u"2024/05/30"_s, u"2024/06/01"_s)),
                 QStringList({u"05/30|0|0|0|0"_s, u"05/31|185|2|92.5|-30"_s, u"06/01|0|0|0|0"_s,
                              u"總合計|185|2|92|-30"_s}));

        output::ReportTarget target;
        QVERIFY(runCashier(u"2024/05/30"_s, u"2024/06/01"_s, target).complete());
        // The cashier rows show only L's 100 in cash and 200 on card.
        QCOMPARE(mirror(target).mid(3, 4), QStringList({u"05/30(四)|0|0|0"_s, u"05/31(五)|100|200|300"_s,
                                                        u"06/01(六)|0|0|0"_s, u"合計|100|200|300"_s}));
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // A range longer than one statement's days is read in runs; the days on
    // either side of each cut and the flood bar come out as for a short range.
    void rangeLongerThanOneStatement()
    {
        Fixture fx(newDatabasePath());
        const QDate begin(2021, 1, 1);
        // Five days more than one statement covers, so the read is split into two statements.
        const int days = reports::kDaysPerStatement + 5;
        const QDate end = begin.addDays(days - 1);
        // Checks on the first day, on both sides of the first cut, and on the last day, each worth
        // its own day number.
        const QList<int> dayNumbers{1, reports::kDaysPerStatement, reports::kDaysPerStatement + 1, days};
        for (int n : dayNumbers) {
            const QString day = begin.addDays(n - 1).toString(u"yyyy/MM/dd"_s);
            fx.check(u"C%1"_s.arg(n), day, {{u"CustTotal"_s, 1}, {u"CheckAmt"_s, n}, {u"CashAmt"_s, n}});
            fx.item(u"C%1"_s.arg(n), day, u"1||飯|%1|1|%1"_s.arg(n));
        }
        const QString from = begin.toString(u"yyyy/MM/dd"_s);
        const QString to = end.toString(u"yyyy/MM/dd"_s);

        reports::ReportOptions options;
        QList<int> told;
        options.progress = [&told](int day, int) { told.append(day); };
        output::ReportTarget sales;
        QVERIFY(runReport(u"F"_s, from, to, sales, options).complete());
        const output::Table *table = tableAndChart(sales.model).first;
        QVERIFY(table);
        // Every day gets a row, including the days without checks.
        QCOMPARE(table->rows.size(), days);
        int withSales = 0;
        for (int n = 1; n <= days; ++n) {
            const Decimal net = table->rows.at(n - 1).at(1).value;
            // Only the four days with checks may show a net, and each must equal its day number.
            if (!net.isZero()) {
                QCOMPARE(net.toPlainString(), QString::number(n));
                ++withSales;
            }
        }
        QCOMPARE(withSales, 4);
        QCOMPARE(table->totals.size(), 1);
        // The total is 1 + k + (k + 1) + (k + 5), written here as 1 + 2k + 1 + days because days
        // is k + 5.
        QCOMPARE(table->totals.first().at(1).value.toPlainString(),
                 QString::number(1 + 2 * reports::kDaysPerStatement + 1 + days));
        QCOMPARE(table->totals.first().at(2).value.toPlainString(), u"4"_s);
        // One progress call per day, the last one for the final day.
        QCOMPARE(told.size(), days);
        QCOMPARE(told.last(), days);

        output::ReportTarget cashier;
        QVERIFY(runCashier(from, to, cashier).complete());
        const QStringList rows = mirror(cashier);
        QCOMPARE(rows.size(), 3 + days + 1 + 4);
        // Row 2 + n is day n, after the three heading lines. Each shows cash n, card 0 and total
        // n, with English thousands separators.
        for (int n : dayNumbers)
            QVERIFY2(rows.at(2 + n).endsWith(u"|%1|0|%1"_s.arg(QLocale(QLocale::English).toString(n))),
                     qPrintable(rows.at(2 + n)));
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void netSalesMatchTheDailyReport()
    {
        // The test writes its own SQLite file, so it is skipped in the PostgreSQL run.
        if (!Fixture::server.isEmpty())
            QSKIP("reads its own SQLite file");
        const QString path = m_dir.filePath(u"demo.db"_s);
        cli::DemoOptions options;
        options.seed = 11;
        options.days = 31;
        options.checksPerDay = 25;
        options.lastDay = QDate(2024, 5, 31);
        cli::writeDemoDatabase(path, options);
        // Opens the demo file as the shared connection and sets the SQL dialect to match. The
        // business date is then moved past the range.
        QVERIFY(db::openConnection(u"Provider=SQLite;Data Source="_s + path, app().conn.shared));
        startup::setDialect();
        app().suite.opDate = u"2024/06/01"_s;
        // The 80% rate reaches both the monthly and the daily report through the same context.
        app().report.viewRatePercent = 80;

        output::ReportTarget monthly;
        QVERIFY(runReport(u"F"_s, u"2024/05/01"_s, u"2024/05/31"_s, monthly).complete());
        const output::Table *table = tableAndChart(monthly.model).first;
        QVERIFY(table);
        QCOMPARE(table->rows.size(), 31);
        int daysWithSales = 0;
        for (int day = 1; day <= 31; ++day) {
            output::ReportTarget daily;
            const reports::DailyOutcome outcome = reports::runDailyReport(startup::reportContext(), QDate(2024, 5, day), daily);
            QVERIFY(outcome.complete());
            const reports::DailyReportFigures &figures = outcome.figures;
            QVERIFY(figures.summary.written);
            // Each day's net in the monthly table must equal, as plain text, the net of that day's
            // daily report summary.
            QCOMPARE(table->rows.at(day - 1).at(1).value.toPlainString(),
                     figures.summary.net.toPlainString());
            if (!figures.summary.net.isZero())
                ++daysWithSales;
        }
        // The demo data gives every day of May sales, so no day passes by both being zero.
        QCOMPARE(daysWithSales, 31);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void batchProgram()
    {
        if (!Fixture::server.isEmpty())
            QSKIP("reads its own SQLite file");
        const QString dbPath = newDatabasePath();
        {
            Fixture fx(dbPath);
            fx.fourDays();
            fx.param(u"OPDATE"_s, kBusinessDate);
            fx.param(u"StoreID"_s, u"測試店"_s);
        }
        // The fixture's block has ended, and reset clears the globals, so the batch command sets
        // itself up from its arguments alone.
        support::GlobalsGuard::reset();
        const QString ini = m_dir.filePath(u"IDPARAM.INI"_s);
        // The batch program refuses a settings file that is not there; an empty one is all defaults.
        QVERIFY(QFile(ini).open(QIODevice::Append));
        const QString csv = m_dir.filePath(u"monthly-f.csv"_s);
        const QString text = m_dir.filePath(u"monthly-f.txt"_s);
        // The from date uses dashes and the to date slashes, and both are accepted; status 0 is
        // success.
        QCOMPARE(runBatch({u"--db"_s, dbPath, u"--ini"_s, ini, u"monthly-f"_s, u"--from"_s, u"2024-05-30"_s,
                           u"--to"_s, u"2024/06/02"_s, u"--csv"_s, csv, u"--text"_s, text}),
                 0);
        // The batch CSV must equal the same golden file as goldenF.
        compareCsv(readFile(csv), golden(u"f-four-days"_s));
        QVERIFY(QString::fromUtf8(readFile(text)).contains(u"TM88月報表 (F)"_s));

        // --chart writes the chart alone: an SVG document with its title, or a PNG.
        const QString svg = m_dir.filePath(u"monthly-h.svg"_s);
        const QString png = m_dir.filePath(u"monthly-p.png"_s);
        // Draws H's chart as SVG and P's as PNG.
        for (const auto &[command, file] : {std::pair{u"monthly-h"_s, svg}, std::pair{u"monthly-p"_s, png}})
            QCOMPARE(runBatch({u"--db"_s, dbPath, u"--ini"_s, ini, command, u"--from"_s, u"2024/05/30"_s,
                               u"--to"_s, u"2024/06/02"_s, u"--chart"_s, file}),
                     0);
        QXmlStreamReader xml(readFile(svg));
        QStringList texts;
        bool root = false;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                // Records whether an svg element appeared and collects every text element, among
                // them the chart title.
                root = root || xml.name() == u"svg"_s;
                if (xml.name() == u"text"_s)
                    texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(root);
        QVERIFY2(texts.contains(u"每日營業淨額與客數"_s), qPrintable(texts.join(u'|')));
        const QImage image(png);
        QVERIFY(!image.isNull());
        // The PNG is twice the chart's pixel width.
        QCOMPARE(image.width(), output::kChartPixelWidth * 2);
        // A range without checks writes no chart either.
        QFile::remove(svg);
        // A range without checks returns status 3, and the SVG removed above is not written again.
        QCOMPARE(runBatch({u"--db"_s, dbPath, u"--ini"_s, ini, u"monthly-f"_s, u"--from"_s, u"2024/07/01"_s,
                           u"--to"_s, u"2024/07/31"_s, u"--chart"_s, svg}),
                 3);
        QVERIFY(!QFile::exists(svg));

        // A folder given to --csv gets the file named after the title, its
        // slashes kept out of the path.
        const QString folder = m_dir.filePath(u"out"_s);
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(runBatch({u"--db"_s, dbPath, u"--ini"_s, ini, u"monthly-p"_s, u"--from"_s, u"2024/05/30"_s,
                           u"--to"_s, u"2024/06/02"_s, u"--csv"_s, folder}),
                 0);
        // The slashes in the title's dates become dashes in the file name.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList{u"TM88收銀月報表(P)2024-05-30 至 2024-06-02.csv"_s});
        compareCsv(readFile(QDir(folder).filePath(u"TM88收銀月報表(P)2024-05-30 至 2024-06-02.csv"_s)),
                   golden(u"p-four-days"_s));

        QFile::remove(csv);
        const auto monthly = [&](const QString &command, const QString &from, const QString &to) {
            return runBatch({u"--db"_s, dbPath, u"--ini"_s, ini, command, u"--from"_s, from, u"--to"_s, to,
                             u"--csv"_s, csv});
        };
        // Dates that are no dates are refused with the usage.
        QCOMPARE(monthly(u"monthly-h"_s, u"2024/02/30"_s, u"2024/06/02"_s), -1);
        // Like an impossible date such as 30 February, a word in place of a date is a usage error
        // and returns -1.
        QCOMPARE(monthly(u"monthly-h"_s, u"2024/05/30"_s, u"yesterday"_s), -1);
        // A range that ends before it starts is a usage error of every monthly report.
        QCOMPARE(monthly(u"monthly-f"_s, u"2024/06/02"_s, u"2024/05/30"_s), -1);
        // F and P alike reject the reversed range here with -1, although P run as a report gives
        // NoData.
        QCOMPARE(monthly(u"monthly-p"_s, u"2024/06/02"_s, u"2024/05/30"_s), -1);
        // None of the refused commands wrote a CSV.
        QVERIFY(!QFile::exists(csv));
    }
};

int main(int argc, char *argv[])
{
    // Created before any test object, since the tests paint charts and load images.
    QGuiApplication application(argc, argv);
    TestMonthlyReport onSqlite;
    // qExec returns the number of failed cases, and the counts of both runs are added into the
    // exit status.
    int failed = QTest::qExec(&onSqlite, argc, argv);
    // The same cases on PostgreSQL when scripts/pg-test-cluster.sh has started one.
    if (const QString server = qEnvironmentVariable("ZELMORA_TEST_PG"); !server.isEmpty()) {
        // Set before the second test object exists, so every Fixture of that run builds its tables
        // on the server.
        Fixture::server = server;
        TestMonthlyReport onPostgres;
        failed += QTest::qExec(&onPostgres, argc, argv);
    }
    return failed;
}
#include "tst_monthlyreport.moc"
