// Every report kind run over and over in one process, as a store that keeps
// the program open all day does, to show whether memory grows with use.
//
//   bench_repeat [--runs N] [--db FILE]   (default 200 rounds on a new demo database)
//
// One round runs the daily report, the shift report, F, H and P once each.
// The daily and monthly reports write on one shared target, reset by each
// report as on the shared preview; the shift report gets a new target each
// time, as it gets a new preview. Printed: the resident memory (VmRSS) after
// the first round, after round 20 and after the last, the growth between
// round 20 and the last, and the peak (ru_maxrss).

#include "db/Dialect.h"
#include "db/Connection.h"
#include "DemoData.h"
#include "db/Lookups.h"
#include "startup/ReportSettings.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"
#include "reports/MonthlyReport.h"
#include "reports/ShiftReport.h"
#include "base/AppState.h"
#include "base/Error.h"
#include "base/UiServices.h"
#include "startup/ConnectionSetup.h"
#include "startup/SharedLookups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

const QDate kLastDay(2024, 5, 31);
const QDate kDay(2024, 5, 31);
const QDate kMonthStart(2024, 5, 1);

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

/// Answers everything and keeps only a count of the boxes and the last one,
/// so that the bench's own records do not grow with the runs.
class BoxCountingUi : public UiServices
{
    class Line : public ProgressLine
    {
    public:
        void setCaption(const QString &text) override { m_caption = text; }
        QString caption() const override { return m_caption; }
        void setFlood(int percent) override { m_flood = percent; }
        int flood() const override { return m_flood; }

    private:
        QString m_caption;
        int m_flood = 0;
    };

public:
    MsgResult messageBox(const QString &text, MsgIcon, MsgButtons, const QString &) override
    {
        ++boxes;
        lastBox = text;
        return MsgResult::Ok;
    }
    void beep() override {}
    void setBusy(bool) override {}
    void processEvents() override {}
    void sleep(int) override {}
    ProgressLine &progressLine() override { return m_line; }
    void showMessageWindow(const QString &, int) override {}

    int boxes = 0;
    QString lastBox;

private:
    Line m_line;
};

/// VmRSS of this process in kB, from /proc/self/status.
long residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    // The page size comes from the settings store: keep the user's out of it.
    qputenv("ZELMORA_SETTINGS", work.filePath(u"settings.ini"_s).toLocal8Bit());
    QGuiApplication application(argc, argv);

    int rounds = 200;
    QString dbPath;
    const QStringList args = QGuiApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == u"--runs"_s && i + 1 < args.size())
            rounds = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == u"--db"_s && i + 1 < args.size())
            dbPath = args.at(++i);
        else {
            std::fprintf(stderr, "usage: bench_repeat [--runs N] [--db FILE]\n");
            return 2;
        }
    }

    BoxCountingUi quiet;
    setUi(&quiet);
    try {
        if (dbPath.isEmpty()) {
            dbPath = work.filePath(u"demo.db"_s);
            cli::DemoOptions options;
            options.days = 31;
            options.checksPerDay = 60;
            options.lastDay = kLastDay;
            const cli::DemoSummary summary = cli::writeDemoDatabase(dbPath, options);
            say(u"data: %1 checks, %2 items, %3 to %4"_s.arg(summary.checks)
                    .arg(summary.items)
                    .arg(summary.firstDay.toString(u"yyyy/MM/dd"_s),
                         summary.lastDay.toString(u"yyyy/MM/dd"_s)));
        } else {
            say(u"data: "_s + QFileInfo(dbPath).absoluteFilePath());
        }

        StartupGlobals &g = app().start;
        g.exeName = u"bench_repeat"_s;
        g.errorFile = work.filePath(u"bench_repeat.ERR"_s);
        g.logFile = work.filePath(u"bench_repeat.LOG"_s);
        g.calendar = u"YYYY/MM/DD"_s;
        g.dateSeparator = u"/"_s;
        g.amountFormat = u"#,##0"_s;
        app().conn.dateQuote = u"'"_s;
        if (!db::openConnection(u"Provider=SQLite;Data Source="_s + QFileInfo(dbPath).absoluteFilePath(),
                            app().conn.shared)) {
            std::fprintf(stderr, "bench_repeat: cannot open %s\n", qPrintable(dbPath));
            return 1;
        }
        startup::setDialect();
        startup::loadReportSettings();
        SuiteParams &suite = app().suite;
        suite.opDate = kDay.toString(u"yyyy/MM/dd"_s);
        suite.posId = u"WS01"_s;
        startup::getParamValue(u"StoreID"_s, suite.storeName);
        startup::getParamValue(u"CustApp"_s, suite.custApp);
    } catch (...) {
        std::fprintf(stderr, "bench_repeat: %s\n", qPrintable(currentErrorInfo().text));
        return 1;
    }

    const QString pdf = u"PDF"_s;
    output::ReportTarget shared;
    int failures = 0;
    const reports::ReportOptions options{pdf, {}};
    const reports::DateRange month{kMonthStart, kDay};
    const auto round = [&] {
        if (!reports::runDailyReport(startup::reportContext(), kDay, shared, options).complete())
            ++failures;
        {
            auto target = std::make_unique<output::ReportTarget>();
            if (!reports::runShiftReport(startup::reportContext(), {kDay, u"1"_s, QString(), QString()}, *target, options).complete())
                ++failures;
        }
        for (reports::MonthlyKind kind : {reports::MonthlyKind::F, reports::MonthlyKind::H, reports::MonthlyKind::P}) {
            if (!reports::runMonthlyReport(startup::reportContext(), kind, month, shared, options).complete())
                ++failures;
        }
    };

    QElapsedTimer timer;
    timer.start();
    long afterFirst = 0;
    long after20 = 0;
    for (int r = 1; r <= rounds; ++r) {
        round();
        if (r == 1)
            afterFirst = residentKb();
        if (r == 20)
            after20 = residentKb();
    }
    const long afterLast = residentKb();
    const double seconds = timer.elapsed() / 1000.0;

    say(u"runs: %1 rounds of daily, shift, F, H and P (%2 reports) in %3 s, %4 ms a round"_s.arg(rounds)
            .arg(rounds * 5)
            .arg(seconds, 0, 'f', 1)
            .arg(seconds * 1000 / rounds, 0, 'f', 1));
    say(u"VmRSS after round 1:   %1 kB"_s.arg(afterFirst));
    if (rounds >= 20) {
        say(u"VmRSS after round 20:  %1 kB"_s.arg(after20));
        say(u"VmRSS after round %1: %2 kB"_s.arg(rounds).arg(afterLast));
        if (rounds > 20)
            say(u"growth from round 20 to %1: %2 kB (%3 kB a round)"_s.arg(rounds)
                    .arg(afterLast - after20)
                    .arg(double(afterLast - after20) / (rounds - 20), 0, 'f', 2));
    } else {
        say(u"VmRSS after round %1: %2 kB"_s.arg(rounds).arg(afterLast));
    }
    say(u"peak RSS (ru_maxrss): %1 kB"_s.arg(peakKb()));

    app().conn.shared.reset();
    setUi(nullptr);
    if (failures > 0 || quiet.boxes > 0) {
        std::fprintf(stderr, "bench_repeat: %d report runs failed; %d message boxes, the last: %s\n",
                     failures, quiet.boxes, qPrintable(quiet.lastBox));
        return 1;
    }
    return 0;
}
