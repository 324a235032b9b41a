/*
 * Tests the hourly sales report end to end. Small SQLite sales databases are filled with checks,
 * read into hour figures by readHourlySales, laid out by buildHourlyReport, and compared row by
 * row through the shown text of the model's tables. Each test gets its own database file in one
 * temporary folder, and a GlobalsGuard wired to the recording UI for the test's length. Free
 * helpers that read the billing hour and the configured first hour of the business day are checked
 * on their own, and runHourlyReport is checked for its outcome states, its failure step and the
 * title it leaves on the target. A last test checks the hourly counts against the daily report on
 * generated demo data.
 */
#include "DemoData.h"

#include "db/Connection.h"
#include "output/Devices.h"
#include "output/ReportExport.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/HourlyReport.h"
#include "reports/ReportContext.h"
#include "base/UiServices.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Checks written "business date|bill time|customers|amount", and "|X" for a voided one.
void addChecks(const support::SalesFixture &sales, const QStringList &checks)
{
    // Numbers the checks C001, C002 and so on, zero-padded to three digits, so every row of a data
    // set gets its own check number.
    int n = 0;
    for (const QString &encoded : checks) {
        const QStringList f = encoded.split(u'|');
        // The business date gets a midnight time appended to match the stored form. A missing
        // fifth field stores an empty void mark, so only an explicit "X" voids a check.
        sales.check(u"C%1"_s.arg(++n, 3, 10, QChar(u'0')),
                    {{u"OPDate"_s, f.at(0) + u" 00:00:00"_s},
                     {u"BillTime"_s, f.at(1)},
                     {u"CustTotal"_s, f.at(2).toInt()},
                     {u"CheckAmt"_s, f.at(3)},
                     {u"DelMark"_s, f.size() > 4 ? f.at(4) : u""_s}});
    }
}

// Builds the context the hourly functions read: the fixture's connection, a store name, and a
// clock fixed at 9:30 on 1 June 2024 so no result depends on the real time. The day start hour and
// view rate keep the context's defaults unless a test sets them.
reports::ReportContext contextOn(db::Connection &connection)
{
    reports::ReportContext context;
    context.connection = &connection;
    context.storeName = u"測試店"_s;
    context.clock = [] { return QDateTime(QDate(2024, 6, 1), QTime(9, 30)); };
    return context;
}

// The rows of the hours table, their cells as shown joined by "#".
QStringList shownRows(const output::ReportModel &model)
{
    QStringList rows;
    for (const output::Element &element : model.elements) {
        // Elements of other kinds are skipped, and every table in the model adds its rows in
        // order.
        const auto *table = std::get_if<output::Table>(&element);
        if (!table)
            continue;
        for (const QList<output::Cell> &row : table->rows) {
            QStringList cells;
            for (const output::Cell &cell : row)
                cells.append(cell.shown);
            rows.append(cells.join(u'#'));
        }
    }
    return rows;
}

} // namespace

// Each private slot is a QTest case, and each _data slot feeds rows to the slot of the same name.
class TestHourlyReport : public QObject
{
    Q_OBJECT

private:
    // Holds every database file the tests write; QTemporaryDir removes the folder when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    // Emplaced in init and reset in cleanup, so globals that point at m_ui last for one test only.
    std::optional<support::GlobalsGuard> m_globals;
    // Counts the databases made, so every test and every data row writes a fresh sales file
    // instead of reusing an earlier one.
    int m_run = 0;

    support::SalesFixture newSales() { return support::SalesFixture::createFile(m_dir.filePath(u"sales%1.db"_s.arg(++m_run))); }

private Q_SLOTS:
    void init() { m_globals.emplace(&m_ui); }
    void cleanup() { m_globals.reset(); }

    // Hours 0 to 23 are read from a stored date and time, a bare time or an ISO time with T.
    // Anything else, 24:00 included, gives -1.
    void billHour_data()
    {
        QTest::addColumn<QString>("billTime");
        QTest::addColumn<int>("hour");
        QTest::newRow("stored date and time") << u"2024/05/31 13:05:00"_s << 13;
        QTest::newRow("time alone") << u"9:41"_s << 9;
        QTest::newRow("ISO with T") << u"2024-06-01T00:15:00"_s << 0;
        QTest::newRow("last hour") << u"2024/05/31 23:59:59"_s << 23;
        QTest::newRow("hour 24 is no hour") << u"24:00"_s << -1;
        QTest::newRow("no time") << u"2024/05/31"_s << -1;
        QTest::newRow("not a time") << u"X"_s << -1;
    }
    void billHour()
    {
        QFETCH(QString, billTime);
        QFETCH(int, hour);
        QCOMPARE(reports::billHour(billTime), hour);
    }

    // An unset, negative, too large or non-numeric setting falls back to hour 6. Blanks around the
    // number are accepted, and 0 is a valid start.
    void dayStartHourSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("hour");
        QTest::newRow("not set") << QString() << 6;
        QTest::newRow("midnight") << u"0"_s << 0;
        QTest::newRow("blanks around") << u" 10 "_s << 10;
        QTest::newRow("past the day") << u"24"_s << 6;
        QTest::newRow("negative") << u"-1"_s << 6;
        QTest::newRow("not a number") << u"six"_s << 6;
    }
    void dayStartHourSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, hour);
        QCOMPARE(reports::readDayStartHour(stored), hour);
    }

    // A shown row is "hours#checks#customers#amount#average#share" and the last row is the total.
    // The average is amount per customer and is blank when an hour has no customers; an empty hour
    // shows a share of "00%".
    void hourRows_data()
    {
        QTest::addColumn<int>("firstHour");
        QTest::addColumn<int>("viewRate");
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QStringList>("rows");

        // With the day starting at 6, the 01:30 check of the next calendar date belongs to this
        // business day and comes after 23:00, with the empty midnight hour between them. 22:00
        // shows 600 / 4 = 150 and 600 of 1,000 = 60%, and the total shows 1,000 / 7 as 142.
        QTest::newRow("a night past midnight comes after the evening")
            << 6 << 100
            << QStringList{u"2024/05/31|2024/06/01 01:30:00|2|300"_s, u"2024/05/31|2024/05/31 22:10:00|4|600"_s,
                           u"2024/05/31|2024/05/31 23:40:00|1|100"_s}
            << QStringList{u"22:00-22:59#1#4#600#150#60%"_s, u"23:00-23:59#1#1#100#100#10%"_s,
                           u"00:00-00:59#0#0#0##00%"_s, u"01:00-01:59#1#2#300#150#30%"_s,
                           u"合計#3#7#1,000#142#100%"_s};
        // The 05:30 check sits at the end of the business day, so the rows run from 06:00 all the
        // way round to 05:00 and list every hour in between.
        QTest::newRow("hours before the first hour belong to the night before")
            << 6 << 100
            << QStringList{u"2024/05/31|2024/05/31 05:30:00|1|50"_s, u"2024/05/31|2024/05/31 06:10:00|1|50"_s}
            << QStringList{u"06:00-06:59#1#1#50#50#50%"_s, u"07:00-07:59#0#0#0##00%"_s,
                           u"08:00-08:59#0#0#0##00%"_s, u"09:00-09:59#0#0#0##00%"_s,
                           u"10:00-10:59#0#0#0##00%"_s, u"11:00-11:59#0#0#0##00%"_s,
                           u"12:00-12:59#0#0#0##00%"_s, u"13:00-13:59#0#0#0##00%"_s,
                           u"14:00-14:59#0#0#0##00%"_s, u"15:00-15:59#0#0#0##00%"_s,
                           u"16:00-16:59#0#0#0##00%"_s, u"17:00-17:59#0#0#0##00%"_s,
                           u"18:00-18:59#0#0#0##00%"_s, u"19:00-19:59#0#0#0##00%"_s,
                           u"20:00-20:59#0#0#0##00%"_s, u"21:00-21:59#0#0#0##00%"_s,
                           u"22:00-22:59#0#0#0##00%"_s, u"23:00-23:59#0#0#0##00%"_s,
                           u"00:00-00:59#0#0#0##00%"_s, u"01:00-01:59#0#0#0##00%"_s,
                           u"02:00-02:59#0#0#0##00%"_s, u"03:00-03:59#0#0#0##00%"_s,
                           u"04:00-04:59#0#0#0##00%"_s, u"05:00-05:59#1#1#50#50#50%"_s,
                           u"合計#2#2#100#50#100%"_s};
        // Rows run from the first hour with a check to the last one. The 13:00 check has no
        // customers, so its average is blank, and the total's average is 500 / 2 = 250.
        QTest::newRow("an empty hour inside the span shows zeros, outside it is left out")
            << 6 << 100
            << QStringList{u"2024/05/31|2024/05/31 11:05:00|2|400"_s, u"2024/05/31|2024/05/31 13:20:00|0|100"_s}
            << QStringList{u"11:00-11:59#1#2#400#200#80%"_s, u"12:00-12:59#0#0#0##00%"_s,
                           u"13:00-13:59#1#0#100##20%"_s, u"合計#2#2#500#250#100%"_s};
        // At a 50% rate, 101 shows as 50, and 12:00's 101 plus 0.5 also shows as 50. The total
        // still shows 101, not 50 + 50, because it is scaled from the summed amount rather than
        // added up from the shown rows.
        QTest::newRow("a view rate rounds each row and the total once")
            << 6 << 50
            << QStringList{u"2024/05/31|2024/05/31 11:00:00|1|101"_s, u"2024/05/31|2024/05/31 12:00:00|1|101"_s,
                           u"2024/05/31|2024/05/31 12:30:00|1|0.5"_s}
            << QStringList{u"11:00-11:59#1#1#50#50#49%"_s, u"12:00-12:59#2#2#50#25#49%"_s,
                           u"合計#3#3#101#33#100%"_s};
        // Only the first check counts: the second has no bill time, the third is voided, and the
        // last two have other business dates.
        QTest::newRow("unsettled, voided and other days' checks are left out")
            << 6 << 100
            << QStringList{u"2024/05/31|2024/05/31 12:00:00|2|200"_s, u"2024/05/31||3|300"_s,
                           u"2024/05/31|2024/05/31 12:30:00|1|100|X"_s, u"2024/06/01|2024/06/01 12:00:00|1|100"_s,
                           u"2024/05/30|2024/05/30 12:00:00|1|100"_s}
            << QStringList{u"12:00-12:59#1#2#200#100#100%"_s, u"合計#1#2#200#100#100%"_s};
        // With hour 0 as the day start, 00:10 gives the first row, and the span starts at
        // midnight.
        QTest::newRow("a business day from midnight")
            << 0 << 100
            << QStringList{u"2024/05/31|2024/05/31 01:30:00|1|100"_s, u"2024/05/31|2024/05/31 00:10:00|1|100"_s}
            << QStringList{u"00:00-00:59#1#1#100#100#50%"_s, u"01:00-01:59#1#1#100#100#50%"_s,
                           u"合計#2#2#200#100#100%"_s};
    }
    void hourRows()
    {
        QFETCH(int, firstHour);
        QFETCH(int, viewRate);
        QFETCH(QStringList, checks);
        QFETCH(QStringList, rows);
        const support::SalesFixture sales = newSales();
        addChecks(sales, checks);
        reports::ReportContext context = contextOn(sales.connection());
        context.dayStartHour = firstHour;
        context.viewRatePercent = viewRate;
        // A range whose begin and end are the same date covers a single business day.
        const reports::DateRange day{QDate(2024, 5, 31), QDate(2024, 5, 31)};
        const reports::HourlySales figures = reports::readHourlySales(context, day);
        QCOMPARE(shownRows(reports::buildHourlyReport(context, day, figures)), rows);
    }

    void aRangeAddsTheSameHourOfEachDay()
    {
        const support::SalesFixture sales = newSales();
        // The two 12:00 checks of 31 December and 1 January fall in one row. The check billed at
        // 02:00 on 2 January counts for its 1 January business date, and the check dated 2 January
        // lies outside the range.
        addChecks(sales, {u"2023/12/31|2023/12/31 12:00:00|1|100"_s, u"2024/01/01|2024/01/01 12:10:00|2|200"_s,
                          u"2024/01/01|2024/01/02 02:00:00|1|50"_s, u"2024/01/02|2024/01/02 12:00:00|9|900"_s});
        const reports::ReportContext context = contextOn(sales.connection());
        const reports::DateRange range{QDate(2023, 12, 31), QDate(2024, 1, 1)};
        const output::ReportModel model =
            reports::buildHourlyReport(context, range, reports::readHourlySales(context, range));
        // 300 of the range's 350 shows as 85%. The total's 350 / 4 customers shows as 87.
        QCOMPARE(shownRows(model).first(), u"12:00-12:59#2#3#300#100#85%"_s);
        QCOMPARE(shownRows(model).last(), u"合計#3#4#350#87#100%"_s);
        // The title carries both dates of the range, and the JSON export writes them with slashes.
        QCOMPARE(model.title, u"時段銷售表20231231-20240101"_s);
        const QByteArray json = output::toJson(model);
        QVERIFY(json.contains(R"("from": "2023/12/31")"));
        QVERIFY(json.contains(R"("to": "2024/01/01")"));
    }

    void aBillTimeWithoutAnHourIsNamedNotLost()
    {
        const support::SalesFixture sales = newSales();
        // The second check's bill time holds no readable hour.
        addChecks(sales, {u"2024/05/31|2024/05/31 12:00:00|1|100"_s, u"2024/05/31|午後|1|100"_s});
        const reports::ReportContext context = contextOn(sales.connection());
        const reports::DateRange day{QDate(2024, 5, 31), QDate(2024, 5, 31)};
        const reports::HourlySales figures = reports::readHourlySales(context, day);
        // The unreadable check is counted on its own rather than dropped or put into an hour.
        QCOMPARE(figures.unreadable, 1);
        const QStringList csv = QString::fromUtf8(output::exportGrid(reports::buildHourlyReport(context, day, figures))
                                                      .toCsv())
                                    .split(u"\r\n"_s);
        // The CSV export gives the count of such checks a line of its own, padded with empty cells
        // to the table's width.
        QVERIFY(csv.contains(u"未列入(帳單時間無法辨識): 1筆,,,,,"_s));
    }

    // The status is compared as an int. The title is whatever the target holds after the run, and
    // it stays empty unless the run is done.
    void runOutcomes_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("one date") << QDate(2024, 5, 31) << QDate(2024, 5, 31)
                                  << int(reports::ReportOutcome::Status::Done) << u"時段銷售表20240531"_s;
        // 1 June holds only a check without a bill time, which the hourly report does not count,
        // so the run finds no data.
        QTest::newRow("a date with only unsettled checks") << QDate(2024, 6, 1) << QDate(2024, 6, 1)
                                                          << int(reports::ReportOutcome::Status::NoData) << QString();
        // A range that ends before it begins is refused, and the target gets no title.
        QTest::newRow("an end before the begin") << QDate(2024, 5, 31) << QDate(2024, 5, 30)
                                                 << int(reports::ReportOutcome::Status::Refused) << QString();
    }
    void runOutcomes()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(int, status);
        QFETCH(QString, title);
        const support::SalesFixture sales = newSales();
        addChecks(sales, {u"2024/05/31|2024/05/31 12:00:00|1|100"_s, u"2024/06/01||1|100"_s});
        reports::ReportOptions options;
        // Printing goes to the PDF device, so no real printer is needed.
        options.printerName = output::kPdfDevice;
        output::ReportTarget target;
        const reports::HourlyOutcome outcome =
            reports::runHourlyReport(contextOn(sales.connection()), {begin, end}, target, options);
        // Refused and NoData runs must leave no failures either. On a failure, the message names
        // the failed step and its error text.
        QVERIFY2(outcome.failures.isEmpty(),
                 qPrintable(outcome.failures.isEmpty() ? QString()
                                                       : describe(outcome.failures.first().step) + u": "_s +
                                                             outcome.failures.first().error.text));
        QCOMPARE(int(outcome.status), status);
        QCOMPARE(target.title, title);
    }

    void aFailedQueryIsNamed()
    {
        const support::SalesFixture sales = newSales();
        // Without the check table the hours query fails.
        sales.exec(u"DROP TABLE OCHECK"_s);
        reports::ReportOptions options;
        options.printerName = output::kPdfDevice;
        output::ReportTarget target;
        const reports::HourlyOutcome outcome = reports::runHourlyReport(
            contextOn(sales.connection()), {QDate(2024, 5, 31), QDate(2024, 5, 31)}, target, options);
        QCOMPARE(int(outcome.status), int(reports::ReportOutcome::Status::Failed));
        // The failure is reported under exactly one step, the hours sales query, and the target
        // gets no title.
        QCOMPARE(outcome.failedSteps(), QList<FailedStep>{FailedStep::HoursSales});
        QVERIFY(target.title.isEmpty());
    }

    // The daily report counts unsettled checks too: the two differ by exactly those.
    void demoDaysAddUpToTheirSettledChecks()
    {
        cli::DemoOptions demo;
        demo.days = 14;
        demo.checksPerDay = 40;
        const QString path = m_dir.filePath(u"demo.db"_s);
        const cli::DemoSummary summary = cli::writeDemoDatabase(path, demo);
        const std::shared_ptr<db::Connection> connection =
            db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
        const reports::ReportContext context = contextOn(*connection);
        // Adds up the unsettled checks over all days; the last check needs this to show the
        // comparison really covered such checks.
        qint64 unsettledSeen = 0;
        for (QDate day = summary.firstDay; day <= summary.lastDay; day = day.addDays(1)) {
            const reports::HourlySales hourly = reports::readHourlySales(context, {day, day});
            qint64 inRows = 0;
            // openSpan gives the hours from the first with sales to the last, so this adds up
            // every check the hourly report counted for the day.
            for (const reports::HourSales &h : hourly.openSpan())
                inRows += h.checks;
            QList<Failure> failures;
            const reports::DailyReportFigures daily = reports::readDailyReport(context, day, failures);
            QVERIFY(failures.isEmpty());
            // Counts the day's checks that have an empty bill time and are not voided. readSum
            // returns a Decimal, whose units divided by kUnit give the whole count.
            const qint64 unsettled =
                context.readSum(u"SELECT count(*) AS n FROM OCHECK WHERE OPDate = "_s + context.sqlDate(day)
                                    + u" AND BillTime = '' AND DelMark <> 'X'"_s,
                                u"n"_s)
                    .units()
                / Decimal::kUnit;
            QCOMPARE(hourly.unreadable, 0);
            // The daily count must equal the hourly rows plus the unsettled checks, and no demo
            // bill time may be unreadable.
            QCOMPARE(inRows + unsettled, daily.checks);
            unsettledSeen += unsettled;
        }
        QVERIFY2(unsettledSeen > 0, "the demo data holds unsettled checks");
    }
};

// QTEST_MAIN supplies main for this class, and the moc include provides the meta-object code its
// Q_OBJECT needs.
QTEST_MAIN(TestHourlyReport)
#include "tst_hourlyreport.moc"
