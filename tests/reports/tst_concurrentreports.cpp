#include "DemoData.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "output/Renderers.h"
#include "output/ReportExport.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/HourlyReport.h"
#include "reports/MonthlyReport.h"
#include "reports/PeriodComparison.h"
#include "reports/ReportContext.h"
#include "reports/ShiftReport.h"

#include <QTemporaryDir>
#include <QTest>

#include <latch>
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

// Two ways a store may be set up: a leak of one context's settings into a
// report on the other thread shows in its dates or its amounts.
enum class Setup { Plain, RocCalendarAtNinetyPercent };

// A context of its own on a connection of its own, without a user interface.
reports::ReportContext contextOn(db::Connection &connection, const QDate &businessDate, Setup setup)
{
    reports::ReportContext context;
    context.connection = &connection;
    context.storeName = u"示範店"_s;
    context.businessDate = businessDate;
    if (setup == Setup::RocCalendarAtNinetyPercent) {
        context.dates = {u"CC/MM/DD"_s, u"."_s, u"'"_s};
        context.viewRatePercent = 90;
        context.pageSize.length = 6000;
    }
    context.clock = [] { return QDateTime(QDate(2024, 6, 1), QTime(9, 30)); };
    return context;
}

enum class Kind { Daily, MonthlyH, Shift, Hourly, Comparison, MonthlyP };
constexpr int kKinds = 6;

struct Job
{
    QString path;
    QDate day;
    reports::DateRange month;
    QDate businessDate;

    Written run(Kind kind, Setup setup) const
    {
        const auto connection = db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
        const reports::ReportContext context = contextOn(*connection, businessDate, setup);
        const reports::ReportOptions pdf{u"PDF"_s, {}};
        output::ReportTarget target;
        bool complete = false;
        switch (kind) {
        case Kind::Daily:
            complete = reports::runDailyReport(context, day, target, pdf).complete();
            break;
        case Kind::MonthlyH:
            complete =
                reports::runMonthlyReport(context, reports::MonthlyKind::H, month, target, pdf).complete();
            break;
        case Kind::MonthlyP:
            complete =
                reports::runMonthlyReport(context, reports::MonthlyKind::P, month, target, pdf).complete();
            break;
        case Kind::Shift:
            complete = reports::runShiftReport(context, {day, u"1"_s, QString(), QString()}, target, pdf).complete();
            break;
        case Kind::Hourly:
            complete = reports::runHourlyReport(context, {day, day}, target, pdf).complete();
            break;
        case Kind::Comparison:
            complete = reports::runPeriodComparison(context, month, target, pdf).complete();
            break;
        }
        return writtenOf(target, complete);
    }
};

// Every kind under one setup, one after the other.
QList<Written> sequentialRun(const Job &job, Setup setup)
{
    QList<Written> written;
    for (int k = 0; k < kKinds; ++k)
        written.append(job.run(Kind(k), setup));
    return written;
}

} // namespace

class TestConcurrentReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each report reads only its own context and connection, so two on two
    // threads, under two setups, write what they write one after the other.
    // Each round pairs the kinds differently, and both threads start together.
    void reportsOnTwoThreadsMatchTheSequentialRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        cli::DemoOptions options;
        options.days = 40;
        options.checksPerDay = 40;
        const QString path = dir.filePath(u"demo.db"_s);
        const cli::DemoSummary demo = cli::writeDemoDatabase(path, options);
        const Job job{path, demo.lastDay.addDays(-1), {demo.firstDay, demo.lastDay}, demo.lastDay};

        const QList<Written> plain = sequentialRun(job, Setup::Plain);
        const QList<Written> roc = sequentialRun(job, Setup::RocCalendarAtNinetyPercent);
        for (int k = 0; k < kKinds; ++k) {
            QVERIFY2(plain.at(k).complete && roc.at(k).complete, qPrintable(u"kind %1 incomplete"_s.arg(k)));
            QVERIFY2(plain.at(k) != roc.at(k), qPrintable(u"kind %1 ignores its setup"_s.arg(k)));
        }
        QVERIFY(plain.at(int(Kind::Daily)).csv.contains("POS結帳總額"));
        QVERIFY(plain.at(int(Kind::MonthlyH)).csv.contains("平均"));

        for (int round = 1; round <= 20; ++round) {
            // The second thread runs the kinds shifted by 1 to 5 places, so
            // that over the rounds every kind meets every other.
            const int shift = 1 + round % (kKinds - 1);
            QList<Written> first(kKinds), second(kKinds);
            std::latch start(2);
            std::thread a([&] {
                start.arrive_and_wait();
                for (int i = 0; i < kKinds; ++i)
                    first[(round + i) % kKinds] = job.run(Kind((round + i) % kKinds), Setup::Plain);
            });
            std::thread b([&] {
                start.arrive_and_wait();
                for (int i = 0; i < kKinds; ++i) {
                    const int k = (round + shift + i) % kKinds;
                    second[k] = job.run(Kind(k), Setup::RocCalendarAtNinetyPercent);
                }
            });
            a.join();
            b.join();
            for (int k = 0; k < kKinds; ++k) {
                QVERIFY2(first.at(k) == plain.at(k), qPrintable(u"kind %1 differs in round %2"_s.arg(k).arg(round)));
                QVERIFY2(second.at(k) == roc.at(k),
                         qPrintable(u"kind %1 under the other setup differs in round %2"_s.arg(k).arg(round)));
            }
        }
    }
};

QTEST_MAIN(TestConcurrentReports)
#include "tst_concurrentreports.moc"
