#pragma once

namespace zelmora::reports {
struct ReportOutcome;
}

namespace zelmora::startup {

/// What both programs do first with a report's outcome: a refusal meant for a
/// box is shown in one, and every failed section is written to the error log
/// under its procedure name, with a box unless it is a quiet one, in order.
void tellOutcome(const reports::ReportOutcome &outcome);

} // namespace zelmora::startup
