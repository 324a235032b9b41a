#include "BatchSession.h"
#include "Commands.h"

#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/MonthlyReport.h"
#include "base/UiServices.h"

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

bool stderrIsTerminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

// "\r資料統計中 k/n" on a terminal, ended by a line break once the last day is
// done or before anything else is written.
class TerminalProgress
{
public:
    void show(int day, int days)
    {
        std::fprintf(stderr, "\r%s %d/%d", "資料統計中", day, days);
        m_open = day < days;
        if (!m_open)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    void finish()
    {
        if (m_open)
            std::fputc('\n', stderr);
        m_open = false;
    }

private:
    bool m_open = false;
};

} // namespace

int runMonthly(const BatchArgs &args)
{
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    const std::optional<QString> from = dateFieldFromArg(args.from, u"from"_s);
    if (!from)
        return 1;
    const std::optional<QString> to = dateFieldFromArg(args.to, u"to"_s);
    if (!to)
        return 1;

    TerminalProgress terminal;
    reports::MonthlyRun run;
    // The printer check runs on the device the output goes to: the first
    // --print printer, else the built-in PDF device, which is always there.
    run.printerName = args.print.isEmpty() ? output::kPdfDevice : args.print.first();
    if (stderrIsTerminal())
        run.progress = [&terminal](int day, int days) { terminal.show(day, days); };

    RecordingUi &recorder = session.recorder();
    const qsizetype captionsBefore = recorder.progress.captions.size();
    const qsizetype boxesBefore = recorder.boxes.size();

    output::ReportTarget target;
    reports::WorkGrid workGrid;
    const FailureWatch failures(args.command);
    bool built = false;
    if (args.command == u"monthly-f"_s)
        built = reports::printMonthlyReportF(*from, *to, workGrid, target, &run);
    else if (args.command == u"monthly-h"_s)
        built = reports::printMonthlyReportH(*from, *to, workGrid, target, &run);
    else
        built = reports::printMonthlyReportP(*from, *to, target, &run);
    terminal.finish();

    if (!built) {
        // A refused range is told on the progress line; a failure has already
        // gone to standard error as its box.
        const QList<QString> &captions = recorder.progress.captions;
        if (run.failures.isEmpty() && captions.size() > captionsBefore)
            printError(captions.last());
        else if (recorder.boxes.size() == boxesBefore)
            printError(args.command + u": the report could not be built"_s);
        return 1;
    }
    if (failures.incomplete())
        return 1;

    return writeOutputs(target, args);
}

} // namespace zelmora::cli
