#pragma once

#include "db/Decimal.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

/// One row of the shift summary's till table as printed.
struct ShiftTillRow
{
    QString shift;
    QString till; ///< the POS id, or the cashier when one was given
    Decimal amount;
};

/// What the shift summary computed and printed, all scaled.
struct ShiftSummaryFigures
{
    bool complete = false; ///< the section ran to its last line
    bool failed = false;   ///< a failure was logged under "ShiftSummary"
    QList<ShiftTillRow> tills;
    Decimal service;
    Decimal discount;
    Decimal overpayment;
    Decimal checkDeduction;
    Decimal departmentTotal;
    Decimal gross;
    Decimal markdown;
    Decimal net;
    Decimal deduction;
    Decimal advance;
    Decimal expenses;
};

/// The shift's till table, department breakdown and reconciled totals.
/// businessDate is in stored form; checkTotal is already scaled.
ShiftSummaryFigures writeShiftSummary(output::ReportTarget &window, const QString &businessDate, const QString &shiftID,
                                 const QString &cashier, const Decimal &checkTotal);

/// Totals of the shift list, scaled but for the count and the customers.
struct ShiftListTotals
{
    int count = 0;
    Decimal customers;
    Decimal checkTotalRead; ///< the check total as read, before scaling
    Decimal checkTotal;
    std::array<Decimal, 4> amounts;
    Decimal other;
    Decimal cash; ///< derived: the check total less every other payment
};

/// Everything a run of the shift handover report computed, for callers that
/// check the figures (tests, the batch program).
struct ShiftReportFigures
{
    bool noChecks = false; ///< the shift had no checks: nothing was written
    ShiftListTotals list;
    ShiftSummaryFigures summary;
};

/// Builds the shift handover report on a new preview window's target.
/// shiftNameField is the main window's shift-name field (to recognise "SR").
/// The receipt printer comes from the settings store unless printerName is
/// given (the batch program names its own device). True when the preview is
/// to be shown (modally); false when the report was refused, found no checks
/// or failed.
bool runShiftReport(const QString &businessDate, const QString &shiftID, const QString &cashier,
                    const QString &shiftNameField, output::ReportTarget &window,
                    const std::optional<QString> &printerName = std::nullopt,
                    ShiftReportFigures *figures = nullptr);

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
