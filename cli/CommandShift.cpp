#include "BatchSession.h"
#include "Commands.h"

#include "startup/SharedLookups.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/ShiftReport.h"
#include "startup/ReportContextSetup.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

int runShift(const BatchArgs &args)
{
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    const std::optional<QDate> date = dateFromArg(args.date, u"date"_s);
    if (!date)
        return 2;

    reports::ShiftRequest request;
    request.businessDate = *date;
    request.shiftID = args.shift.trimmed();
    // The main window's shift-name field shows the name the shift grid holds.
    startup::getShiftName(request.shiftID, request.shownShiftName);

    // Without --print the document goes to the built-in PDF device, which is
    // always installed, so the printer check passes as on a set-up workstation.
    reports::ReportOptions options;
    options.printerName = args.print.isEmpty() ? output::kPdfDevice : args.print.first();

    output::ReportTarget target;
    const reports::ShiftOutcome outcome = reports::runShiftReport(session.reportContext(), request, target, options);
    if (const std::optional<int> status =
            exitBeforeWriting(outcome, u"shift"_s,
                              u"shift: no checks of shift %1 on %2: nothing written (%3)"_s.arg(
                                  request.shiftID, date->toString(u"yyyy/MM/dd"_s), outcome.message),
                              *options.printerName))
        return *status;
    return writeOutputs(target, args);
}

} // namespace zelmora::cli
