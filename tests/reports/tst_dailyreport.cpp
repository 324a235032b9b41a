/*
 * Runs the daily report against a fresh SQLite sales database for each test and checks what the
 * report produces. A Fixture seeds checks, items, codes and parameters. The report or one of its
 * sections is then written into an output::ReportTarget. Assertions read back four things: the
 * mirror rows with cells joined by '#', the receipt text of the page, the figures in the returned
 * outcome, and the message boxes, busy states and beeps that RecordingUi records. init installs a
 * GlobalsGuard and sets the start, suite and settings values, and cleanup drops the guard, so each
 * test function starts from the same globals and a clock fixed at 09:30. The last test runs the
 * batch command and compares its CSV byte for byte with the CSV the window path produces.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include "db/Dialect.h"
#include "db/Dates.h"
#include "DemoData.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "startup/ConnectionSetup.h"
#include "startup/ReportOutcomes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// kDay is the day the seeded checks fall on. init sets kBusinessDate, one day later, as the
// suite's operating date. Between them the tests can cover a day that has checks and a current
// business date that has none.
const QString kDay = u"2024/05/31"_s;
const QString kBusinessDate = u"2024/06/01"_s;

// A settled check of kDay unless the fields say otherwise.
QVariantHash checkRow(const QString &no, const QVariantHash &fields = {})
{
    // Every column the report reads gets a default, so a test only names what differs. OPDate is
    // midnight of kDay and CheckDate is noon. CustTotal defaults to 1, so each check counts one
    // customer unless a test overrides it.
    QVariantHash row{{u"CheckNo"_s, no},       {u"OPDate"_s, kDay + u" 00:00:00"_s},
                     {u"BillTime"_s, u"12:00"_s}, {u"CheckDate"_s, kDay + u" 12:00:00"_s},
                     {u"OrderAmt"_s, 0},        {u"CustTotal"_s, 1},
                     {u"CheckAmt"_s, 0},        {u"CashAmt"_s, 0},
                     {u"DeductAmt"_s, 0},       {u"PayAmt1"_s, 0},
                     {u"PayAmt2"_s, 0},         {u"PayAmt3"_s, 0},
                     {u"PayAmt4"_s, 0},         {u"Service"_s, 0},
                     {u"Discount"_s, 0},        {u"Tax"_s, 0},
                     {u"PayType"_s, u""_s},     {u"Remark"_s, u""_s},
                     {u"DelMark"_s, u""_s},     {u"CustNo"_s, u""_s}};
    // QVariantHash::insert overwrites, so a caller's field replaces the default of the same key,
    // and keys missing from the defaults are added.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// "~" stands for NULL in the encoded rows of the test tables.
QVariant cell(const QString &text)
{
    // Only an exact "~" becomes NULL, and an empty field stays an empty string. This lets tables
    // tell empty codes from NULL codes. For example, the department test puts an empty code, a
    // NULL code and a NULL item type all under 其它.
    return text == u"~"_s ? support::null() : QVariant(text);
}

} // namespace

/// The day's sales on a temporary SQLite file of the embedded schema, opened as the shared connection.
class Fixture
{
public:
    // Creates the database file and makes it the shared connection, so the report calls made later
    // in the same test read this database.
    explicit Fixture(const QString &path) : m_sales(support::SalesFixture::createFile(path)) { m_sales.makeShared(); }

    void exec(const QString &sql) { m_sales.exec(sql); }
    // Every check goes through checkRow, so the settled, one-customer defaults of kDay apply
    // unless fields say otherwise.
    void check(const QString &no, const QVariantHash &fields = {}) { m_sales.check(no, checkRow(no, fields)); }

    /// An item "department|item type|name|price|qty|amount" of a check.
    void item(const QString &checkNo, const QString &encoded, const QString &opDate = kDay)
    {
        // A QCOMPARE failure inside this void helper records the failure and returns before any
        // item row is written.
        const QStringList f = encoded.split(u'|');
        QCOMPARE(f.size(), 6);
        m_sales.item(checkNo, {{u"OPDate"_s, opDate + u" 00:00:00"_s},
                               {u"RefKPType"_s, cell(f[0])},
                               {u"ItemType"_s, cell(f[1])},
                               {u"ItemName"_s, f[2]},
                               {u"Price"_s, f[3].toDouble()},
                               {u"Qty"_s, f[4].toDouble()},
                               {u"Amt"_s, f[5].toDouble()}});
    }

    void code(const QString &type, const QString &code, const QString &dscp) { m_sales.code(type, code, dscp); }
    void param(const QString &id, const QString &value) { m_sales.param(id, value); }
    void payTypeNames(const QStringList &names) { m_sales.payTypeNames(names); }

private:
    support::SalesFixture m_sales;
};

// Holds the temporary directory used for databases, settings and the error file, along with the
// recording UI, the globals guard, and a counter that gives each database file its own name.
class TestDailyReport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Optional, so init can emplace a new guard before any global is changed and cleanup can drop
    // it after each test function.
    std::optional<support::GlobalsGuard> m_globals;
    int m_run = 0;

    // The pre-increment yields sales1.db, sales2.db and so on. Each Fixture, including those made
    // for each data row, gets a file no earlier run has touched.
    QString newDatabasePath() { return m_dir.filePath(u"sales%1.db"_s.arg(++m_run)); }

    // Joins each mirror row with '#', so an empty cell shows as an empty field. "結帳總額##0" is a
    // caption, an empty middle cell and the amount.
    static QStringList mirror(const output::ReportTarget &target)
    {
        QStringList lines;
        for (int i = 0; i < target.mirror.rowCount(); ++i)
            lines.append(target.mirror.row(i).join(u'#'));
        return lines;
    }

    // The department rows of the summary: between its header and its total line.
    static QStringList departmentRows(const output::ReportTarget &target)
    {
        const QStringList lines = mirror(target);
        // If the header is missing, the result is a single marker row. An empty list would
        // otherwise pass as the "no items: header only" case.
        const qsizetype header = lines.indexOf(u"部門別#金額#比率"_s);
        if (header < 0)
            return {u"(no header)"_s};
        QStringList rows;
        // Collection stops at the department total line, or at the end of the mirror if that line
        // never comes.
        for (qsizetype i = header + 1; i < lines.size() && !lines.at(i).startsWith(u"    各部門合計: "_s); ++i)
            rows.append(lines.at(i));
        return rows;
    }

    // Returns an empty QString when no line matches. The reconciliation test uses this to expect
    // that a line is absent, such as no overpayment line.
    static QString lineStartingWith(const QStringList &lines, const QString &prefix)
    {
        for (const QString &line : lines)
            if (line.startsWith(prefix))
                return line;
        return {};
    }

    // The section writers below draw onto an open page document, so the page is reset and a
    // document started first. runSummary closes the document afterwards with endDocument.
    static void startDocument(output::ReportTarget &target)
    {
        target.resetPage(12);
        target.page.startDocument();
    }

    // The report run, then told as the window tells it.
    static reports::DailyOutcome runDaily(const QString &date, output::ReportTarget &target)
    {
        // The date text is parsed with the configured date style, so tests can pass it in the
        // Calendar form. tellOutcome then shows boxes and writes the error log the way the window
        // does. Tests that check the run itself tells nothing call runDailyReport directly
        // instead.
        const reports::DailyOutcome outcome =
            reports::runDailyReport(startup::reportContext(), db::readDate(date, startup::dateStyle()), target);
        startup::tellOutcome(outcome);
        return outcome;
    }

    // The summary's section alone, written where the page stands.
    static void writeSummary(output::ReportTarget &target, const Decimal &checkTotal,
                             reports::DailySummaryAmounts *amounts = nullptr)
    {
        // Always reads kDay with the default date style. The failure list is filled but never
        // inspected here: these tests look at m_ui.boxes and the written output instead.
        const reports::ReportContext context = startup::reportContext();
        QList<Failure> failures;
        const reports::DailySummaryAmounts summary =
            reports::readDailySummary(context, db::readDate(kDay), checkTotal, failures);
        // amounts is an optional out-parameter, so callers can compare figures such as
        // departmentTotal and posTotal with what was written.
        if (amounts)
            *amounts = summary;
        // The section is built into a model first and then handed to writeReport. The tests
        // afterwards read both the mirror and the page of the target.
        output::ReportModel model;
        output::ModelBuilder builder(model);
        reports::buildDailySummary(builder, context, summary);
        target.writeReport(model);
    }

    static void writePaymentTypes(output::ReportTarget &target, const Decimal &checkTotal)
    {
        const reports::ReportContext context = startup::reportContext();
        QList<Failure> failures;
        const reports::PayTypeTotals totals =
            reports::readPaymentTypeTotals(context, db::readDate(kDay), checkTotal, failures);
        output::ReportModel model;
        output::ModelBuilder builder(model);
        reports::buildPaymentTypeTotals(builder, context, totals, checkTotal);
        target.writeReport(model);
    }

    // Wraps writeSummary in its own document, so the mirror holds only the summary section.
    // departmentRows relies on this when it expects the header as the first row.
    static void runSummary(output::ReportTarget &target, const Decimal &checkTotal,
                           reports::DailySummaryAmounts *amounts = nullptr)
    {
        startDocument(target);
        writeSummary(target, checkTotal, amounts);
        target.page.endDocument();
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file yields an empty array. goldenDay asserts the expected data
        // is not empty, so a missing golden file fails instead of being compared as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The day that the golden files were worked out for.
    void buildFullDay(Fixture &fx)
    {
        // Seeds two department descriptions, three payment-type names (the third longer than the
        // 8-byte cut) and a signature parameter with surrounding blanks.
        fx.code(u"KPTYPE"_s, u"1"_s, u"飲料"_s);
        fx.code(u"KPTYPE"_s, u"2"_s, u"主餐"_s);
        fx.payTypeNames({u"信用卡"_s, u"禮券"_s, u"悠遊卡付款方式"_s});
        fx.param(u"Sign0301"_s, u"  經理簽名:  "_s);

        // The checks cover cash only, type 1, type 2 with a cash part, several ways ("X" with
        // PayAmt1 and PayAmt3), an unconfigured type 5, a voided check, an unsettled check with
        // empty BillTime, a check with no customers, and type 4.
        fx.check(u"C001"_s, {{u"CheckAmt"_s, 1050}, {u"CashAmt"_s, 1050}, {u"Service"_s, 100}, {u"CustTotal"_s, 3}});
        fx.check(u"C002"_s, {{u"CheckAmt"_s, 880}, {u"PayType"_s, u"1"_s}, {u"Discount"_s, 120}, {u"CustTotal"_s, 2}});
        fx.check(u"C003"_s, {{u"CheckAmt"_s, 500}, {u"CashAmt"_s, 200}, {u"PayType"_s, u"2"_s}, {u"Tax"_s, 20},
                            {u"CustTotal"_s, 2}});
        fx.check(u"C004"_s, {{u"CheckAmt"_s, 130}, {u"PayType"_s, u"X"_s}, {u"PayAmt1"_s, 100}, {u"PayAmt3"_s, 30}});
        fx.check(u"C005"_s, {{u"CheckAmt"_s, 100}, {u"PayType"_s, u"5"_s}});
        fx.check(u"C006"_s, {{u"CheckAmt"_s, 300}, {u"CashAmt"_s, 300}, {u"DelMark"_s, u"X"_s}, {u"CustTotal"_s, 2}});
        fx.check(u"C007"_s, {{u"CheckAmt"_s, 200}, {u"CashAmt"_s, 200}, {u"BillTime"_s, u""_s}});
        fx.check(u"C008"_s, {{u"CustTotal"_s, 0}});
        fx.check(u"C009"_s, {{u"CheckAmt"_s, 40}, {u"PayType"_s, u"4"_s}});

        // The items cover described codes, an undescribed code 3, empty and NULL codes, a NULL
        // item type, negative amounts, "NI" as department or as item type on C005, and a name
        // starting with "支出-" on C008.
        fx.item(u"C001"_s, u"1||紅茶|50|4|200"_s);
        fx.item(u"C001"_s, u"2||牛排|400|2|800"_s);
        fx.item(u"C001"_s, u"||點數折抵|-50|1|-50"_s);
        fx.item(u"C002"_s, u"2||雞排|500|2|1000"_s);
        fx.item(u"C003"_s, u"3||甜點|100|3|300"_s);
        fx.item(u"C003"_s, u"||小菜|50|1|50"_s);
        fx.item(u"C003"_s, u"~||湯|30|1|30"_s);
        fx.item(u"C003"_s, u"1|~|咖啡|100|1|100"_s);
        fx.item(u"C004"_s, u"2||套餐|150|1|150"_s);
        fx.item(u"C004"_s, u"2||折價券|-20|1|-20"_s);
        fx.item(u"C005"_s, u"NI||訂金|60|1|60"_s);
        fx.item(u"C005"_s, u"1|NI|預收禮券|40|1|40"_s);
        fx.item(u"C007"_s, u"1||紅茶|50|4|200"_s);
        fx.item(u"C007"_s, u"~||會員折抵|-30|1|-30"_s);
        fx.item(u"C008"_s, u"||支出-文具|80|1|80"_s);
        fx.item(u"C009"_s, u"2||飯|40|1|40"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set once, before the first test function, to a file inside the temporary directory,
        // ahead of any settings::set call below.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
    }

    void init()
    {
        // The guard is created before any app() field is assigned below. cleanup resets it after
        // each test function.
        m_globals.emplace();
        app().start.amountFormat = u"#,##0"_s;
        app().start.calendar = u"YYYY/MM/DD"_s;
        app().start.dateSeparator = u"/"_s;
        app().start.exeName = u"ZELMORA"_s;
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().suite.opDate = kBusinessDate;
        app().suite.storeName = u"測試店"_s;
        // Removing the settings store and error file keeps earlier tests' settings, such as a page
        // width or printer, and earlier log lines out of this test. The printer is then set to
        // PDF, which goldenDay expects as the device name.
        QFile::remove(settings::storeFile());
        QFile::remove(app().start.errorFile);
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s);
        // A fresh RecordingUi clears the recorded boxes, busy states and beeps before it is
        // installed.
        m_ui = RecordingUi{};
        setUi(&m_ui);
        // The fixed time is what makes the print time on the page come out as 09:30 in goldenDay.
        setFixedNow(QDateTime(QDate(2024, 6, 1), QTime(9, 30)));
    }

    void cleanup() { m_globals.reset(); }

    void goldenDay_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QString>("header");
        // Each row gives the date typed in the field, the golden directory under daily/, and the
        // expected window title. The second row is the business date, which has no checks but is
        // still reported.
        QTest::newRow("a full day") << kDay << u"full-day"_s << u"日報表20240531"_s;
        QTest::newRow("the business date without checks")
            << kBusinessDate << u"business-date-without-checks"_s << u"日報表20240601"_s;
    }

    void goldenDay()
    {
        QFETCH(QString, field);
        QFETCH(QString, golden);
        QFETCH(QString, header);
        Fixture fx(newDatabasePath());
        buildFullDay(fx);

        output::ReportTarget target;
        const reports::DailyOutcome outcome = runDaily(field, target);
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::Done);
        QVERIFY(outcome.failures.isEmpty());
        const reports::DailyReportFigures &figures = outcome.figures;
        QVERIFY(m_ui.boxes.isEmpty());
        // Busy is switched on once and off once around a completed run.
        QCOMPARE(m_ui.busyStates, QList<bool>({true, false}));
        QVERIFY(target.saveVisible());
        QCOMPARE(target.mirror.columnCount(), 12);
        QCOMPARE(target.title, header);
        QCOMPARE(target.page.deviceName(), u"PDF"_s);
        // The run leaves no document open on the page.
        QVERIFY(!target.page.isDocOpen());

        const QByteArray expected = readFile(QStringLiteral(ZELMORA_TEST_DATA_DIR) + u"/daily/"_s + golden
                                             + u"/expected.csv"_s);
        QVERIFY(!expected.isEmpty());
        const QByteArray actual = target.mirror.toCsv();
        // On a mismatch, lines are compared one by one first, so the failure names the first
        // differing line instead of two whole CSV blobs. The final QCOMPARE still catches any byte
        // difference the decoded per-line comparison misses.
        if (actual != expected) {
            const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
            for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i)
                QCOMPARE(QString::fromUtf8(a.value(i)), QString::fromUtf8(e.value(i)));
        }
        QCOMPARE(actual, expected);

        // What the page has but the mirror has not.
        const QString text = output::receiptText(target.page);
        // The print time is drawn on the page but never mirrored, so it cannot break the golden
        // CSV.
        QVERIFY(text.contains(u"列印時間: 09:30"_s));
        QVERIFY(!mirror(target).join(u'\n').contains(u"列印時間"_s));
        if (field == kDay) {
            QVERIFY(text.contains(u"預收代收: 100"_s));
            QVERIFY(text.contains(u"支出合計: 80"_s));
            QVERIFY(text.contains(u"經理簽名:"_s));
            // For kDay the POS total is the check total less expenses, and the page shows expenses
            // of 80 from the "支出-文具" item.
            QCOMPARE(figures.summary.posTotal, figures.checkTotal - figures.summary.expenses);
        }
    }

    // The current business date is written even without a check, whatever
    // form the Calendar setting shows dates in.
    void currentBusinessDateWithoutChecks_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("dateLine");
        QTest::newRow("YYYY/MM/DD") << u"YYYY/MM/DD"_s << u"營業日: 2024/06/01(六)"_s;
        // The same business date shows its year as 113 in the CC form and 24 in the YY form, while
        // month, day and weekday stay the same.
        QTest::newRow("CC/MM/DD") << u"CC/MM/DD"_s << u"營業日: 113/06/01(六)"_s;
        QTest::newRow("YY/MM/DD") << u"YY/MM/DD"_s << u"營業日: 24/06/01(六)"_s;
    }

    void currentBusinessDateWithoutChecks()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, dateLine);
        app().start.calendar = calendar;
        Fixture fx(newDatabasePath());
        buildFullDay(fx);

        output::ReportTarget target;
        // Passes a QDate directly, so only the display form varies and the field text is never
        // parsed. The date line is the third mirror row.
        const reports::DailyOutcome outcome = reports::runDailyReport(startup::reportContext(), QDate(2024, 6, 1), target);
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::Done);
        QVERIFY(outcome.figures.written);
        QVERIFY(outcome.figures.payTypes.written);
        const QStringList lines = mirror(target);
        QCOMPARE(lines.value(2), dateLine);
        // With no checks, the payment table still closes with a total of 0.
        QVERIFY(lines.contains(u"結帳總額##0"_s));
    }

    void emptyDateThatIsNotTheBusinessDate()
    {
        Fixture fx(newDatabasePath());
        buildFullDay(fx);
        output::ReportTarget target;
        // 2024/05/30 is neither a day with checks nor the business date, so the run reports
        // NoData. Even though runDaily calls tellOutcome, no box is shown, nothing is mirrored and
        // the title is left empty.
        const reports::DailyOutcome outcome = runDaily(u"2024/05/30"_s, target);
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::NoData);
        QVERIFY(!outcome.figures.written);
        QCOMPARE(target.mirror.rowCount(), 0);
        QVERIFY(target.title.isEmpty());
        // The page says why it is empty, rather than showing blank.
        QCOMPARE(output::receiptText(target.page).trimmed(), u"沒有當日交易資料"_s);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void departmentRows_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("total");

        // Shares are truncated to whole percent with two digits. 1 of 3 gives 33%, 2 of 3 gives
        // 66%, and 5 of 100 gives 05%. In these rows 其它 holds what the total has beyond the listed
        // departments. It is absent when that remainder is zero or, as in 10 against a total of 5,
        // negative.
        QTest::newRow("no items: header only") << QStringList() << QStringList() << 0;
        QTest::newRow("empty and NULL codes and NULL item types land in 其它")
            << QStringList{u"1|I|紅茶|50|2|100"_s, u"|I|小菜|30|1|30"_s, u"~|I|湯|20|1|20"_s, u"1|~|咖啡|50|1|50"_s}
            << QStringList{u"1-飲料#100#50%"_s, u"其它#100#50%"_s} << 200;
        // A code with no KPTYPE description is labelled with the code followed by 部門 instead of
        // "code-description".
        QTest::newRow("a code without description")
            << QStringList{u"7|I|蛋糕|10|1|10"_s} << QStringList{u"7部門#10#100%"_s} << 10;
        QTest::newRow("1 of 3 and 2 of 3")
            << QStringList{u"1|I|a|1|1|1"_s, u"2|I|b|2|1|2"_s} << QStringList{u"1-飲料#1#33%"_s, u"2-主餐#2#66%"_s}
            << 3;
        QTest::newRow("5 of 100 has two digits")
            << QStringList{u"1|I|a|5|1|5"_s, u"2|I|b|95|1|95"_s}
            << QStringList{u"1-飲料#5#05%"_s, u"2-主餐#95#95%"_s} << 100;
        QTest::newRow("departments above the total: no 其它")
            << QStringList{u"1|I|a|10|1|10"_s, u"2|~|退貨|5|-1|-5"_s} << QStringList{u"1-飲料#10#200%"_s} << 5;
        // With a total of zero or below, amounts are still listed but every share cell is just
        // "%". In the negative row, -100 and 30 give -70, and 其它 carries the remaining 30.
        QTest::newRow("a zero total leaves every share empty")
            << QStringList{u"1|I|退貨|50|-1|-50"_s, u"~|I|b|50|1|50"_s}
            << QStringList{u"1-飲料#-50#%"_s, u"其它#50#%"_s} << 0;
        QTest::newRow("a negative total leaves every share empty")
            << QStringList{u"1|I|退貨|50|-2|-100"_s, u"~|I|b|30|1|30"_s}
            << QStringList{u"1-飲料#-100#%"_s, u"其它#30#%"_s} << -70;
    }

    void departmentRows()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        QFETCH(int, total);
        Fixture fx(newDatabasePath());
        fx.code(u"KPTYPE"_s, u"1"_s, u"飲料"_s);
        fx.code(u"KPTYPE"_s, u"2"_s, u"主餐"_s);
        // The single check's amount is the row's total. The item amounts of each row add up to it,
        // so departmentTotal is expected to equal it.
        fx.check(u"C1"_s, {{u"CheckAmt"_s, total}});
        for (const QString &item : std::as_const(items))
            fx.item(u"C1"_s, item);

        output::ReportTarget target;
        reports::DailySummaryAmounts amounts;
        runSummary(target, Decimal(total), &amounts);
        // The message shows the first box's text, so an unexpected dialog is readable in the
        // failure output.
        QVERIFY2(m_ui.boxes.isEmpty(), m_ui.boxes.isEmpty() ? "" : qPrintable(m_ui.boxes.first().text));
        QVERIFY(amounts.written);
        QCOMPARE(amounts.departmentTotal, Decimal(total));
        QCOMPARE(departmentRows(target), expected);
        QCOMPARE(mirror(target).first(), u"部門別#金額#比率"_s);
    }

    void custAppWidensTheAmountColumn_data()
    {
        QTest::addColumn<QString>("custApp");
        QTest::addColumn<int>("widening");
        QTest::newRow("other customers") << u"QN3"_s << 0;
        // Both 8X21 and 8x21 widen the column, so the customer code is compared without regard to
        // case.
        QTest::newRow("8X21") << u"8X21"_s << 200;
        QTest::newRow("8x21 in small letters") << u"8x21"_s << 200;
    }

    void custAppWidensTheAmountColumn()
    {
        QFETCH(QString, custApp);
        QFETCH(int, widening);
        Fixture fx(newDatabasePath());
        fx.code(u"KPTYPE"_s, u"1"_s, u"飲料"_s);
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}});
        fx.item(u"C1"_s, u"1|I|紅茶|50|2|100"_s);

        // The amount cell is right-aligned: its right end moves with the column's width.
        const auto amountRightEdge = [&](const QString &app_) {
            app().suite.custApp = app_;
            output::ReportTarget target;
            runSummary(target, Decimal(100));
            const QList<output::ReceiptLine> lines = output::receiptLines(target.page, 48);
            for (const output::ReceiptLine &line : lines)
                if (line.text.contains(u"1-飲料"_s))
                    return line.text.indexOf(u"100"_s) + 3;
            return qsizetype(-1);
        };
        // The baseline uses an empty custApp. base > 0 confirms the department line was found
        // before the edges are compared.
        const qsizetype base = amountRightEdge(u""_s);
        const qsizetype edge = amountRightEdge(custApp);
        QVERIFY(base > 0);
        if (widening == 0)
            QCOMPARE(edge, base);
        else
            QVERIFY2(edge > base, qPrintable(u"%1 vs %2"_s.arg(edge).arg(base)));
    }

    void reconciliation_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("discount");
        QTest::addColumn<int>("tax");
        QTest::addColumn<int>("checkTotal");
        // An empty overpayment means no overpayment line is expected, and the same holds for
        // advance. The other text columns are always compared.
        QTest::addColumn<QString>("overpayment"); // empty: no line
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("advance"); // empty: no line
        QTest::addColumn<QString>("expenses");

        // With items of 100 and a check total of 150, the 50 the check holds beyond the items is
        // shown as overpayment.
        QTest::newRow("a positive difference raises the overpayments")
            << QStringList{u"1|I|a|100|1|100"_s} << 0 << 0 << 10 << 150 << u"50"_s << u"0"_s << u""_s << u"0"_s;
        // Items of 100 and -10 against a total of 80 leave a difference of -10, which is added to
        // the -10 deduction to give -20.
        QTest::newRow("a negative difference lowers the deductions")
            << QStringList{u"1|I|a|100|1|100"_s, u"~|I|折抵|-10|1|-10"_s} << 0 << 0 << 0 << 80 << u""_s << u"-20"_s
            << u""_s << u"0"_s;
        QTest::newRow("no overpayment and no difference: no line")
            << QStringList{u"1|I|a|100|1|100"_s} << 0 << 0 << 0 << 100 << u""_s << u"0"_s << u""_s << u"0"_s;
        // An "NI" department and an "NI" item type both count as advance receipts: 50 + 30 = 80.
        QTest::newRow("advance receipts by department or item type")
            << QStringList{u"1|I|a|100|1|100"_s, u"NI|I|訂金|50|1|50"_s, u"2|NI|禮券|30|1|30"_s} << 0 << 0 << 0 << 180
            << u""_s << u"0"_s << u"80"_s << u"0"_s;
        // The expense item of -30 gives expenses of -30, so the POS total is 70 - (-30) = 100.
        QTest::newRow("expenses paid out of the till")
            << QStringList{u"1|I|a|100|1|100"_s, u"|I|支出-雜支|-30|1|-30"_s} << 0 << 0 << 0 << 70 << u""_s << u"0"_s
            << u""_s << u"-30"_s;
        QTest::newRow("service charge and discount")
            << QStringList{u"1|I|a|100|1|100"_s} << 50 << 20 << 0 << 130 << u""_s << u"0"_s << u""_s << u"0"_s;
    }

    void reconciliation()
    {
        QFETCH(QStringList, items);
        QFETCH(int, service);
        QFETCH(int, discount);
        QFETCH(int, tax);
        QFETCH(int, checkTotal);
        QFETCH(QString, overpayment);
        QFETCH(QString, deduction);
        QFETCH(QString, advance);
        QFETCH(QString, expenses);
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, checkTotal}, {u"Service"_s, service}, {u"Discount"_s, discount},
                           {u"Tax"_s, tax}});
        for (const QString &item : std::as_const(items))
            fx.item(u"C1"_s, item);

        output::ReportTarget target;
        reports::DailySummaryAmounts amounts;
        runSummary(target, Decimal(checkTotal), &amounts);
        QVERIFY(m_ui.boxes.isEmpty());
        const QStringList lines = mirror(target);

        // The overpayment line must match exactly when expected. When it is not expected,
        // lineStartingWith must return empty.
        QCOMPARE(lineStartingWith(lines, u"    溢收合計: "_s),
                 overpayment.isEmpty() ? QString() : u"    溢收合計: "_s + overpayment);
        QCOMPARE(lineStartingWith(lines, u"    扣抵合計: "_s), u"    扣抵合計: "_s + deduction);
        // The service line is present exactly when the service charge is nonzero.
        QCOMPARE(lineStartingWith(lines, u"        服務費: "_s).isEmpty(), service == 0);
        // The discount is shown negated in the amount format: a discount of 20 prints as -20.
        QCOMPARE(lineStartingWith(lines, u"    折扣合計: "_s), u"    折扣合計: "_s + Decimal(-discount).format(u"#,##0"_s));
        const Decimal pos = Decimal(checkTotal) - Decimal::fromText(expenses);
        QCOMPARE(amounts.posTotal, pos);
        // The expected text goes through the context's padded(pos, 11), so the caption and padded
        // amount must match character for character.
        QCOMPARE(lineStartingWith(lines, u" POS結帳總額: "_s), u" POS結帳總額: "_s + startup::reportContext().padded(pos, 11));

        // Advance receipts and expenses are on the page only; advance
        // receipts leave one more empty row behind the deductions.
        const QString text = output::receiptText(target.page);
        QVERIFY(text.contains(u"支出合計: "_s + expenses));
        QVERIFY(!lines.join(u'\n').contains(u"支出合計"_s));
        QVERIFY(!lines.join(u'\n').contains(u"預收代收"_s));
        QCOMPARE(text.contains(u"預收代收: "_s), !advance.isEmpty());
        if (!advance.isEmpty())
            QVERIFY(text.contains(u"預收代收: "_s + advance));
        // Rows from deductions to the POS total number 2 without advance receipts and 3 with them,
        // because advance receipts leave one more empty mirror row.
        const qsizetype deductionRow = lines.indexOf(u"    扣抵合計: "_s + deduction);
        const qsizetype posRow = lines.indexOf(u" POS結帳總額: "_s + startup::reportContext().padded(pos, 11));
        QCOMPARE(posRow - deductionRow, qsizetype(advance.isEmpty() ? 2 : 3));
        // The summary ends with an empty row and leaves the page set to 11-point bold.
        QCOMPARE(lines.last(), QString());
        QCOMPARE(target.page.fontSize(), 11.0);
        QVERIFY(target.page.fontBold());
    }

    void positiveDiscountAddsSpace()
    {
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}});
        fx.item(u"C1"_s, u"1|I|a|100|1|100"_s);

        // Measures how far the summary moves the page's Y position from a fresh document's start.
        const auto height = [&](const Decimal &checkTotal) {
            output::ReportTarget target;
            startDocument(target);
            const int top = target.page.currentY();
            writeSummary(target, checkTotal);
            return target.page.currentY() - top;
        };
        const int withoutDiscount = height(Decimal(100));
        // Updates the existing check in place, so the second measurement differs only in its
        // discount of 20 and its total of 80.
        fx.exec(u"UPDATE OCHECK SET Discount = 20, CheckAmt = 80"_s);
        const int withDiscount = height(Decimal(80));
        // A positive discount adds exactly 100 page units of height.
        QCOMPARE(withDiscount - withoutDiscount, 100);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void viewRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("amountFormat");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("line");
        QTest::newRow("80% in whole numbers")
            << 80 << u"#,##0"_s << u"1|I|a|1005|1|1005"_s << u"    各部門合計: 804       "_s;
        QTest::newRow("80% with one decimal")
            << 80 << u"General Number"_s << u"1|I|a|1005.5|1|1005.5"_s << u"    各部門合計: 804.4     "_s;
        QTest::newRow("a negative markdown goes to the next lower value")
            << 100 << u"#,##0"_s << u"1|I|折價|-12.5|1|-12.5"_s << u"    折價合計: -13"_s;
    }

    void viewRate()
    {
        QFETCH(int, rate);
        QFETCH(QString, amountFormat);
        QFETCH(QString, item);
        QFETCH(QString, line);
        app().report.viewRatePercent = rate;
        // oneDecimal follows the format name, compared in upper case, so only "General Number"
        // turns it on.
        app().report.oneDecimal = amountFormat.toUpper() == u"GENERAL NUMBER"_s ? 1 : 0;
        app().start.amountFormat = amountFormat;
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s);
        fx.item(u"C1"_s, item);

        output::ReportTarget target;
        runSummary(target, Decimal(0));
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY2(mirror(target).contains(line), qPrintable(mirror(target).join(u'\n')));
    }

    void payTypes_data()
    {
        // Each check is encoded as nine '|'-separated fields in the order named. An empty BillTime
        // means unsettled, and DelMark "X" means voided.
        QTest::addColumn<QStringList>("checks"); // billTime|checkAmt|cashAmt|payType|pay1|pay2|pay3|pay4|delMark
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QStringList>("expected");

        // Names are padded or cut to 8 bytes, with each of these characters taking two: 信用卡 is 6
        // bytes plus two blanks, and 禮券 is 4 plus four.
        const QString card = u"信用卡  "_s;
        const QString voucher = u"禮券    "_s;
        QTest::newRow("a voided check counts nowhere")
            << QStringList{u"12:00|100|100||0|0|0|0|X"_s, u"12:00|50|50||0|0|0|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#1筆#50"_s, card + u"#0筆#0"_s, voucher + u"#0筆#0"_s, u"結帳總額##50"_s};
        QTest::newRow("cash only with no cash amount counts nowhere")
            << QStringList{u"12:00|0|0||0|0|0|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#0"_s, card + u"#0筆#0"_s, voucher + u"#0筆#0"_s, u"結帳總額##0"_s};
        // Type 2 with 200 in cash puts 200 under cash with no count. The other 300 goes to type 2
        // with a count of 1.
        QTest::newRow("type 2 with a cash part")
            << QStringList{u"12:00|500|200|2|0|0|0|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#200"_s, card + u"#0筆#0"_s, voucher + u"#1筆#300"_s, u"結帳總額##500"_s};
        // Several ways spread PayAmt1 (100) and PayAmt3 (50) over their types without counts. The
        // check itself is counted once on the (複式) row, whose amount cell is empty. Unnamed type 3
        // is listed with a blank name.
        QTest::newRow("several ways: parts without counts, unconfigured type 3 listed")
            << QStringList{u"12:00|150|0|X|100|0|50|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#0"_s,   card + u"#0筆#100"_s,     voucher + u"#0筆#0"_s,
                           u"        #0筆#50"_s, u"(複式)#1筆#"_s, u"結帳總額##150"_s};
        // Type 5 has no name, so its 60 less 10 cash, which is 50, goes to 其他.
        QTest::newRow("another way goes to 其他")
            << QStringList{u"12:00|60|10|5|0|0|0|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#10"_s, card + u"#0筆#0"_s, voucher + u"#0筆#0"_s, u"其他#1筆#50"_s,
                           u"結帳總額##60"_s};
        QTest::newRow("unconfigured type 4 with a check")
            << QStringList{u"12:00|40|0|4|0|0|0|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#0"_s, card + u"#0筆#0"_s, voucher + u"#0筆#0"_s, u"        #1筆#40"_s,
                           u"結帳總額##40"_s};
        // The unsettled check's 200 stays in the cash amount with no count, while the settled
        // type-1 check counts 1.
        QTest::newRow("an unsettled check stays in the cash amount")
            << QStringList{u"|200|200||0|0|0|0|"_s, u"12:00|100|0|1|0|0|0|0|"_s} << 100 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#200"_s, card + u"#1筆#100"_s, voucher + u"#0筆#0"_s, u"結帳總額##300"_s};
        // Scaling after summing gives 202 × 80% = 161.6, shown as 161. Scaling each check first
        // would give 80 + 80 = 160.
        QTest::newRow("scaled after summing")
            << QStringList{u"12:00|101|0|1|0|0|0|0|"_s, u"12:00|101|0|1|0|0|0|0|"_s} << 80 << u"信用卡"_s
            << QStringList{u"收銀現金#0筆#0"_s, card + u"#2筆#161"_s, voucher + u"#0筆#0"_s, u"結帳總額##161"_s};
        QTest::newRow("a long name is cut to 8 bytes")
            << QStringList{u"12:00|100|0|1|0|0|0|0|"_s} << 100 << u"悠遊卡付款方式"_s
            << QStringList{u"收銀現金#0筆#0"_s, u"悠遊卡付#1筆#100"_s, voucher + u"#0筆#0"_s, u"結帳總額##100"_s};
    }

    void payTypes()
    {
        QFETCH(QStringList, checks);
        QFETCH(int, rate);
        QFETCH(QString, name1);
        QFETCH(QStringList, expected);
        app().report.viewRatePercent = rate;
        Fixture fx(newDatabasePath());
        fx.payTypeNames({name1, u"禮券"_s});
        // Checks are numbered C1, C2 and so on in table order.
        int no = 0;
        for (const QString &check : std::as_const(checks)) {
            const QStringList f = check.split(u'|');
            fx.check(u"C%1"_s.arg(++no), {{u"BillTime"_s, f[0]},
                                          {u"CheckAmt"_s, f[1].toInt()},
                                          {u"CashAmt"_s, f[2].toInt()},
                                          {u"PayType"_s, f[3]},
                                          {u"PayAmt1"_s, f[4].toInt()},
                                          {u"PayAmt2"_s, f[5].toInt()},
                                          {u"PayAmt3"_s, f[6].toInt()},
                                          {u"PayAmt4"_s, f[7].toInt()},
                                          {u"DelMark"_s, f[8]}});
        }

        output::ReportTarget target;
        QVERIFY(runDaily(kDay, target).complete());
        QVERIFY(m_ui.boxes.isEmpty());
        const QStringList lines = mirror(target);
        qsizetype first = 0;
        // The payment table starts at the first row captioned as cash. Its position varies with
        // the summary's length.
        while (first < lines.size() && !lines.at(first).startsWith(u"收銀現金#"_s))
            ++first;
        QVERIFY(first > 0 && first < lines.size());
        QCOMPARE(lines.at(first - 1), QString()); // the gap before the table is mirrored
        QCOMPARE(lines.mid(first, expected.size()), expected);
        // Exactly one row follows the table: the closing date line.
        QCOMPARE(lines.size(), first + expected.size() + 1); // the closing date line follows
    }

    // An amount wider than its column runs past it; no digit is cut, on the
    // page, in the receipt text or in the CSV mirror.
    void wideAmountsAreWhole()
    {
        Fixture fx(newDatabasePath());
        fx.payTypeNames({u"信用卡"_s});
        // A negative check total that is wider than its column has to appear whole in the POS
        // line, the payment row and the total row.
        fx.check(u"C1"_s, {{u"CheckAmt"_s, -12345678}, {u"PayType"_s, u"1"_s}});
        fx.item(u"C1"_s, u"1|I|a|123456789|1|123456789"_s);

        output::ReportTarget target;
        QVERIFY(runDaily(kDay, target).complete());
        QVERIFY(m_ui.boxes.isEmpty());
        const QStringList lines = mirror(target);
        const QString text = output::receiptText(target.page);
        for (const auto &[caption, amount] : {std::pair{u" POS結帳總額: "_s, u"-12,345,678"_s},
                                              std::pair{u"    各部門合計: "_s, u"123,456,789"_s}}) {
            QCOMPARE(lineStartingWith(lines, caption), caption + amount);
            QVERIFY2(text.contains(caption + amount), qPrintable(text));
        }
        QVERIFY(lines.contains(u"信用卡  #1筆#-12,345,678"_s));
        QVERIFY(lines.contains(u"結帳總額##-12,345,678"_s));
        // The amount appears on the page exactly three times: on the POS total line, the card row
        // and the check total row.
        QCOMPARE(text.count(u"-12,345,678"_s), 3);
    }

    // Two checks of 1e15 add up past the exact range: the report says which
    // query could not be read instead of printing a saturated figure.
    void anAmountPastTheExactRangeIsAnError()
    {
        Fixture fx(newDatabasePath());
        // Each check alone fits the exact range. Their sum of 2000000000000000 does not, so the
        // check-table query fails with that amount in the log.
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 1e15}, {u"CashAmt"_s, 1e15}});
        fx.check(u"C2"_s, {{u"CheckAmt"_s, 1e15}, {u"CashAmt"_s, 1e15}});

        output::ReportTarget target;
        runDaily(kDay, target);
        const QString log = codepage::decode(readFile(app().start.errorFile));
        QVERIFY2(log.contains(u"金額超出可精確計算的範圍: 2000000000000000"_s), qPrintable(log));
        QVERIFY2(log.contains(u"FROM OCHECK"_s, Qt::CaseInsensitive), qPrintable(log));
        // runDaily goes through tellOutcome, so the failure also reaches a box. The final
        // assertion makes sure no saturated figure was written to page or mirror.
        QVERIFY(!m_ui.boxes.isEmpty());
        const QString text = output::receiptText(target.page) + mirror(target).join(u'\n');
        QVERIFY2(!text.contains(u"922,337,203,685,47"_s), qPrintable(text));
    }

    void signature_data()
    {
        // A null QVariant means no Sign0301 row is inserted. The expected text is the value
        // trimmed, and empty means nothing is shown.
        QTest::addColumn<QVariant>("value"); // null: no parameter row
        QTest::addColumn<QString>("shown");
        QTest::newRow("set, blanks trimmed") << QVariant(u"  經理:______  "_s) << u"經理:______"_s;
        QTest::newRow("blanks only") << QVariant(u"   "_s) << QString();
        QTest::newRow("missing") << QVariant() << QString();
    }

    void signature()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}});

        // The same payment-type section is written twice on the same database, first before the
        // parameter is set and then after it.
        const auto run = [&](output::ReportTarget &target) {
            startDocument(target);
            writePaymentTypes(target, Decimal(100));
            target.page.endDocument();
        };
        output::ReportTarget without;
        run(without);
        if (!value.isNull())
            fx.param(u"Sign0301"_s, value.toString());
        output::ReportTarget with;
        run(with);
        QVERIFY(m_ui.boxes.isEmpty());

        // The mirrors must match in every case, because the signature exists only on the page.
        QCOMPARE(mirror(with), mirror(without)); // the signature is never mirrored
        if (shown.isEmpty()) {
            // A blank or missing signature adds neither height nor text.
            QCOMPARE(with.page.currentY(), without.page.currentY());
            QCOMPARE(output::receiptText(with.page), output::receiptText(without.page));
        } else {
            QVERIFY(with.page.currentY() > without.page.currentY());
            QVERIFY(output::receiptText(with.page).contains(shown));
            QCOMPARE(with.page.fontSize(), 14.0);
        }
        // Whether or not a signature was written, the section leaves the page centred and bold.
        QCOMPARE(with.page.textAlign(), output::Align::Center);
        QVERIFY(with.page.fontBold());
    }

    void countLine_data()
    {
        QTest::addColumn<int>("voided");
        QTest::addColumn<QString>("line");
        // The count is 3 checks including the unsettled one. Customers are 1000 + 200 + 5 = 1,205,
        // and voided checks add only the parenthesised count, not their 9 customers each.
        QTest::newRow("no voided check") << 0 << u"帳單共3筆, 客數:1,205"_s;
        QTest::newRow("voided checks") << 2 << u"帳單共3筆(作廢2筆), 客數:1,205"_s;
    }

    void countLine()
    {
        QFETCH(int, voided);
        QFETCH(QString, line);
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CustTotal"_s, 1000}});
        fx.check(u"C2"_s, {{u"CustTotal"_s, 200}});
        fx.check(u"C3"_s, {{u"CustTotal"_s, 5}, {u"BillTime"_s, u""_s}}); // unsettled checks count too
        for (int i = 0; i < voided; ++i)
            fx.check(u"V%1"_s.arg(i), {{u"CustTotal"_s, 9}, {u"DelMark"_s, u"X"_s}});

        output::ReportTarget target;
        const reports::DailyOutcome outcome = runDaily(kDay, target);
        QVERIFY(outcome.complete());
        const reports::DailyReportFigures &figures = outcome.figures;
        QCOMPARE(lineStartingWith(mirror(target), u"帳單共"_s), line);
        QCOMPARE(figures.checks, qint64(3));
        QCOMPARE(figures.voided, qint64(voided));
    }

    void margins_data()
    {
        // The page width comes from the settings store in twips. Below 3900, the left and right
        // margins drop to 150. At exactly 3900 the default left margin of 400 stays.
        QTest::addColumn<QString>("pageWidth"); // settings store, twips; empty: the default roll
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("80 mm roll") << QString() << 400 << false;
        QTest::newRow("a page narrower than 3900 twips") << u"3600"_s << 150 << true;
        QTest::newRow("exactly 3900 twips") << u"3900"_s << 400 << false;
    }

    void margins()
    {
        QFETCH(QString, pageWidth);
        QFETCH(int, left);
        QFETCH(bool, narrow);
        if (!pageWidth.isEmpty())
            settings::set(u"Zelmora"_s, u"Page"_s, u"WidthTwips"_s, pageWidth);
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}});

        output::ReportTarget target;
        // The right margin is captured before the run as the default to expect on pages that are
        // not narrow.
        const int rightBefore = target.page.marginRight();
        QVERIFY(runDaily(kDay, target).complete());
        if (!pageWidth.isEmpty())
            QCOMPARE(target.page.pageWidth(), pageWidth.toDouble());
        QCOMPARE(target.page.marginLeft(), left);
        QCOMPARE(target.page.marginRight(), narrow ? 150 : rightBefore);
        QCOMPARE(target.page.marginTop(), 700);
    }

    void printerRefused_data()
    {
        QTest::addColumn<QVariant>("printer"); // null: no key in the settings store
        QTest::newRow("no receipt printer set") << QVariant();
        QTest::newRow("a printer that is not installed") << QVariant(u"TM88-不存在"_s);
    }

    void printerRefused()
    {
        QFETCH(QVariant, printer);
        // Removing the store drops the PDF printer that init configured, so the first row has no
        // printer key at all.
        QFile::remove(settings::storeFile());
        if (!printer.isNull())
            settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, printer.toString());
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}});

        output::ReportTarget target;
        // A title from a previous report must survive a refused run untouched.
        target.title = u"前一份報表"_s;
        const reports::DailyOutcome outcome = runDaily(kDay, target);
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::Refused);
        QVERIFY(outcome.forBox);
        QCOMPARE(m_ui.boxes.size(), 1);
        // The box text ends with the configured printer name. That name is empty when no printer
        // is set.
        const QString message = u"帳單印表機未安裝:"_s + printer.toString();
        QCOMPARE(m_ui.boxes.first().text, message);
        QCOMPARE(m_ui.boxes.first().icon, MsgIcon::Information);
        QCOMPARE(m_ui.boxes.first().buttons, MsgButtons::Ok);
        QCOMPARE(m_ui.boxes.first().title, u"ZELMORA"_s);
        QCOMPARE(outcome.message, message);
        // A refused run never switches to busy, mirrors nothing and leaves the page without text.
        QVERIFY(m_ui.busyStates.isEmpty());
        QCOMPARE(target.mirror.rowCount(), 0);
        QCOMPARE(target.title, u"前一份報表"_s);
        QVERIFY(!target.saveVisible());
        QVERIFY(!target.page.isDocOpen());
        QVERIFY(output::receiptText(target.page).trimmed().isEmpty());
    }

    void displayFormsOfTheField_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("dateLine");
        // The field is typed in the Calendar form. The title always uses the full yyyyMMdd date,
        // as in 日報表20240531.
        QTest::newRow("YYYY/MM/DD") << u"YYYY/MM/DD"_s << u"2024/05/31"_s << u"營業日: 2024/05/31(五)"_s;
        QTest::newRow("YY/MM/DD") << u"YY/MM/DD"_s << u"24/05/31"_s << u"營業日: 24/05/31(五)"_s;
    }

    void displayFormsOfTheField()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, field);
        QFETCH(QString, dateLine);
        app().start.calendar = calendar;
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}});
        fx.item(u"C1"_s, u"1|I|a|100|1|100"_s);

        output::ReportTarget target;
        const reports::DailyOutcome outcome = runDaily(field, target);
        QVERIFY(outcome.complete());
        const reports::DailyReportFigures &figures = outcome.figures;
        QVERIFY(m_ui.boxes.isEmpty());
        QCOMPARE(mirror(target).at(2), dateLine);
        QCOMPARE(target.title, u"日報表20240531"_s);
        QCOMPARE(figures.summary.departmentTotal, Decimal(100));
        QVERIFY(mirror(target).contains(u"收銀現金#1筆#100"_s));
    }

    void aFailingSectionIsLoggedAndTheReportGoesOn()
    {
        Fixture fx(newDatabasePath());
        fx.check(u"C1"_s, {{u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}});
        // Dropping the items table makes the summary section fail while the check-based sections
        // still run.
        fx.exec(u"DROP TABLE ORDERI"_s);

        output::ReportTarget target;
        const reports::DailyOutcome outcome = reports::runDailyReport(startup::reportContext(), db::readDate(kDay), target);
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::Done);
        // The failure comes back as a step in the outcome, and the status is still Done.
        QCOMPARE(outcome.failedSteps(), QList<FailedStep>{FailedStep::DailySummary});
        // The run only hands its failures back; telling is the front's.
        QVERIFY(m_ui.boxes.isEmpty());
        QCOMPARE(m_ui.beeps, 0);
        // Nothing is logged or shown until tellOutcome runs. After it runs there is exactly one
        // box naming the step, and the log has the step in parentheses.
        QVERIFY(readFile(app().start.errorFile).isEmpty());
        startup::tellOutcome(outcome);
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(m_ui.boxes.first().text.contains(u"fmQN0301_DailySummary"_s));
        QVERIFY(codepage::decode(readFile(app().start.errorFile)).contains(u"(fmQN0301_DailySummary)"_s));

        const QStringList lines = mirror(target);
        // The summary failed before its header, so no department rows are mirrored. The count
        // line, payment total and closing date line still are.
        QVERIFY(!lines.contains(u"部門別#金額#比率"_s)); // the summary failed before its first line
        QVERIFY(lines.contains(u"帳單共1筆, 客數:1"_s));
        QVERIFY(lines.contains(u"結帳總額##100"_s));
        QCOMPARE(lines.last(), u"營業日: 2024/05/31(五)"_s);
        QVERIFY(!target.page.isDocOpen());
    }

    void demoDatabaseReconciles_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("full view rate") << 100;
        QTest::newRow("view rate 80") << 80;
    }

    void demoDatabaseReconciles()
    {
        QFETCH(int, rate);
        const QString path = newDatabasePath();
        cli::DemoOptions options;
        // Twenty days of 40 checks each. The loop starts one day before the first demo day to
        // include a day without checks.
        options.days = 20;
        options.checksPerDay = 40;
        const cli::DemoSummary demo = cli::writeDemoDatabase(path, options);
        // The connection is opened directly on the demo file instead of through a Fixture, and the
        // dialect is set after it opens.
        QVERIFY(db::openConnection(u"Provider=SQLite;Data Source="_s + path, app().conn.shared));
        startup::setDialect();
        // The business date is the last demo day, so the day before the first is not the business
        // date and has to come back as NoData.
        app().suite.opDate = demo.lastDay.toString(u"yyyy/MM/dd"_s);
        app().report.viewRatePercent = rate;

        // Strips thousands separators and blanks before parsing, so padded report text such as "
        // 1,234" reads as 1234.
        const auto amount = [](const QString &text) { return Decimal::fromText(QString(text).remove(u',').trimmed()); };
        int daysWithChecks = 0;
        for (QDate day = demo.firstDay.addDays(-1); day <= demo.lastDay; day = day.addDays(1)) {
            const QString name = day.toString(Qt::ISODate);
            output::ReportTarget target;
            const reports::DailyOutcome outcome = reports::runDailyReport(startup::reportContext(), day, target);
            const reports::DailyReportFigures &figures = outcome.figures;
            QVERIFY2(m_ui.boxes.isEmpty(), qPrintable(name + u": "_s + m_ui.boxes.value(0).text));
            QVERIFY(outcome.failures.isEmpty());
            if (day < demo.firstDay) {
                QCOMPARE(outcome.status, reports::ReportOutcome::Status::NoData);
                QCOMPARE(target.mirror.rowCount(), 0);
                continue;
            }
            ++daysWithChecks;
            QVERIFY2(figures.summary.written && figures.payTypes.written, qPrintable(name));
            QVERIFY2(figures.checkTotal > Decimal(0), qPrintable(name));

            // The POS checkout total as the export has it.
            const QStringList lines = mirror(target);
            const QString pos = lineStartingWith(lines, u" POS結帳總額: "_s);
            QVERIFY2(!pos.isEmpty(), qPrintable(name));
            // The POS figure read back from the mirror text has to agree with checkTotal minus
            // expenses from the figures, at either view rate.
            QCOMPARE(amount(pos.mid(pos.indexOf(u':') + 1)), figures.checkTotal - figures.summary.expenses);
            QCOMPARE(figures.summary.posTotal + figures.summary.expenses, figures.checkTotal);

            // The payment-type rows share out the same check total.
            const qsizetype cash = lines.indexOf(lineStartingWith(lines, u"收銀現金#"_s));
            const qsizetype total = lines.indexOf(lineStartingWith(lines, u"結帳總額##"_s));
            QVERIFY2(cash > 0 && total > cash, qPrintable(name));
            Decimal shared;
            // Field 2, the third '#' field, of each row from cash up to the total row is summed.
            // The payment rows must share out exactly the check total.
            for (qsizetype i = cash; i < total; ++i)
                shared += amount(lines.at(i).section(u'#', 2, 2));
            QCOMPARE(shared, figures.checkTotal);
            QCOMPARE(amount(lines.at(total).section(u'#', 2, 2)), figures.checkTotal);
        }
        // Every one of the 20 demo days must have produced a report.
        QCOMPARE(daysWithChecks, 20);
    }

    void batchProgramWritesTheWindowsCsv()
    {
        const QString dbPath = newDatabasePath();
        {
            Fixture fx(dbPath);
            buildFullDay(fx);
            fx.param(u"OPDATE"_s, kBusinessDate);
            fx.param(u"StoreID"_s, u"測試店"_s);
        }
        output::ReportTarget window;
        QVERIFY(runDaily(kDay, window).complete());
        const QByteArray fromWindow = window.mirror.toCsv();
        // The window's CSV is captured before the globals are reset, so the batch command starts
        // from reset globals instead of the values init set.
        support::GlobalsGuard::reset();

        // A parse failure returns -1 without running anything. Otherwise the command's status is
        // returned, and the recording UI is installed again after each command.
        const auto run = [&](const QStringList &arguments) {
            const cli::ParseResult parsed = cli::parseArgs(arguments);
            if (!parsed.args)
                return -1;
            const int status = cli::runReportCommand(*parsed.args);
            setUi(&m_ui);
            return status;
        };
        const QString ini = m_dir.filePath(u"IDPARAM.INI"_s);
        // The batch program refuses a settings file that is not there; an empty one is all defaults.
        QVERIFY(QFile(ini).open(QIODevice::Append));
        const QString csv = m_dir.filePath(u"daily.csv"_s);
        const QString text = m_dir.filePath(u"daily.txt"_s);
        // A good run exits 0. Its CSV must equal the window's bytes, and its text file holds the
        // report heading.
        QCOMPARE(run({u"--db"_s, dbPath, u"--ini"_s, ini, u"daily"_s, u"--date"_s, u"2024-05-31"_s, u"--csv"_s, csv,
                      u"--text"_s, text}),
                 0);
        QCOMPARE(readFile(csv), fromWindow);
        QVERIFY(QString::fromUtf8(readFile(text)).contains(u"營 業 日 報 表"_s));

        QFile::remove(csv);
        // 2024/02/30 is not a real date, so parsing rejects it with -1 before the command starts.
        QCOMPARE(run({u"--db"_s, dbPath, u"--ini"_s, ini, u"daily"_s, u"--date"_s, u"2024/02/30"_s, u"--csv"_s, csv}),
                 -1); // a usage error, refused before start-up
        // An unknown printer and a missing database both exit with 1. The CSV, removed before
        // these runs, is never written by any of the three.
        QCOMPARE(run({u"--db"_s, dbPath, u"--ini"_s, ini, u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--print"_s,
                      u"TM88-不存在"_s, u"--csv"_s, csv}),
                 1);
        QCOMPARE(run({u"--db"_s, m_dir.filePath(u"missing.db"_s), u"--ini"_s, ini, u"daily"_s, u"--date"_s,
                      u"2024/05/31"_s, u"--csv"_s, csv}),
                 1);
        QVERIFY(!QFile::exists(csv));
    }
};

QTEST_MAIN(TestDailyReport)
#include "tst_dailyreport.moc"
