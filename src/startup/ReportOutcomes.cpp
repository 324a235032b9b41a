/*
 * Turns a report outcome into user-facing steps: first a box for a refusal meant for one, then
 * each failure logged in turn.
 */
#include "ReportOutcomes.h"

#include "Logs.h"
#include "base/UiServices.h"
#include "reports/ReportRun.h"

namespace zelmora::startup {

void tellOutcome(const reports::ReportOutcome &outcome)
{
    if (outcome.status == reports::ReportOutcome::Status::Refused && outcome.forBox)
        ui().messageBox(outcome.message, MsgIcon::Information, MsgButtons::Ok, programTitle());
    for (const Failure &failure : outcome.failures)
        logError(failure);
}

} // namespace zelmora::startup
