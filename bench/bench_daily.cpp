// The daily report of one day with 200,000 checks on SQLite (figures, model,
// layout and CSV), against the time its statements take alone (each run and every row fetched, nothing else).
// The day is written once into the build folder and read from there after.
//
//   build/bench/bench_daily [checks]

#include "DemoData.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/ReportContext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDriver>
#include <QSqlQuery>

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

// Names the embedded schema, so that a day written under another schema is
// written again.
QString schemaTag()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(db::schemaStatements().join(u'\n').toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8));
}

// The machine is shared: its load says how far to trust the seconds.
QByteArray loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("unknown");
}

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
    cli::DemoOptions options;
    options.days = 1;
    options.checksPerDay = checks;
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(u"daily-%1-%2.db"_s.arg(checks).arg(schemaTag()));
    QElapsedTimer clock;
    clock.start();
    if (QFileInfo(path).isFile() && cli::isDemoDatabase(path)) {
        std::printf("database: %s (cached)\n", qPrintable(path));
    } else {
        const cli::DemoSummary demo = cli::writeDemoDatabase(path, options);
        std::printf("database: %lld checks, %lld items into %s (%.1f s to write)\n", qlonglong(demo.checks),
                    qlonglong(demo.items), qPrintable(path), clock.elapsed() / 1000.0);
    }
    const QDate day = options.lastDay;

    const auto connection = db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
    reports::ReportContext context;
    context.connection = connection.get();
    context.businessDate = day.addDays(1);

    QStringList statements;
    QList<double> reportTimes;
    QList<double> statementTimes;
    for (int round = 0; round < 3; ++round) {
        output::ReportTarget target;
        StatementLog log(connection->database());
        clock.restart();
        const auto outcome = reports::runDailyReport(context, day, target, {u"PDF"_s, {}});
        const QByteArray csv = target.mirror.toCsv();
        reportTimes.append(clock.nsecsElapsed() / 1e9);
        if (!outcome.complete() || csv.isEmpty()) {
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
    std::printf("load average: %s\n", loadAverage().constData());
    return 0;
}
