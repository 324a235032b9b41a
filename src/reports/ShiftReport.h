#pragma once

#include "db/Decimal.h"

#include <QString>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

/// The shift's till table, department breakdown and reconciled totals.
void ShiftSummary(output::ReportTarget &window, const QString &businessDate, const QString &shiftID,
                  const QString &cashier, const Decimal &checkTotal);

/// Builds the shift handover report on a new preview window's target.
/// shiftNameField is the main window's shift-name field (to recognise "SR").
/// True when the preview is to be shown (modally).
bool PrintShiftRptS(const QString &businessDate, const QString &shiftID, const QString &cashier,
                    const QString &shiftNameField, output::ReportTarget &window);

/// What the button does before the report: the input checks. Returns the
/// stored business date and the trimmed shift id, or nothing after showing
/// the reason on the progress line.
struct ShiftInputs
{
    QString businessDate;
    QString shiftID;
};
bool checkShiftInputs(const QString &txtOPDateShift, const QString &txtNewShiftID, ShiftInputs &inputs);

} // namespace zelmora::reports
