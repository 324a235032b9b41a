// Report H over a year of days, against the time its statements take alone.
//
//   bench_monthly [--runs N]   (best and median of N runs, default 5)
//
// The data, a year of 1,000 checks a day from the demo generator, is written
// once to bench/results/monthly-365x1000.db and reused. With
// ZELMORA_BENCH_PG set to a connection string ("Provider=PostgreSQL;…") the
// same data is loaded into that database (once; it is reloaded when its
// counts differ) and measured there too.

#include "db/ADODB.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/DemoDb.h"
#include "output/ReportTarget.h"
#include "reports/MonthlyReport.h"
#include "reports/ReportCommon.h"
#include "startup/AppState.h"
#include "startup/Error.h"
#include "startup/UiServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

constexpr int kDays = 365;
constexpr int kChecksPerDay = 1000;
const QDate kLastDay(2024, 5, 31);
const QDate kFirstDay = kLastDay.addDays(-(kDays - 1));

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString cachePath()
{
    return QDir(QStringLiteral(ZELMORA_SOURCE_DIR) + u"/bench/results"_s)
        .filePath(u"monthly-%1x%2.db"_s.arg(kDays).arg(kChecksPerDay));
}

void ensureCache(const QString &path)
{
    if (QFileInfo(path).isFile() && db::isDemoDatabase(path)) {
        say(u"data: %1 (cached)"_s.arg(path));
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    say(u"data: generating %1 days of %2 checks into %3 ..."_s.arg(kDays).arg(kChecksPerDay).arg(path));
    db::DemoOptions options;
    options.seed = 1;
    options.days = kDays;
    options.checksPerDay = kChecksPerDay;
    options.lastDay = kLastDay;
    QElapsedTimer timer;
    timer.start();
    const db::DemoSummary summary = db::writeDemoDatabase(path, options);
    say(u"data: %1 checks, %2 items in %3 s"_s.arg(summary.checks)
            .arg(summary.items)
            .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
}

qint64 countRows(db::Connection &connection, const QString &table)
{
    db::Result result = connection.execute(u"SELECT count(*) AS n FROM "_s + table);
    return result.eof() ? 0 : result.field(u"n"_s).number().units() / Decimal::kUnit;
}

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
        loaded = countRows(server, u"OCHECK"_s) == countRows(*lite, u"OCHECK"_s) &&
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
        const int batch = std::max(1, 10000 / int(names.size()));
        const QString rowMarks = u"("_s + QStringList(names.size(), u"?"_s).join(u", "_s) + u")"_s;
        const QString head = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES "_s;

        target.transaction();
        QVariantList values;
        int rows = 0;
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
            if (++rows == batch)
                flush();
        }
        flush();
        target.commit();
    }
    for (const QString &table : tables) {
        QSqlQuery analyze(target);
        analyze.exec(u"ANALYZE "_s + table);
    }
    say(u"server: loaded in %1 s"_s.arg(timer.elapsed() / 1000.0, 0, 'f', 1));
}

struct Totals
{
    QString net;
    QString customers;
};

double reportMs(Totals *totals)
{
    output::ReportTarget target;
    reports::WorkGrid grid;
    reports::MonthlyRun run;
    QElapsedTimer timer;
    timer.start();
    const bool shown =
        reports::cmdPrintH_Click(db::DBDateDisp(kFirstDay), db::DBDateDisp(kLastDay), grid, target, &run);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!shown || !run.failures.isEmpty() || grid.rowCount() != kDays + 2)
        throw Error(u"report H failed: "_s + run.failures.join(u", "_s));
    const QStringList &total = grid.row(grid.rowCount() - 1).cells;
    *totals = {total.at(1), total.at(2)};
    return ms;
}

// The report's statements, day by day, read as the report reads them.
double statementsMs()
{
    QElapsedTimer timer;
    timer.start();
    for (QDate day = kFirstDay; day <= kLastDay; day = day.addDays(1)) {
        const QString date = db::QuotDate(day);
        db::Result sums = db::shared().execute(reports::sqlMonthCheckSums(date));
        if (!sums.eof()) {
            sums.field(u"CheckCustTotal"_s).number();
            sums.field(u"ServiceAmt"_s).number();
            sums.field(u"DiscountAmt"_s).number();
        }
        sums.close();
        reports::readSum(reports::sqlDepartmentTotal(date), u"SumAmt"_s);
        reports::readSum(reports::sqlMarkdownTotal(date), u"SumAmt"_s);
        reports::readSum(reports::sqlExpenses(date), u"SumAmt"_s);
    }
    return timer.nsecsElapsed() / 1e6;
}

struct Spread
{
    double best;
    double median;
};

Spread spread(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.first(), values.at(values.size() / 2)};
}

void measure(const QString &name, int runs)
{
    // One unmeasured pass brings the data into the caches.
    Totals totals;
    reportMs(&totals);
    statementsMs();

    // Interleaved, so that a busy spell of the machine touches both alike.
    QList<double> report;
    QList<double> statements;
    for (int i = 0; i < runs; ++i) {
        report.append(reportMs(&totals));
        statements.append(statementsMs());
    }
    const Spread r = spread(report);
    const Spread s = spread(statements);
    say(u"%1: report H over %2 days: best %3 ms, median %4 ms (%5 ms a day)"_s.arg(name)
            .arg(kDays)
            .arg(r.best, 0, 'f', 1)
            .arg(r.median, 0, 'f', 1)
            .arg(r.best / kDays, 0, 'f', 2));
    say(u"%1: its %2 statements alone:  best %3 ms, median %4 ms"_s.arg(name)
            .arg(kDays * 4)
            .arg(s.best, 0, 'f', 1)
            .arg(s.median, 0, 'f', 1));
    say(u"%1: ratio report / statements: %2 (best), %3 (median); %4 runs; total net sales %5, customers %6"_s
            .arg(name)
            .arg(r.best / s.best, 0, 'f', 3)
            .arg(r.median / s.median, 0, 'f', 3)
            .arg(runs)
            .arg(totals.net, totals.customers));
}

void setUpReportSettings()
{
    app() = AppState{};
    app().start.gAmtFmt = u"#,##0"_s;
    app().start.gCalendar = u"YYYY/MM/DD"_s;
    app().start.gDateSep = u"/"_s;
    app().suite.storeName = u"Bench"_s;
    app().suite.opDate = kLastDay.addDays(1).toString(u"yyyy/MM/dd"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int runs = 5;
    const QStringList arguments = QGuiApplication::arguments();
    if (const qsizetype i = arguments.indexOf(u"--runs"_s); i >= 0 && i + 1 < arguments.size())
        runs = std::max(1, arguments.at(i + 1).toInt());

    RecordingUi recorder;
    setUi(&recorder);
    try {
        const QString path = cachePath();
        ensureCache(path);

        setUpReportSettings();
        if (!db::ConnectADO(u"Provider=SQLite;Data Source="_s + path, app().conn.shared))
            throw Error(u"cannot open "_s + path);
        db::basADODB_SetDBType();
        measure(u"SQLite"_s, runs);

        const QString pg = qEnvironmentVariable("ZELMORA_BENCH_PG");
        if (pg.isEmpty()) {
            say(u"PostgreSQL: skipped (set ZELMORA_BENCH_PG to a connection string)"_s);
        } else {
            setUpReportSettings();
            if (!db::ConnectADO(pg, app().conn.shared))
                throw Error(u"cannot open "_s + db::maskPassword(pg));
            db::basADODB_SetDBType();
            loadIntoServer(path, *app().conn.shared);
            measure(u"PostgreSQL"_s, runs);
        }
    } catch (const Error &error) {
        std::fprintf(stderr, "bench_monthly: %s\n", error.text().toUtf8().constData());
        setUi(nullptr);
        return 1;
    }
    setUi(nullptr);
    return 0;
}
