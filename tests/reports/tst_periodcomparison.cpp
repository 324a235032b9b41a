/*
 * Tests the period comparison report on small SQLite sales files: how a range maps to its previous
 * period and to the same weeks a year before, how a change percent is rounded, and which table
 * rows and text lines the built report model carries. Around each test, init installs a
 * GlobalsGuard over the recording UI and cleanup drops it. newSales gives each test its own
 * numbered database file, so no data passes between tests. The helpers flatten the model into
 * "#"-joined table rows and plain text lines, so a whole report compares as a string list.
 */
#include "DemoData.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "output/Devices.h"
#include "output/ReportExport.h"
#include "output/ReportTarget.h"
#include "reports/MonthlyReport.h"
#include "reports/PeriodComparison.h"
#include "reports/ReportContext.h"
#include "startup/ReportContextSetup.h"
#include "base/AppState.h"
#include "base/UiServices.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "startup/ConnectionSetup.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Parses both ends as yyyy/MM/dd; a mistyped string gives an invalid QDate here rather than an
// error.
reports::DateRange range(const QString &from, const QString &to)
{
    return {QDate::fromString(from, u"yyyy/MM/dd"_s), QDate::fromString(to, u"yyyy/MM/dd"_s)};
}

// Prints a range in the form the data rows expect, begin and end joined by "-", e.g.
// "2024/05/30-2024/05/30".
QString shown(const reports::DateRange &r)
{
    return r.begin.toString(u"yyyy/MM/dd"_s) + u"-"_s + r.end.toString(u"yyyy/MM/dd"_s);
}

// The clock is fixed at 2025/01/05 09:30 so anything stamped with the current time is the same on
// every run; the context only points at the connection, which must outlive it.
reports::ReportContext contextOn(db::Connection &connection)
{
    reports::ReportContext context;
    context.connection = &connection;
    context.storeName = u"測試店"_s;
    context.clock = [] { return QDateTime(QDate(2025, 1, 5), QTime(9, 30)); };
    return context;
}

// A settled check of a business date with its customers, service and discount.
void check(const support::SalesFixture &sales, const QString &no, const QString &date, int customers,
           const QVariantHash &more = {})
{
    // The business date sits at midnight and the bill time at noon; A3 overrides the bill time
    // with an empty text to stand as the unsettled check.
    QVariantHash fields{{u"OPDate"_s, date + u" 00:00:00"_s},
                        {u"BillTime"_s, date + u" 12:00:00"_s},
                        {u"CustTotal"_s, customers}};
    // Keys in more replace these defaults, which is how a test voids a check, adds service or
    // discount, or clears its bill time.
    fields.insert(more);
    sales.check(no, fields);
}

// Adds one line of quantity 1; the department defaults to "1", and the expense line in
// comparisonOfThreePeriods passes a null department instead.
void item(const support::SalesFixture &sales, const QString &checkNo, const QString &date, const QString &name,
          double price, double amount, const QVariant &department = u"1"_s)
{
    sales.item(checkNo, {{u"OPDate"_s, date + u" 00:00:00"_s},
                         {u"RefKPType"_s, department},
                         {u"ItemName"_s, name},
                         {u"Price"_s, price},
                         {u"Qty"_s, 1},
                         {u"Amt"_s, amount}});
}

// Walks every Table element in model order and joins each row's shown cells with '#', so the rows
// of several tables follow one another in one flat list.
QStringList tableRows(const output::ReportModel &model)
{
    QStringList rows;
    for (const output::Element &element : model.elements) {
        if (const auto *table = std::get_if<output::Table>(&element)) {
            for (const QList<output::Cell> &row : table->rows) {
                QStringList cells;
                for (const output::Cell &cell : row)
                    cells.append(cell.shown);
                rows.append(cells.join(u'#'));
            }
        }
    }
    return rows;
}

// Keeps only TextLine elements, in order, skipping tables and every other element kind.
QStringList textLines(const output::ReportModel &model)
{
    QStringList lines;
    for (const output::Element &element : model.elements) {
        if (const auto *line = std::get_if<output::TextLine>(&element))
            lines.append(line->text);
    }
    return lines;
}

} // namespace

class TestPeriodComparison : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Optional so that init can build a fresh guard for each test and cleanup can destroy it
    // before the next one starts.
    std::optional<support::GlobalsGuard> m_globals;
    // Bumped by newSales before use, so files are named sales1.db, sales2.db and so on.
    int m_run = 0;

    support::SalesFixture newSales()
    {
        return support::SalesFixture::createFile(m_dir.filePath(u"sales%1.db"_s.arg(++m_run)));
    }

private Q_SLOTS:
    void init() { m_globals.emplace(&m_ui); }
    void cleanup() { m_globals.reset(); }

    // The previous period has the same number of days and ends the day before begin: 2024/05/01–31
    // (31 days) gives 2024/03/31–2024/04/30. The year before moves both ends back 364 days, so
    // 2024/05/31 lands on 2023/06/02 and 2025/02/27 on 2024/02/29.
    void comparedPeriods_data()
    {
        QTest::addColumn<reports::DateRange>("current");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("yearBefore");
        QTest::newRow("one day") << range(u"2024/05/31"_s, u"2024/05/31"_s) << u"2024/05/30-2024/05/30"_s
                                 << u"2023/06/02-2023/06/02"_s;
        QTest::newRow("a month") << range(u"2024/05/01"_s, u"2024/05/31"_s) << u"2024/03/31-2024/04/30"_s
                                 << u"2023/05/03-2023/06/02"_s;
        QTest::newRow("across a year end") << range(u"2024/12/30"_s, u"2025/01/02"_s)
                                           << u"2024/12/26-2024/12/29"_s << u"2024/01/01-2024/01/04"_s;
        QTest::newRow("across 29 February") << range(u"2024/02/28"_s, u"2024/03/01"_s)
                                            << u"2024/02/25-2024/02/27"_s << u"2023/03/01-2023/03/03"_s;
        QTest::newRow("a year later lands on 29 February") << range(u"2025/02/27"_s, u"2025/03/01"_s)
                                                           << u"2025/02/24-2025/02/26"_s
                                                           << u"2024/02/29-2024/03/02"_s;
    }
    void comparedPeriods()
    {
        QFETCH(reports::DateRange, current);
        QFETCH(QString, previous);
        QFETCH(QString, yearBefore);
        QCOMPARE(shown(reports::previousPeriod(current)), previous);
        const reports::DateRange lastYear = reports::yearBefore(current);
        QCOMPARE(shown(lastYear), yearBefore);
        // 364 days is exactly 52 weeks, so the begin keeps its weekday.
        QCOMPARE(lastYear.begin.dayOfWeek(), current.begin.dayOfWeek());
    }

    // The expected change is (now − earlier) / |earlier| × 100 to one decimal, a half rounded up:
    // 4 against 3 gives 33.3, 2001 against 2000 gives 0.05 shown as 0.1, and −50 against −100
    // gives 50 because the divisor is taken without its sign. Zero earlier gives no result.
    void changePercent_data()
    {
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("earlier");
        QTest::addColumn<QString>("change");
        QTest::newRow("a rise") << 110 << 100 << u"10"_s;
        QTest::newRow("a fall") << 90 << 100 << u"-10"_s;
        QTest::newRow("a third, one decimal") << 4 << 3 << u"33.3"_s;
        QTest::newRow("a half rounds upwards") << 2001 << 2000 << u"0.1"_s;
        QTest::newRow("nothing now") << 0 << 7 << u"-100"_s;
        QTest::newRow("less negative is a rise") << -50 << -100 << u"50"_s;
        QTest::newRow("nothing earlier") << 5 << 0 << u"none"_s;
    }
    void changePercent()
    {
        QFETCH(int, now);
        QFETCH(int, earlier);
        QFETCH(QString, change);
        const std::optional<Decimal> percent = reports::changePercent(Decimal(now), Decimal(earlier));
        // An empty optional is compared as the word "none".
        QCOMPARE(percent ? percent->toPlainString() : u"none"_s, change);
    }

    // Net sales, customers and expenses of each period, counted as the monthly
    // reports count them; the period before has no checks at all.
    void comparisonOfThreePeriods()
    {
        const support::SalesFixture sales = newSales();
        // This year, across the year end: two settled checks, one of them
        // voided (report H keeps voided settled checks), and an unsettled one.
        check(sales, u"A1"_s, u"2024/12/31"_s, 3, {{u"Service"_s, 10}});
        item(sales, u"A1"_s, u"2024/12/31"_s, u"牛排"_s, 300, 300);
        item(sales, u"A1"_s, u"2024/12/31"_s, u"折扣"_s, -20, -20);
        check(sales, u"A2"_s, u"2025/01/01"_s, 2, {{u"DelMark"_s, u"X"_s}, {u"Discount"_s, 15}});
        item(sales, u"A2"_s, u"2025/01/01"_s, u"麵"_s, 105, 105);
        check(sales, u"A3"_s, u"2025/01/01"_s, 4, {{u"BillTime"_s, u""_s}});
        item(sales, u"A3"_s, u"2025/01/01"_s, u"支出-冰塊"_s, -30, -30, support::null());
        // The same weekdays a year before: 2024/01/02 and 2024/01/03.
        check(sales, u"B1"_s, u"2024/01/02"_s, 5);
        item(sales, u"B1"_s, u"2024/01/02"_s, u"飯"_s, 500, 500);
        // Outside every period.
        check(sales, u"Z1"_s, u"2024/12/28"_s, 9);
        item(sales, u"Z1"_s, u"2024/12/28"_s, u"飯"_s, 999, 999);

        const reports::ReportContext context = contextOn(sales.connection());
        // The period before is 2024/12/29–30, where no check falls, since Z1 is on the 28th.
        const reports::ComparedPeriods periods =
            reports::readComparedPeriods(context, range(u"2024/12/31"_s, u"2025/01/01"_s));
        const output::ReportModel model = reports::buildPeriodComparison(context, periods);
        // Rows 0–4 set this period against the one before and rows 5–9 against the year before,
        // each as label, current, other, change. Net 380 is A1's 300 − 20 + 10 service plus voided
        // A2's 105 − 15. The 5 customers leave out unsettled A3. Then 76 = 380 / 5, and −30 comes
        // from A3's expense line. Against B1, (380 − 500) / 500 = −24.0% and 2 checks against 1 is
        // +100.0%; an earlier zero shows "—".
        QCOMPARE(tableRows(model), (QStringList{u"營業淨額#380#0#—"_s, u"客數#5#0#—"_s, u"客單價#76#0#—"_s,
                                                u"支出#-30#0#—"_s, u"帳單數#2#0#—"_s,
                                                u"營業淨額#380#500#-24.0%"_s, u"客數#5#5#0.0%"_s,
                                                u"客單價#76#100#-24.0%"_s, u"支出#-30#0#—"_s,
                                                u"帳單數#2#1#+100.0%"_s}));
        const QStringList lines = textLines(model);
        QVERIFY(lines.contains(u"本期: 2024/12/31 - 2025/01/01"_s));
        QVERIFY(lines.contains(u"前期: 2024/12/29 - 2024/12/30"_s));
        QVERIFY(lines.contains(u"去年同期: 2024/01/02 - 2024/01/03"_s));
        QVERIFY(lines.contains(u"前期無交易資料"_s));
        QVERIFY(!lines.contains(u"本期無交易資料"_s));
        QVERIFY(!lines.contains(u"去年同期無交易資料"_s));
    }

    // The figures the monthly report H and F show in their total rows.
    void demoPeriodMatchesTheMonthlyTotals()
    {
        // Reads the demo database's May 2024 through the monthly report path and through
        // readPeriodFigures; both must give the same totals.
        cli::DemoOptions demo;
        demo.days = 40;
        demo.checksPerDay = 30;
        const QString path = m_dir.filePath(u"demo.db"_s);
        cli::writeDemoDatabase(path, demo);
        const std::shared_ptr<db::Connection> connection =
            db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
        // readSalesMonth reads through startup::reportContext(), built from the global app state,
        // so the connection, dialect and view rate are set there too; both paths then use 73
        // percent.
        app().conn.shared = connection;
        startup::setDialect();
        app().report.viewRatePercent = 73;
        reports::ReportContext context = contextOn(*connection);
        context.viewRatePercent = 73;

        const reports::DateRange month = range(u"2024/05/01"_s, u"2024/05/31"_s);
        reports::SalesMonth days;
        reports::readSalesMonth(startup::reportContext(), month, {}, days);
        // Without a complete month the monthly total could not serve as the reference.
        QVERIFY(days.complete);
        const reports::MonthDay total = reports::monthTotal(days);
        const reports::PeriodFigures figures = reports::readPeriodFigures(context, month);
        QCOMPARE(figures.net.toPlainString(), total.net.toPlainString());
        QCOMPARE(figures.customers.toPlainString(), total.customers.toPlainString());
        QCOMPARE(figures.average.toPlainString(), total.average.toPlainString());
        QCOMPARE(figures.expenses.toPlainString(), total.expenses.toPlainString());
        // One daily net per day of May.
        QCOMPARE(figures.dailyNet.size(), 31);
        QVERIFY(figures.checks > 0);
    }

    // The only check, B1 on 05/01, fills the one-day period before 2024/05/02, so the current
    // period is empty and the outcome is NoData while its previous period is not empty.
    void runOnARangeWithoutChecks()
    {
        const support::SalesFixture sales = newSales();
        check(sales, u"B1"_s, u"2024/05/01"_s, 2);
        reports::ReportOptions options;
        options.printerName = output::kPdfDevice;
        output::ReportTarget target;
        const reports::ComparisonOutcome outcome = reports::runPeriodComparison(
            contextOn(sales.connection()), range(u"2024/05/02"_s, u"2024/05/02"_s), target, options);
        QVERIFY(outcome.failures.isEmpty());
        QCOMPARE(int(outcome.status), int(reports::ReportOutcome::Status::NoData));
        // The title carries the range's ends as yyyyMMdd.
        QCOMPARE(target.title, u"期間比較20240502-20240502"_s);
        QVERIFY(textLines(target.model).contains(u"本期無交易資料"_s));
        QVERIFY(!textLines(target.model).contains(u"前期無交易資料"_s));
        // Index 4 is the checks row against the period before: 0 against 1 gives −100.0%. Index 9
        // is that row against the year before, where 0 against 0 shows "—".
        QCOMPARE(tableRows(target.model).at(4), u"帳單數#0#1#-100.0%"_s);
        QCOMPARE(tableRows(target.model).at(9), u"帳單數#0#0#—"_s);
    }

    // An end before the begin is refused with a message, and the target is not filled, so its
    // title stays empty.
    void anEndBeforeTheBeginIsRefused()
    {
        const support::SalesFixture sales = newSales();
        output::ReportTarget target;
        reports::ReportOptions options;
        options.printerName = output::kPdfDevice;
        const reports::ComparisonOutcome outcome = reports::runPeriodComparison(
            contextOn(sales.connection()), range(u"2024/05/02"_s, u"2024/05/01"_s), target, options);
        QCOMPARE(int(outcome.status), int(reports::ReportOutcome::Status::Refused));
        QCOMPARE(outcome.message, u"結束日期比開始日期小, 請檢查"_s);
        QVERIFY(target.title.isEmpty());
    }
};

QTEST_MAIN(TestPeriodComparison)
#include "tst_periodcomparison.moc"
