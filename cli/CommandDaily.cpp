#include "BatchSession.h"
#include "Commands.h"

#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

int runDaily(const BatchArgs &args)
{
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    const std::optional<QString> field = dateFieldFromArg(args.date, u"date"_s);
    if (!field)
        return 1;

    // The receipt-printer check runs on the device the output goes to: the
    // first --print printer, else the built-in PDF device, which is always
    // there, so a report that is only saved is never refused.
    const QString device = args.print.isEmpty() ? output::kPdfDevice : args.print.first();

    output::ReportTarget target;
    reports::DailyReportFigures figures;
    const int boxesBefore = int(session.recorder().boxes.size());
    const FailureWatch failures(u"daily"_s);
    if (!reports::printDailyReport(*field, target, device, &figures)) {
        // A refusal or failure shown in a box has already gone to standard error.
        if (session.recorder().boxes.size() == boxesBefore)
            printError(u"daily: the report could not be built"_s);
        return 1;
    }
    if (failures.incomplete())
        return 1;
    if (!figures.written) {
        printError(u"daily: no checks on %1: nothing written"_s.arg(normaliseDateArg(args.date)));
        return kExitNoData;
    }
    return writeOutputs(target, args);
}

} // namespace zelmora::cli
