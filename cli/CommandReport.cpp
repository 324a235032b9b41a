/*
 * Runs any report command listed in the registry. The command name finds its kind; the session
 * starts; and a chain session goes to runChainReportCommand. Otherwise, the dates are read as the
 * kind asks, the report is run with a terminal day counter, and the outcome is checked before the
 * outputs are written. datesFromArgs and optionsFor are shared with the chain path.
 */
#include "BatchSession.h"
#include "Commands.h"

#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/ReportRegistry.h"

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

QString shown(const QDate &date)
{
    return date.toString(u"yyyy/MM/dd"_s);
}

// The form is chosen by the dates. A Date kind, or a DateOrRange kind with begin equal to end,
// gives "ID: what on D: nothing written"; other kinds give "from B to E". A kind that takes a
// shift adds the shift to what and appends the outcome's message in parentheses.
QString noDataLine(const reports::ReportKind &kind, const reports::ReportRequest &request,
                   const reports::ReportOutcome &outcome)
{
    const QString what = kind.takesShift ? kind.nothingFound + u" of shift "_s + request.shift : kind.nothingFound;
    const bool oneDay = kind.dates == reports::DatesAsked::Date
                        || (kind.dates == reports::DatesAsked::DateOrRange && request.dates.begin == request.dates.end);
    QString line = oneDay ? u"%1: %2 on %3: nothing written"_s.arg(kind.id, what, shown(request.dates.begin))
                          : u"%1: %2 from %3 to %4: nothing written"_s.arg(kind.id, what, shown(request.dates.begin),
                                                                           shown(request.dates.end));
    // The shift report says why: the shift is not there, or has no checks.
    if (kind.takesShift)
        line += u" ("_s + outcome.message + u")"_s;
    return line;
}

} // namespace

// Date kinds always read --date. DateOrRange kinds read --date when it is given, else --from and
// --to; every other kind reads --from and --to. Each date goes through session.dateArg, which
// prints its own line before nullopt. The order of from and to is not checked here.
std::optional<reports::DateRange> datesFromArgs(const reports::ReportKind &kind, const BatchArgs &args,
                                                const BatchSession &session)
{
    if (kind.dates == reports::DatesAsked::Date || (kind.dates == reports::DatesAsked::DateOrRange && !args.date.isEmpty())) {
        const std::optional<QDate> date = session.dateArg(args.date, u"date"_s);
        if (!date)
            return std::nullopt;
        return reports::DateRange{*date, *date};
    }
    const std::optional<QDate> from = session.dateArg(args.from, u"from"_s);
    if (!from)
        return std::nullopt;
    const std::optional<QDate> to = session.dateArg(args.to, u"to"_s);
    if (!to)
        return std::nullopt;
    return reports::DateRange{*from, *to};
}

reports::ReportOptions optionsFor(const BatchArgs &args)
{
    // The printer check runs on the device the output goes to: the first
    // --print printer, else the built-in PDF device, which is always there, so
    // a report that is only saved is never refused.
    reports::ReportOptions options;
    options.printerName = args.print.isEmpty() ? output::kPdfDevice : args.print.first();
    return options;
}

int runReportCommand(const BatchArgs &args)
{
    // Dereferenced without a check: the command name must already be a registered kind.
    const reports::ReportKind &kind = *reports::findReportKind(args.command);
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    if (session.isChain())
        return runChainReportCommand(kind, args, session);
    const std::optional<reports::DateRange> dates = datesFromArgs(kind, args, session);
    if (!dates)
        return 2;
    // The shift is trimmed, so surrounding spaces do not change which shift is asked for.
    const reports::ReportRequest request{kind.id, *dates, args.shift.trimmed(), std::nullopt, {}};

    TerminalProgress terminal;
    reports::ReportOptions options = optionsFor(args);
    if (stderrIsTerminal())
        options.progress = [&terminal](int day, int days) { terminal.show(day, days); };
    output::ReportTarget target;
    const reports::ReportOutcome outcome = reports::runReport(session.reportContext(), request, target, options);
    // Closes the counter's line before exitBeforeWriting may print.
    terminal.finish();
    if (const std::optional<int> status =
            exitBeforeWriting(outcome, kind.id, noDataLine(kind, request, outcome), *options.printerName,
                              session.installation().errorLog))
        return *status;
    return writeOutputs(target, args, session.installation().programName);
}

} // namespace zelmora::cli
