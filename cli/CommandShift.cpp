#include "BatchSession.h"
#include "Commands.h"

#include "db/Lookups.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/ShiftReport.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

int runShift(const BatchArgs &args)
{
    // The shift report mirrors nothing into the export grid and its preview
    // offers no "存檔"; an empty CSV would only look like a failed export.
    if (!args.csv.isEmpty()) {
        printError(u"shift: --csv is not available: the shift report has no table rows to export"_s);
        return 2;
    }

    BatchSession session;
    if (const int status = session.start(args))
        return status;

    const std::optional<QString> dateField = dateFieldFromArg(args.date, u"date"_s);
    if (!dateField)
        return 1;

    const FailureWatch failures(u"shift"_s);
    RecordingUi &recorder = session.recorder();
    const auto progressSince = [&recorder](qsizetype before) {
        const QList<QString> &captions = recorder.progress.captions;
        return captions.size() > before ? captions.last() : QString();
    };

    qsizetype captionsBefore = recorder.progress.captions.size();
    reports::ShiftInputs inputs;
    if (!reports::checkShiftInputs(*dateField, args.shift, inputs)) {
        printError(progressSince(captionsBefore));
        return 1;
    }

    // The main window's shift-name field shows the name the shift grid holds.
    QString shiftName;
    db::getShiftName(inputs.shiftID, shiftName);

    // Without --print the document goes to the built-in PDF device, which is
    // always installed, so the printer check passes as on a set-up workstation.
    const QString printer = args.print.isEmpty() ? output::kPdfDevice : args.print.first();

    output::ReportTarget target;
    captionsBefore = recorder.progress.captions.size();
    const qsizetype boxesBefore = recorder.boxes.size();
    reports::ShiftReportFigures figures;
    const bool built = reports::runShiftReport(inputs.businessDate, inputs.shiftID, QString(), shiftName,
                                               target, printer, &figures);
    for (const RecordingUi::ShownMessage &message : recorder.messages)
        printError(message.text);
    if (figures.noChecks) {
        printError(u"shift: no checks of shift %1 on %2: nothing written (%3)"_s.arg(
            inputs.shiftID, normaliseDateArg(args.date), progressSince(captionsBefore)));
        return kExitNoData;
    }
    if (!built) {
        // A refusal or a failure has already gone to standard error as its box.
        const QString reason = progressSince(captionsBefore);
        if (!reason.isEmpty())
            printError(reason);
        else if (recorder.boxes.size() == boxesBefore)
            printError(u"shift: the report could not be built"_s);
        return 1;
    }
    if (failures.incomplete())
        return 1;
    return writeOutputs(target, args);
}

} // namespace zelmora::cli
