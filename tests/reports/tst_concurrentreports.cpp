#include "DemoData.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "output/Renderers.h"
#include "output/ReportExport.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/MonthlyReport.h"
#include "reports/ReportContext.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// A report as every output writes it: receipt text, CSV and JSON.
struct Written
{
    QString text;
    QByteArray csv;
    QByteArray json;
    bool complete = false;

    bool operator==(const Written &) const = default;
};

Written writtenOf(const output::ReportTarget &target, bool complete)
{
    return {output::receiptText(target.page), target.mirror.toCsv(), output::toJson(target.model), complete};
}

// A context of its own on a connection of its own, without a user interface.
reports::ReportContext contextOn(db::Connection &connection, const QDate &businessDate)
{
    reports::ReportContext context;
    context.connection = &connection;
    context.storeName = u"示範店"_s;
    context.businessDate = businessDate;
    context.viewRatePercent = 90;
    context.clock = [] { return QDateTime(QDate(2024, 6, 1), QTime(9, 30)); };
    return context;
}

struct Job
{
    QString path;
    QDate day;
    reports::DateRange month;
    QDate businessDate;

    Written daily() const
    {
        const auto connection = db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
        const reports::ReportContext context = contextOn(*connection, businessDate);
        output::ReportTarget target;
        const auto outcome = reports::runDailyReport(context, day, target, {u"PDF"_s, {}});
        return writtenOf(target, outcome.complete());
    }

    Written monthlyH() const
    {
        const auto connection = db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
        const reports::ReportContext context = contextOn(*connection, businessDate);
        output::ReportTarget target;
        reports::WorkGrid grid;
        const auto outcome =
            reports::runMonthlyReport(context, reports::MonthlyKind::H, month, grid, target, {u"PDF"_s, {}});
        return writtenOf(target, outcome.complete());
    }
};

} // namespace

class TestConcurrentReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each report reads only its own context and connection, so two on two
    // threads write what they write one after the other.
    void dailyAndMonthlyOnTwoThreadsMatchTheSequentialRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        cli::DemoOptions options;
        options.days = 40;
        options.checksPerDay = 40;
        const QString path = dir.filePath(u"demo.db"_s);
        const cli::DemoSummary demo = cli::writeDemoDatabase(path, options);
        const Job job{path, demo.lastDay.addDays(-1), {demo.firstDay, demo.lastDay}, demo.lastDay};

        const Written daily = job.daily();
        const Written monthly = job.monthlyH();
        QVERIFY(daily.complete && monthly.complete);
        QVERIFY(daily.csv.contains("POS結帳總額"));
        QVERIFY(monthly.csv.contains("平均"));

        for (int round = 1; round <= 20; ++round) {
            Written dailyThere;
            Written monthlyThere;
            std::thread first([&] { dailyThere = job.daily(); });
            std::thread second([&] { monthlyThere = job.monthlyH(); });
            first.join();
            second.join();
            QVERIFY2(dailyThere == daily, qPrintable(u"daily differs in round %1"_s.arg(round)));
            QVERIFY2(monthlyThere == monthly, qPrintable(u"monthly H differs in round %1"_s.arg(round)));
        }
    }
};

QTEST_MAIN(TestConcurrentReports)
#include "tst_concurrentreports.moc"
