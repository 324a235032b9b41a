// A chain's central database at scale: report H of the chain for a month and
// for a year, and one store's daily report, each with its time and the number
// of statements the server ran for it; and the plan of a one-store statement.
//
//   bench_chain [--stores N] [--days N] [--checks N] [--runs N]
//               (default 50 stores, 365 days, 300 checks a day, 3 runs)
//
// The central database is the one ZELMORA_BENCH_PG names, else ZELMORA_TEST_PG
// (scripts/pg-test-cluster.sh); without either the bench says so and stops.
// The data is generated on the server (generate_series) straight into the
// central tables, two items a check; it is kept and reused while the store
// count and the row counts match. Statements are counted by the server: each
// runs in a transaction of its own, so the committed transactions of the
// database, less those of the counting itself, are the report's statements.

#include "base/AppState.h"
#include "base/Error.h"
#include "chain/CentralSchema.h"
#include "chain/ChainReport.h"
#include "db/Connection.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"
#include "support/GlobalsGuard.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// The last day of all generated data; every range below ends here, and the per-store parameter
// OPDATE is the day after it.
const QDate kLastDay(2024, 5, 31);

// Sizes of the generated data and the number of timed runs; main overwrites these defaults from
// the command line, each value at least 1.
struct Scale
{
    int stores = 50;
    int days = 365;
    int checks = 300;
    int runs = 3;
    // The first day of an inclusive range of `days` days ending on kLastDay: 365 gives 2023-06-02,
    // because the range holds 29 February 2024, and 1 gives kLastDay itself.
    QDate firstDay() const { return kLastDay.addDays(-(days - 1)); }
};

// Flushes after each line, so progress shows while a long generation or report runs.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Pads to at least three digits: 7 gives S007, and 1234 gives S1234 because the width is only a
// minimum.
QString storeId(int n)
{
    return u"S%1"_s.arg(n, 3, 10, QChar(u'0'));
}

// Returns the first column of the first row as an integer; an empty result gives 0, and so does
// text that does not parse as a number.
qint64 scalar(db::Connection &central, const QString &sql)
{
    db::Result result = central.execute(sql);
    return result.eof() ? 0 : result.field(0).raw().toLongLong();
}

// Only the store count and the check count are compared: the defaults need 50 stores and 50 × 365
// × 300 = 5,475,000 checks. Item, shift and parameter rows are not checked.
bool dataIsThere(db::Connection &central, const Scale &scale)
{
    const qint64 stores = scalar(central, u"SELECT count(*) FROM zelmora_chain.stores"_s);
    const qint64 checks = scalar(central, u"SELECT count(*) FROM zelmora_chain.ocheck"_s);
    return stores == scale.stores && checks == qint64(scale.stores) * scale.days * scale.checks;
}

void generate(db::Connection &central, const Scale &scale)
{
    say(u"data: generating %1 stores x %2 days x %3 checks ..."_s.arg(scale.stores).arg(scale.days).arg(scale.checks));
    QElapsedTimer timer;
    timer.start();
    // Removes the central schema with everything that depends on it before it is built again
    // below.
    central.executeUpdate(u"DROP SCHEMA IF EXISTS zelmora_chain CASCADE"_s);
    // Drops the per-store schemas from S001 upward and stops at the first number whose store_
    // schema does not exist, so only a run of consecutive store numbers is removed, at most 1000
    // of them.
    for (int s = 1; s <= 1000; ++s) {
        if (scalar(central, u"SELECT count(*) FROM pg_namespace WHERE nspname = 'store_%1'"_s.arg(storeId(s))) == 0)
            break;
        central.executeUpdate(u"DROP SCHEMA %1 CASCADE"_s.arg(chain::storeSchema(storeId(s))));
    }
    // Rebuilds the central tables that the drop removed, before any store is registered or any row
    // inserted.
    chain::initCentralSchema(central);
    // One row per day, aliased d, used as the FROM source of the check insert so that each store
    // gets `checks` rows for every day.
    const QString days = u"generate_series(date '%1', date '%2', interval '1 day') AS d"_s.arg(
        scale.firstDay().toString(Qt::ISODate), kLastDay.toString(Qt::ISODate));
    for (int s = 1; s <= scale.stores; ++s) {
        const QString id = storeId(s);
        chain::registerStore(central, id, {u"Store %1"_s.arg(id), u"YYYY/MM/DD"_s, u"/"_s, u"#,##0"_s, u"WS01"_s, 6},
                             kLastDay.addDays(1));
        // Amounts vary with the store, the day and the check; one in 97 checks is void.
        central.executeUpdate(
            u"INSERT INTO zelmora_chain.ocheck (store_id, CheckNo, OPDate, CheckDate, BillTime, ShiftID, POSID, UserID, "
            u"CustTotal, OrderAmt, Service, CheckAmt, CashAmt, PayAmt1, PayType, DelMark) "
            u"SELECT '%1', to_char(d, 'YYYYMMDD') || lpad(n::text, 5, '0'), to_char(d, 'YYYY/MM/DD 00:00:00'), "
            u"to_char(d, 'YYYY/MM/DD 11:00:00'), to_char(d + make_interval(hours => 10 + n % 12, mins => n % 60), "
            u"'YYYY/MM/DD HH24:MI:SS'), '1', 'WS01', 'U1', 1 + n % 4, a.amt, a.amt / 10, a.amt * 1.1, "
            u"a.amt * 1.1 - CASE WHEN n % 3 = 0 THEN a.amt ELSE 0 END, CASE WHEN n % 3 = 0 THEN a.amt ELSE 0 END, "
            u"'', CASE WHEN n % 97 = 0 THEN 'X' ELSE '' END "
            u"FROM %2, generate_series(1, %3) AS n, "
            u"LATERAL (SELECT (100 + (n * 37 + extract(doy FROM d)::int * 11 + %4) % 900)::numeric AS amt) AS a"_s
                .arg(id, days)
                .arg(scale.checks)
                .arg(s * 13));
        // Derives two item rows per check, each half of the check's OrderAmt, from the checks
        // already in the table; the store filter keeps earlier stores' checks from being copied a
        // second time.
        central.executeUpdate(
            u"INSERT INTO zelmora_chain.orderi (store_id, RefCheckNo, SeqNo, OPDate, ItemID, ItemName, RefKPType, "
            u"ItemType, Price, Qty, Amt) "
            u"SELECT store_id, CheckNo, k, OPDate, 'I' || k, CASE WHEN k = 1 THEN '主餐' ELSE '飲料' END, 'K' || k, '', "
            u"OrderAmt / 2, 1, OrderAmt / 2 FROM zelmora_chain.ocheck, generate_series(1, 2) AS k "
            u"WHERE store_id = '%1'"_s.arg(id));
        // One shift row per store, matching the ShiftID '1' written on every check.
        central.executeUpdate(u"INSERT INTO zelmora_chain.shift (store_id, ShiftID, ShiftName) VALUES ('%1', '1', '早班')"_s.arg(id));
        // Every fifth store (S005, S010, …) gets StoreViewRate 80 and the others 100; OPDATE is
        // the day after kLastDay.
        central.executeUpdate(u"INSERT INTO zelmora_chain.xxparam (store_id, ParamID, ParamValue) VALUES "
                              u"('%1', 'OPDATE', '%2'), ('%1', 'StoreID', 'Store %1'), ('%1', 'StoreViewRate', '%3')"_s
                                  .arg(id, kLastDay.addDays(1).toString(u"yyyy/MM/dd"_s))
                                  .arg(s % 5 == 0 ? 80 : 100));
        // Marks the store as synced through kLastDay once all of its rows are in.
        central.executeUpdate(u"UPDATE zelmora_chain.stores SET synced_through = '%1' WHERE store_id = '%2'"_s.arg(
            kLastDay.toString(Qt::ISODate), id));
        // Prints progress after every tenth store and after the last one, with the seconds since
        // generation began.
        if (s % 10 == 0 || s == scale.stores)
            say(u"data: %1 stores, %2 s"_s.arg(s).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    }
    // Refreshes the planner statistics for the fresh rows before anything is timed.
    central.executeUpdate(u"ANALYZE zelmora_chain.ocheck, zelmora_chain.orderi, zelmora_chain.stores"_s);
}

// The transactions the server committed in this database, flushed first.
qint64 committed(db::Connection &central)
{
    // Asks the server to flush this session's pending statistics, so that the commits of the
    // statements just run reach pg_stat_database.
    central.execute(u"SELECT pg_stat_force_next_flush()"_s);
    // Drops the statistics snapshot the session may hold, so the following read sees the counts as
    // they are now.
    central.execute(u"SELECT pg_stat_clear_snapshot()"_s);
    return scalar(central, u"SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()"_s);
}

// Times in seconds; statements are those of the last run.
struct Measure
{
    double best = 0;
    double median = 0;
    qint64 statements = 0;
};

// Each run counts the commits between two committed() calls and subtracts what one call commits by
// itself. For example, with idle 3, before 1003 and after 1048, the report ran 42 statements. The
// median is the element at size/2 of the sorted times: index 1 of 3 runs and index 2 of 4. main
// keeps runs at least 1, so the list is never empty.
Measure measure(db::Connection &central, int runs, const std::function<void()> &report)
{
    // What counting alone commits.
    const qint64 start = committed(central);
    const qint64 idle = committed(central) - start;
    QList<double> seconds;
    qint64 statements = 0;
    for (int i = 0; i < runs; ++i) {
        const qint64 before = committed(central);
        QElapsedTimer timer;
        timer.start();
        report();
        seconds.append(timer.nsecsElapsed() / 1e9);
        statements = committed(central) - before - idle;
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.first(), seconds.at(seconds.size() / 2), statements};
}

// Both times are printed with three decimals.
QString figures(const Measure &m)
{
    return u"%1 s best, %2 s median, %3 statements"_s.arg(m.best, 0, 'f', 3).arg(m.median, 0, 'f', 3).arg(m.statements);
}

// Writes to the PDF device into a local target. Any status other than Done throws, which ends the
// bench through the catch in main.
void chainReport(chain::ChainKind kind, const chain::StoreChoice &choice, const reports::DateRange &range)
{
    output::ReportTarget target;
    reports::ReportOptions options;
    options.printerName = output::kPdfDevice;
    const reports::ReportOutcome outcome =
        chain::runChainReport(startup::reportContext(), kind, choice, range, target, options);
    if (outcome.status != reports::ReportOutcome::Status::Done)
        throw Error(u"the chain report did not run: "_s + outcome.message);
}

int run(const Scale &scale)
{
    // ZELMORA_BENCH_PG is preferred; ZELMORA_TEST_PG is the fallback.
    QString connection = qEnvironmentVariable("ZELMORA_BENCH_PG");
    if (connection.isEmpty())
        connection = qEnvironmentVariable("ZELMORA_TEST_PG");
    if (connection.isEmpty()) {
        say(u"bench_chain: skipped: set ZELMORA_BENCH_PG or ZELMORA_TEST_PG (scripts/pg-test-cluster.sh start)"_s);
        // A missing server is not an error: the bench says so and exits with status 0.
        return 0;
    }
    std::shared_ptr<db::Connection> central = chain::openCentral(connection);
    // Runs before the counts in dataIsThere, which read the central tables.
    chain::initCentralSchema(*central);
    if (dataIsThere(*central, scale))
        say(u"data: %1 stores x %2 days x %3 checks (kept)"_s.arg(scale.stores).arg(scale.days).arg(scale.checks));
    else
        generate(*central, scale);
    // The reports below run through the program's shared connection; it is reset before run
    // returns.
    app().conn.shared = central;

    // The all-stores choice carries true and an empty list; the two-store choice below carries
    // false and names its stores.
    const chain::StoreChoice all{true, {}};
    // The month is 1 to 31 May 2024, 31 days; the year is firstDay through kLastDay.
    const reports::DateRange month{QDate(kLastDay.year(), kLastDay.month(), 1), kLastDay};
    const reports::DateRange year{scale.firstDay(), kLastDay};
    say(u"chain H, one month, %1 stores: %2"_s.arg(scale.stores).arg(
        figures(measure(*central, scale.runs, [&] { chainReport(chain::ChainKind::H, all, month); }))));
    say(u"chain H, %1 days, %2 stores: %3"_s.arg(scale.days).arg(scale.stores).arg(
        figures(measure(*central, scale.runs, [&] { chainReport(chain::ChainKind::H, all, year); }))));
    const chain::StoreChoice two{false, {storeId(1), storeId(2)}};
    say(u"chain H, one month, 2 stores: %1"_s.arg(
        figures(measure(*central, scale.runs, [&] { chainReport(chain::ChainKind::H, two, month); }))));

    // Selects store S001 before its daily report; the EXPLAIN below also runs after this
    // selection.
    chain::selectStore(*central, storeId(1));
    say(u"one store's daily report: %1"_s.arg(figures(measure(*central, scale.runs, [&] {
        output::ReportTarget target;
        reports::ReportOptions options;
        options.printerName = output::kPdfDevice;
        // Unlike chainReport, the outcome here is not checked.
        reports::runDailyReport(startup::reportContext(), kLastDay, target, options);
    }))));
    // The date is written as 'yyyy/MM/dd 00:00:00', the same text form that generate stores in
    // OPDate.
    db::Result plan = central->execute(u"EXPLAIN SELECT Sum(CheckAmt) FROM OCHECK WHERE OPDate = '%1 00:00:00'"_s.arg(
        kLastDay.toString(u"yyyy/MM/dd"_s)));
    say(u"plan of a one-store statement:"_s);
    for (; !plan.eof(); plan.next())
        say(u"  "_s + plan.field(0).text());
    app().conn.shared.reset();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a platform set, Qt uses offscreen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Scale scale;
    const QStringList arguments = QGuiApplication::arguments();
    // Reads the arguments in pairs, such as --stores 10 --runs 5; a trailing argument without a
    // value is ignored.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        const QString &name = arguments.at(i);
        // A value is checked before its name: a non-number reads as 0, so "--bogus 0" reports the
        // value and not the unknown option. Either error gives exit status 2.
        if (value < 1) {
            std::fprintf(stderr, "bench_chain: %s needs a whole number from 1\n", qPrintable(name));
            return 2;
        }
        if (name == u"--stores"_s)
            scale.stores = value;
        else if (name == u"--days"_s)
            scale.days = value;
        else if (name == u"--checks"_s)
            scale.checks = value;
        else if (name == u"--runs"_s)
            scale.runs = value;
        else {
            std::fprintf(stderr, "bench_chain: unknown option %s\n", qPrintable(name));
            return 2;
        }
    }
    // Clears the global application state before the shared connection and the report settings are
    // used.
    support::GlobalsGuard::reset();
    try {
        return run(scale);
    } catch (...) {
        // Catches every exception and prints the current error's text, with exit status 1.
        std::fprintf(stderr, "bench_chain: %s\n", currentErrorInfo().text.toUtf8().constData());
        return 1;
    }
}
