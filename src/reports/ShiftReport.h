#pragma once

#include "ReportRun.h"
#include "db/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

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

/// The shift's till table, department breakdown and reconciled totals;
/// checkTotal is already scaled.
ShiftSummaryFigures writeShiftSummary(output::ReportTarget &target, const QDate &businessDate, const QString &shiftID,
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
    ShiftListTotals list;
    ShiftSummaryFigures summary;
};

struct ShiftOutcome : ReportOutcome
{
    ShiftReportFigures figures;
};

/// Which shift the handover report is of.
struct ShiftRequest
{
    QDate businessDate;
    QString shiftID;       ///< blanks around it do not count
    QString cashier;       ///< only this cashier's checks when given
    QString shownShiftName; ///< the name the window shows: "SR" makes it the whole day's report
};

/// The shift handover report. Refused, after a word on the progress line,
/// without a shift id; no data when the shift has no checks.
ShiftOutcome runShiftReport(const ShiftRequest &request, output::ReportTarget &target,
                            const ReportOptions &options = {});

} // namespace zelmora::reports
