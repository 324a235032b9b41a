#include "BatchSession.h"
#include "Commands.h"

#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/HourlyReport.h"
#include "reports/PeriodComparison.h"
#include "startup/ReportContextSetup.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

QString shown(const QDate &date)
{
    return date.toString(u"yyyy/MM/dd"_s);
}

// --date D as a range of one day, else --from D --to D.
std::optional<reports::DateRange> rangeFromArgs(const BatchArgs &args)
{
    if (!args.date.isEmpty()) {
        const std::optional<QDate> date = dateFromArg(args.date, u"date"_s);
        if (!date)
            return std::nullopt;
        return reports::DateRange{*date, *date};
    }
    const std::optional<QDate> from = dateFromArg(args.from, u"from"_s);
    if (!from)
        return std::nullopt;
    const std::optional<QDate> to = dateFromArg(args.to, u"to"_s);
    if (!to)
        return std::nullopt;
    return reports::DateRange{*from, *to};
}

reports::ReportOptions optionsFor(const BatchArgs &args)
{
    // The printer check runs on the device the output goes to: the first
    // --print printer, else the built-in PDF device, which is always there.
    reports::ReportOptions options;
    options.printerName = args.print.isEmpty() ? output::kPdfDevice : args.print.first();
    return options;
}

QString noDataLine(const QString &command, const reports::DateRange &range)
{
    return range.begin == range.end
               ? u"%1: no settled checks on %2: nothing written"_s.arg(command, shown(range.begin))
               : u"%1: no settled checks from %2 to %3: nothing written"_s.arg(command, shown(range.begin),
                                                                               shown(range.end));
}

// The session, the range, the report and its outputs, as each report over a range of days runs.
template <typename RunReport>
int runOverRange(const BatchArgs &args, RunReport runReport)
{
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    const std::optional<reports::DateRange> range = rangeFromArgs(args);
    if (!range)
        return 2;
    const reports::ReportOptions options = optionsFor(args);
    output::ReportTarget target;
    const auto outcome = runReport(session.reportContext(), *range, target, options);
    if (const std::optional<int> status =
            exitBeforeWriting(outcome, args.command, noDataLine(args.command, *range), *options.printerName))
        return *status;
    return writeOutputs(target, args);
}

} // namespace

int runHourly(const BatchArgs &args)
{
    return runOverRange(args, &reports::runHourlyReport);
}

int runCompare(const BatchArgs &args)
{
    return runOverRange(args, &reports::runPeriodComparison);
}

} // namespace zelmora::cli
