// The daily report of one day with 200,000 checks on SQLite, against the time
// its statements take alone (each run and every row fetched, nothing else).
//
//   build/bench/bench_daily [checks]

#include "DemoData.h"

#include "db/Connection.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/ReportContext.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Records the statements an SQLite connection runs, as it runs them.
class StatementLog
{
public:
    explicit StatementLog(const QSqlDatabase &database)
    {
        const QVariant handle = database.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_db)
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::trace, this);
    }
    ~StatementLog()
    {
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    QStringList statements;

private:
    static int trace(unsigned type, void *self, void *, void *sql)
    {
        if (type == SQLITE_TRACE_STMT && sql)
            static_cast<StatementLog *>(self)->statements.append(QString::fromUtf8(static_cast<const char *>(sql)));
        return 0;
    }
    sqlite3 *m_db = nullptr;
};

double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int checks = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"day.db"_s);
    cli::DemoOptions options;
    options.days = 1;
    options.checksPerDay = checks;
    QElapsedTimer clock;
    clock.start();
    const cli::DemoSummary demo = cli::writeDemoDatabase(path, options);
    std::printf("database: %lld checks, %lld items on %s (%.1f s to write)\n", qlonglong(demo.checks),
                qlonglong(demo.items), qPrintable(demo.lastDay.toString(u"yyyy/MM/dd"_s)), clock.elapsed() / 1000.0);

    const auto connection = db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
    reports::ReportContext context;
    context.connection = connection.get();
    context.businessDate = demo.lastDay.addDays(1);

    QStringList statements;
    QList<double> reportTimes;
    QList<double> statementTimes;
    for (int round = 0; round < 3; ++round) {
        output::ReportTarget target;
        StatementLog log(connection->database());
        clock.restart();
        const auto outcome = reports::runDailyReport(context, demo.lastDay, target, {u"PDF"_s, {}});
        reportTimes.append(clock.nsecsElapsed() / 1e9);
        if (!outcome.complete()) {
            std::fprintf(stderr, "bench_daily: the report did not complete\n");
            return 1;
        }
        statements = log.statements;

        clock.restart();
        for (const QString &sql : std::as_const(statements)) {
            QSqlQuery query(connection->database());
            query.setForwardOnly(true);
            query.exec(sql);
            while (query.next())
                query.value(0);
        }
        statementTimes.append(clock.nsecsElapsed() / 1e9);
    }
    const double report = median(reportTimes);
    const double alone = median(statementTimes);
    std::printf("daily report: %.3f s (median of 3); its %lld statements alone: %.3f s; ratio %.2f (target 1.5 or less)\n",
                report, qlonglong(statements.size()), alone, report / alone);
    return 0;
}
