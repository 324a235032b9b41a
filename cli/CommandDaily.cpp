#include "BatchSession.h"
#include "Commands.h"

#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

int runDaily(const BatchArgs &args)
{
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    if (session.isChain())
        return runChainReportCommand(args, session);
    const std::optional<QDate> date = dateFromArg(args.date, u"date"_s);
    if (!date)
        return 2;

    // The receipt-printer check runs on the device the output goes to: the
    // first --print printer, else the built-in PDF device, which is always
    // there, so a report that is only saved is never refused.
    reports::ReportOptions options;
    options.printerName = args.print.isEmpty() ? output::kPdfDevice : args.print.first();

    output::ReportTarget target;
    const reports::DailyOutcome outcome = reports::runDailyReport(session.reportContext(), *date, target, options);
    if (const std::optional<int> status = exitBeforeWriting(
            outcome, u"daily"_s,
            u"daily: no checks on %1: nothing written"_s.arg(date->toString(u"yyyy/MM/dd"_s)),
            *options.printerName))
        return *status;
    return writeOutputs(target, args);
}

} // namespace zelmora::cli
