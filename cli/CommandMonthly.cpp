/*
 * Runs the monthly commands. The command name picks the F, H or P kind, the report is built over
 * --from..--to, and the result goes through exitBeforeWriting and writeOutputs. On a Unix
 * terminal, a one-line day counter is shown on standard error while the report runs. It is closed
 * before any other line is written there.
 */
#include "BatchSession.h"
#include "Commands.h"

#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/MonthlyReport.h"
#include "startup/ReportContextSetup.h"

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// Outside Unix, standard error never counts as a terminal, so no progress is shown.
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
    // "\r" rewrites the same line. For example, show(3, 30) leaves "資料統計中 3/30" open, and show(30,
    // 30) ends the line.
    void show(int day, int days)
    {
        std::fprintf(stderr, "\r%s %d/%d", "資料統計中", day, days);
        m_open = day < days;
        if (!m_open)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    // Ends a line that is still open, so later errors start on a fresh line; a second call does
    // nothing.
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
    if (session.isChain())
        return runChainReportCommand(args, session);
    // The two dates are checked in turn; the first bad one exits 2 after its line.
    const std::optional<QDate> from = dateFromArg(args.from, u"from"_s);
    if (!from)
        return 2;
    const std::optional<QDate> to = dateFromArg(args.to, u"to"_s);
    if (!to)
        return 2;

    TerminalProgress terminal;
    reports::ReportOptions options;
    // The printer check runs on the device the output goes to: the first
    // --print printer, else the built-in PDF device, which is always there.
    options.printerName = args.print.isEmpty() ? output::kPdfDevice : args.print.first();
    // When standard error is redirected, no progress is installed, so "\r" lines never reach a
    // file.
    if (stderrIsTerminal())
        options.progress = [&terminal](int day, int days) { terminal.show(day, days); };

    // Any command other than monthly-f or monthly-h gets kind P.
    const reports::MonthlyKind kind = args.command == u"monthly-f"_s   ? reports::MonthlyKind::F
                                      : args.command == u"monthly-h"_s ? reports::MonthlyKind::H
                                                                       : reports::MonthlyKind::P;
    output::ReportTarget target;
    reports::WorkGrid workGrid;
    const reports::ReportOutcome outcome =
        reports::runMonthlyReport(session.reportContext(), kind, {*from, *to}, workGrid, target, options);
    // Runs before exitBeforeWriting, so its error line does not land on the counter's line.
    terminal.finish();

    if (const std::optional<int> status = exitBeforeWriting(
            outcome, args.command,
            u"%1: no checks from %2 to %3: nothing written"_s.arg(args.command, from->toString(u"yyyy/MM/dd"_s),
                                                                 to->toString(u"yyyy/MM/dd"_s)),
            *options.printerName))
        return *status;
    return writeOutputs(target, args);
}

} // namespace zelmora::cli
