// Report H over a year of days, against the time its statements take alone,
// on SQLite and on PostgreSQL, there directly and through a slow link.
//
//   bench_monthly [--runs N]   (best and median of N runs, default 5)
//
// The data, a year of 1,000 checks a day from the demo generator, is written
// once to bench/results/monthly-365x1000-SCHEMA.db and reused while the
// embedded schema stays the same. With
// ZELMORA_BENCH_PG set to a connection string over TCP
// ("Provider=PostgreSQL;Server=127.0.0.1;Port=…;…") the same data is loaded
// into that database (once; it is reloaded when its counts differ) and the
// report is measured there directly and through delay_proxy, a loopback link
// that holds each direction 5 ms (a 10 ms round trip). The per-day statements
// that the report ran before it read whole ranges are measured beside it.

#include "db/Dialect.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "DemoData.h"
#include "db/Schema.h"
#include "output/ReportTarget.h"
#include "reports/MonthlyReport.h"
#include "reports/ReportCommon.h"
#include "startup/ReportContextSetup.h"
#include "base/AppState.h"
#include "base/Error.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "startup/ConnectionSetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// 365 days of 1,000 checks each, ending 2024-05-31. Because the range holds 29 February 2024,
// kFirstDay is 2023-06-02.
constexpr int kDays = 365;
constexpr int kChecksPerDay = 1000;
const QDate kLastDay(2024, 5, 31);
const QDate kFirstDay = kLastDay.addDays(-(kDays - 1));

// Flushes after each line, so progress shows during long loads and measurements.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Names the embedded schema, so that data built or loaded under another
// schema (other indexes, other collations) is built or loaded again.
QString schemaTag()
{
    // The first eight hex digits of the SHA-1 of all schema statements joined by newlines. Any
    // change to their text changes both the cache file name and the mark written into the server.
    return QString::fromLatin1(
        QCryptographicHash::hash(db::schemaStatements().join(u'\n').toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8));
}

// For example monthly-365x1000-<tag>.db under bench/results of the source tree, whose path is
// fixed at build time through ZELMORA_SOURCE_DIR.
QString cachePath()
{
    return QDir(QStringLiteral(ZELMORA_SOURCE_DIR) + u"/bench/results"_s)
        .filePath(u"monthly-%1x%2-%3.db"_s.arg(kDays).arg(kChecksPerDay).arg(schemaTag()));
}

// A file is reused only if it exists and isDemoDatabase accepts it; otherwise it is written with
// seed 1, so every generation gives the same data.
void ensureCache(const QString &path)
{
    if (QFileInfo(path).isFile() && cli::isDemoDatabase(path)) {
        say(u"data: %1 (cached)"_s.arg(path));
        return;
    }
    // Creates bench/results if it is missing, before the demo file is written into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    say(u"data: generating %1 days of %2 checks into %3 ..."_s.arg(kDays).arg(kChecksPerDay).arg(path));
    cli::DemoOptions options;
    options.seed = 1;
    options.days = kDays;
    options.checksPerDay = kChecksPerDay;
    options.lastDay = kLastDay;
    QElapsedTimer timer;
    timer.start();
    const cli::DemoSummary summary = cli::writeDemoDatabase(path, options);
    say(u"data: %1 checks, %2 items in %3 s"_s.arg(summary.checks)
            .arg(summary.items)
            .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
}

// The count arrives as a Decimal whose units are scaled by Decimal::kUnit, so dividing by it gives
// the plain row count. An empty result gives 0.
qint64 countRows(db::Connection &connection, const QString &table)
{
    db::Result result = connection.execute(u"SELECT count(*) AS n FROM "_s + table);
    return result.eof() ? 0 : result.field(u"n"_s).number().units() / Decimal::kUnit;
}

// Takes the table name from each statement that, after trimming, starts with CREATE TABLE in any
// case: "create table OCHECK (" gives OCHECK. Index and other statements are skipped.
QStringList schemaTables()
{
    static const QRegularExpression create(u"^CREATE TABLE (\\w+)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const QString &statement : db::schemaStatements())
        if (const auto match = create.match(statement.trimmed()); match.hasMatch())
            tables.append(match.captured(1));
    return tables;
}

// Copies every table of the demo file into the server, in batches of rows per INSERT.
void loadIntoServer(const QString &sqlitePath, db::Connection &server)
{
    const auto lite = db::Connection::open(u"Provider=SQLite;Data Source="_s + sqlitePath);
    bool loaded = true;
    try {
        // The server counts as loaded only if it carries the current schema tag and its OCHECK and
        // ORDERI row counts equal the file's. A database error, such as a missing table on a fresh
        // server, means load again.
        db::Result tag = server.execute(u"SELECT ParamValue FROM xxPARAM WHERE ParamID = 'BenchSchema'"_s);
        loaded = !tag.eof() && tag.field(0).text() == schemaTag() &&
                 countRows(server, u"OCHECK"_s) == countRows(*lite, u"OCHECK"_s) &&
                 countRows(server, u"ORDERI"_s) == countRows(*lite, u"ORDERI"_s);
    } catch (const db::DbError &) {
        loaded = false;
    }
    if (loaded) {
        say(u"server: data already loaded"_s);
        return;
    }

    say(u"server: loading the data ..."_s);
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase target = server.database();
    const QStringList tables = schemaTables();
    // Drops every schema table, ignoring failures, then recreates them all from the current
    // schema.
    for (const QString &table : tables) {
        QSqlQuery drop(target);
        drop.exec(u"DROP TABLE IF EXISTS "_s + table);
    }
    db::createSchema(target);

    for (const QString &table : tables) {
        QSqlQuery read(lite->database());
        read.setForwardOnly(true);
        if (!read.exec(u"SELECT * FROM "_s + table))
            throw db::DbError(read.lastError().text());
        const QSqlRecord record = read.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        // Rows per INSERT, so that one statement binds about 10,000 values: 16 columns give 625
        // rows, and a table of more than 10,000 columns still gets 1 row.
        const int batch = std::max(1, 10000 / int(names.size()));
        // One group of placeholders per row: three columns give "(?, ?, ?)".
        const QString rowMarks = u"("_s + QStringList(names.size(), u"?"_s).join(u", "_s) + u")"_s;
        const QString head = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES "_s;

        // Each table is loaded in one transaction, committed after its last batch.
        target.transaction();
        QVariantList values;
        int rows = 0;
        // Builds the INSERT with as many row groups as rows were collected, so a last, shorter
        // batch works too. Values are bound in read order and then cleared; a failure throws.
        const auto flush = [&] {
            if (rows == 0)
                return;
            QSqlQuery insert(target);
            insert.prepare(head + QStringList(rows, rowMarks).join(u", "_s));
            for (const QVariant &value : std::as_const(values))
                insert.addBindValue(value);
            if (!insert.exec())
                throw db::DbError(insert.lastError().text());
            values.clear();
            rows = 0;
        };
        while (read.next()) {
            for (int i = 0; i < names.size(); ++i) {
                const QVariant value = read.value(i);
                // Text keeps SQLite's REAL amounts exact on their way into NUMERIC.
                values.append(value.isNull() ? QVariant(QMetaType::fromType<QString>())
                                             : QVariant(value.toString()));
            }
            // Sends the batch as soon as it is full; the call after the loop sends the rest.
            if (++rows == batch)
                flush();
        }
        flush();
        target.commit();
    }
    // The mark is written after every table is loaded, so an interrupted load leaves no mark and
    // is loaded again on the next run.
    QSqlQuery mark(target);
    if (!mark.exec(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('BenchSchema', '"_s + schemaTag() + u"')"_s))
        throw db::DbError(mark.lastError().text());
    // Refreshes the planner statistics for each loaded table before timing.
    for (const QString &table : tables) {
        QSqlQuery analyze(target);
        analyze.exec(u"ANALYZE "_s + table);
    }
    say(u"server: loaded in %1 s"_s.arg(timer.elapsed() / 1000.0, 0, 'f', 1));
}

// The day table of a monthly report's model.
const output::Table *dayTable(const output::ReportModel &model)
{
    // Returns the first table element named "days", or null when the model has none.
    for (const output::Element &element : model.elements) {
        if (const auto *table = std::get_if<output::Table>(&element); table && table->name == u"days"_s)
            return table;
    }
    return nullptr;
}

// Plain text of the second and third cells of the day table's first totals row; the figures must
// match between the direct run and the linked run.
struct Totals
{
    QString net;
    QString customers;
};

// Only runMonthlyReport is timed; the checks come after the clock is read. The day table must have
// one row per day: 365 for kFirstDay and 31 from 1 May. A failure throws with a description of
// each failed step.
double reportMs(const QDate &first, Totals *totals)
{
    output::ReportTarget target;
    QElapsedTimer timer;
    timer.start();
    const reports::ReportOutcome outcome = reports::runMonthlyReport(
        startup::reportContext(), reports::MonthlyKind::H, {first, kLastDay}, target);
    const double ms = timer.nsecsElapsed() / 1e6;
    const output::Table *days = dayTable(target.model);
    if (!outcome.complete() || !days || days->rows.size() != first.daysTo(kLastDay) + 1 ||
        days->totals.isEmpty()) {
        QStringList failed;
        for (FailedStep step : outcome.failedSteps())
            failed.append(describe(step));
        throw Error(u"report H failed: "_s + failed.join(u", "_s));
    }
    const QList<output::Cell> &total = days->totals.first();
    *totals = {total.at(1).value.toPlainString(), total.at(2).value.toPlainString()};
    return ms;
}

// Reads every row of a statement's result as the report reads them.
void readAll(const QString &sql, const QStringList &columns)
{
    // Each row's date is parsed and the named columns are read as numbers, so the cost of
    // conversion counts as it does in the report.
    db::Result rows = startup::sharedConnection().execute(sql);
    for (; !rows.eof(); rows.next()) {
        db::readDate(rows.field(u"OPDate"_s).text());
        for (const QString &column : columns)
            rows.field(column).number();
    }
}

// The report's three grouped statements over the year, read as the report reads them.
double groupedStatementsMs()
{
    QElapsedTimer timer;
    timer.start();
    // A single list of all 365 days is passed to each of the three statements.
    const QString days = reports::sqlDayList(kFirstDay, kLastDay);
    readAll(reports::sqlMonthCheckSums(days), {u"CheckCustTotal"_s, u"ServiceAmt"_s, u"DiscountAmt"_s});
    readAll(reports::sqlMonthItemTotals(days), {u"SumAmt"_s, u"ExpenseAmt"_s});
    readAll(reports::sqlMonthMarkdownTotals(days), {u"SumAmt"_s});
    return timer.nsecsElapsed() / 1e6;
}

// The statements the report ran before, four for each day; the daily summary
// still runs the last three for its one day.
double perDayStatementsMs()
{
    // Runs 365 days × 4 statements = 1,460 statements, one round trip each.
    QElapsedTimer timer;
    timer.start();
    for (QDate day = kFirstDay; day <= kLastDay; day = day.addDays(1)) {
        const QString date = db::sqlDate(day, db::DateStyle{});
        db::Result sums = startup::sharedConnection().execute(
            u"SELECT "_s + u"     Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(OrderAmt) as CheckOrderAmt"_s +
            u"   , Sum(Service) as ServiceAmt"_s + u"   , Sum(Discount) as DiscountAmt"_s +
            u"   , Sum(CheckAmt) as CheckAmt"_s + u" From OCHECK"_s + u" Where OPDate = "_s + date +
            u"   AND BillTime <> '' "_s);
        if (!sums.eof()) {
            sums.field(u"CheckCustTotal"_s).number();
            sums.field(u"ServiceAmt"_s).number();
            sums.field(u"DiscountAmt"_s).number();
        }
        // Closes the sums result before the readSum calls run further statements.
        sums.close();
        startup::reportContext().readSum(reports::sqlDepartmentTotal(date), u"SumAmt"_s);
        startup::reportContext().readSum(reports::sqlMarkdownTotal(date), u"SumAmt"_s);
        startup::reportContext().readSum(reports::sqlExpenses(date), u"SumAmt"_s);
    }
    return timer.nsecsElapsed() / 1e6;
}

// Values in milliseconds, as the measurements return them.
struct Spread
{
    double best;
    double median;
};

// The median is the element at size/2 of the sorted values.
Spread spread(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.first(), values.at(values.size() / 2)};
}

// Best and median of runs of each measurement, interleaved so that a busy
// spell of the machine touches them alike, after one unmeasured pass that
// brings the data into the caches.
QList<Spread> measureAll(const QList<std::function<double()>> &measurements, int runs)
{
    // Warm-up pass; its results are discarded.
    for (const auto &measurement : measurements)
        measurement();
    QList<QList<double>> times(measurements.size());
    // With two measurements A and B and 3 runs, the order is A B A B A B after the warm-up A B;
    // times[m] holds the runs of measurement m.
    for (int i = 0; i < runs; ++i)
        for (qsizetype m = 0; m < measurements.size(); ++m)
            times[m].append(measurements.at(m)());
    QList<Spread> spreads;
    for (const QList<double> &t : std::as_const(times))
        spreads.append(spread(t));
    return spreads;
}

// Converts milliseconds to seconds, with three decimals.
QString seconds(const Spread &s)
{
    return u"best %1 s, median %2 s"_s.arg(s.best / 1000, 0, 'f', 3).arg(s.median / 1000, 0, 'f', 3);
}

// 2024-05-01, the start of the one-month range.
const QDate kMonthFirstDay = QDate(kLastDay.year(), kLastDay.month(), 1);

// s[0] is the year-long report and s[1] its three statements alone; the ratio compares them, best
// to best and median to median.
void measureSqlite(int runs)
{
    Totals totals;
    const QList<Spread> s = measureAll({[&] { return reportMs(kFirstDay, &totals); }, groupedStatementsMs}, runs);
    say(u"SQLite: report H over %1 days: %2"_s.arg(kDays).arg(seconds(s[0])));
    say(u"SQLite: its 3 grouped statements alone: %1"_s.arg(seconds(s[1])));
    say(u"SQLite: ratio report / statements: %1 (best), %2 (median), goal <= 1.2; %3 runs; "
        u"total net sales %4, customers %5"_s.arg(s[0].best / s[1].best, 0, 'f', 3)
            .arg(s[0].median / s[1].median, 0, 'f', 3)
            .arg(runs)
            .arg(totals.net, totals.customers));
}

// The connection string with its port replaced by the link's.
QString throughPort(const QString &connectionString, quint16 port)
{
    static const QRegularExpression portPair(u"(^|;)\\s*Port\\s*=\\s*\\d+"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    QString result = connectionString;
    return result.replace(portPair, u"\\1Port=%1"_s.arg(port));
}

// Starts delay_proxy towards the server's port; it ends when this program
// closes its input, or by its own time limit.
std::unique_ptr<QProcess> startLink(quint16 serverPort, quint16 *linkPort)
{
    auto proxy = std::make_unique<QProcess>();
    // The link's error output goes to this program's standard error.
    proxy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proxy->start(QCoreApplication::applicationDirPath() + u"/delay_proxy"_s,
                 {u"--to"_s, QString::number(serverPort), u"--delay-ms"_s, u"5"_s, u"--limit-s"_s, u"1800"_s});
    if (!proxy->waitForStarted(5000) || !proxy->waitForReadyRead(5000))
        throw Error(u"delay_proxy did not start"_s);
    static const QRegularExpression listening(u"listening 127\\.0\\.0\\.1:(\\d+)"_s);
    const auto match = listening.match(QString::fromUtf8(proxy->readLine()));
    if (!match.hasMatch())
        throw Error(u"delay_proxy said no port"_s);
    *linkPort = quint16(match.captured(1).toUInt());
    return proxy;
}

void measureServer(const QString &direct, int runs)
{
    // The port comes from Port; the host from Server, Data Source or Host.
    const db::ConnectionString parts(direct);
    const quint16 serverPort = quint16(parts.value({u"Port"_s}).toUInt());
    const QString host = parts.value({u"Server"_s, u"Data Source"_s, u"Host"_s});
    if (serverPort == 0 || (host != u"127.0.0.1"_s && host != u"localhost"_s))
        throw Error(u"ZELMORA_BENCH_PG must reach the server over TCP at 127.0.0.1 with a Port"_s);
    quint16 linkPort = 0;
    const std::unique_ptr<QProcess> proxy = startLink(serverPort, &linkPort);
    // The same connection string with its port replaced by the link's port.
    const QString linked = throughPort(direct, linkPort);

    // Both connections stay open; each measurement makes its own the shared one.
    std::shared_ptr<db::Connection> directConnection;
    std::shared_ptr<db::Connection> linkConnection;
    if (!db::openConnection(direct, directConnection) || !db::openConnection(linked, linkConnection))
        throw Error(u"cannot open "_s + db::maskPassword(linked));
    // Wraps a measurement so that it first makes the given connection the shared one; both the
    // connection and the measurement are captured by value.
    const auto on = [](const std::shared_ptr<db::Connection> &connection, const std::function<double()> &run) {
        return [connection, run] {
            app().conn.shared = connection;
            return run();
        };
    };

    Totals directTotals;
    Totals linkTotals;
    Totals monthTotals;
    // Result order: 0 and 1 are the year directly and through the link, 2 and 3 the month directly
    // and through the link, 4 and 5 the grouped statements directly and through the link, and 6
    // the per-day statements directly.
    const QList<Spread> s = measureAll(
        {on(directConnection, [&] { return reportMs(kFirstDay, &directTotals); }),
         on(linkConnection, [&] { return reportMs(kFirstDay, &linkTotals); }),
         on(directConnection, [&] { return reportMs(kMonthFirstDay, &monthTotals); }),
         on(linkConnection, [&] { return reportMs(kMonthFirstDay, &monthTotals); }),
         on(directConnection, groupedStatementsMs), on(linkConnection, groupedStatementsMs),
         on(directConnection, perDayStatementsMs)},
        runs);
    // After measuring, the direct connection is left as the shared one.
    app().conn.shared = directConnection;
    // The year-long figures read through the link must equal the direct ones; otherwise the bench
    // fails.
    if (directTotals.net != linkTotals.net || directTotals.customers != linkTotals.customers)
        throw Error(u"the link changed the figures"_s);

    say(u"PostgreSQL: report H over one month, directly:           %1"_s.arg(seconds(s[2])));
    say(u"PostgreSQL: report H over one month, through 10 ms link: %1"_s.arg(seconds(s[3])));
    say(u"PostgreSQL: report H over %1 days, directly:           %2"_s.arg(kDays).arg(seconds(s[0])));
    say(u"PostgreSQL: report H over %1 days, through 10 ms link: %2"_s.arg(kDays).arg(seconds(s[1])));
    say(u"PostgreSQL: its 3 grouped statements alone, directly: %1; through the link: %2"_s.arg(seconds(s[4]),
                                                                                                seconds(s[5])));
    say(u"PostgreSQL: the %1 per-day statements of before, directly: %2"_s.arg(kDays * 4).arg(seconds(s[6])));
    say(u"PostgreSQL: ratio one month through link / directly: %1 (best)"_s.arg(s[3].best / s[2].best, 0, 'f', 3));
    say(u"PostgreSQL: ratio %1 days through link / directly: %2 (best), %3 (median), goal <= 1.2"_s.arg(kDays)
            .arg(s[1].best / s[0].best, 0, 'f', 3)
            .arg(s[1].median / s[0].median, 0, 'f', 3));
    say(u"PostgreSQL: ratio report H directly / per-day statements of before: %1 (best), %2 (median), goal <= 1.0; "
        u"%3 runs; total net sales %4, customers %5"_s.arg(s[0].best / s[6].best, 0, 'f', 3)
            .arg(s[0].median / s[6].median, 0, 'f', 3)
            .arg(runs)
            .arg(directTotals.net, directTotals.customers));
    // Closing its input ends the link; waits up to 5 s for it to exit.
    proxy->closeWriteChannel();
    proxy->waitForFinished(5000);
}

// Called before each database is opened, so the SQLite run and the server run start from the same
// settings. The business date is 2024/06/01, the day after kLastDay.
void setUpReportSettings()
{
    support::GlobalsGuard::reset();
    app().start.amountFormat = u"#,##0"_s;
    app().start.calendar = u"YYYY/MM/DD"_s;
    app().start.dateSeparator = u"/"_s;
    app().suite.storeName = u"Bench"_s;
    app().suite.opDate = kLastDay.addDays(1).toString(u"yyyy/MM/dd"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a platform set, Qt uses offscreen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int runs = 5;
    const QStringList arguments = QGuiApplication::arguments();
    // --runs may appear anywhere. A missing value keeps 5; a value below 1, or a non-number read
    // as 0, becomes 1.
    if (const qsizetype i = arguments.indexOf(u"--runs"_s); i >= 0 && i + 1 < arguments.size())
        runs = std::max(1, arguments.at(i + 1).toInt());

    // Installed as the UI services for the whole run and removed on both exits.
    RecordingUi recorder;
    setUi(&recorder);
    try {
        const QString path = cachePath();
        ensureCache(path);

        setUpReportSettings();
        if (!db::openConnection(u"Provider=SQLite;Data Source="_s + path, app().conn.shared))
            throw Error(u"cannot open "_s + path);
        // The dialect is set after each connection is opened into the shared slot.
        startup::setDialect();
        measureSqlite(runs);

        const QString pg = qEnvironmentVariable("ZELMORA_BENCH_PG");
        if (pg.isEmpty()) {
            say(u"PostgreSQL: skipped (set ZELMORA_BENCH_PG to a connection string)"_s);
        } else {
            setUpReportSettings();
            if (!db::openConnection(pg, app().conn.shared))
                throw Error(u"cannot open "_s + db::maskPassword(pg));
            startup::setDialect();
            // Loads through the server connection just opened; measureServer then opens its own
            // two connections.
            loadIntoServer(path, *app().conn.shared);
            measureServer(pg, runs);
        }
    } catch (const Error &error) {
        std::fprintf(stderr, "bench_monthly: %s\n", error.text().toUtf8().constData());
        setUi(nullptr);
        return 1;
    }
    setUi(nullptr);
    return 0;
}
