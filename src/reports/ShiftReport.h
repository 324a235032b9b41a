#pragma once

#include "ReportRun.h"
#include "db/Decimal.h"
#include "output/ReportModel.h"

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

/// A department's sales of the shift, named as the summary shows it.
struct ShiftDepartment
{
    QString name;
    Decimal amount;
};

/// What the shift summary shows, all scaled.
struct ShiftSummaryFigures
{
    bool complete = false; ///< the shift has checks: the section is whole
    bool failed = false;   ///< its statements failed
    bool tillsRead = false;
    QList<ShiftTillRow> tills;
    QList<ShiftDepartment> departments; ///< the departments with a code, in code order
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

/// Everything the shift handover report shows.
struct ShiftReportFigures
{
    ShiftListTotals list;
    ShiftSummaryFigures summary;
    QString shiftName;
    /// The configured names of payment types 1 to 4.
    std::array<QString, 4> paymentNames;
    /// The signature line ("Sign0213"), trimmed.
    QString signature;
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

struct ReportContext;

/// The shift's till table, department breakdown and reconciled totals;
/// checkTotal is already scaled. The till rows alone when the shift has no
/// checks. Throws on a database failure, leaving in out what was read before.
void readShiftSummary(const ReportContext &context, const ShiftRequest &request, const Decimal &checkTotal,
                      ShiftSummaryFigures &out, QList<Failure> &failures);
/// The summary's elements, from the print time on.
void buildShiftSummary(output::ModelBuilder &builder, const ReportContext &context, const ShiftRequest &request,
                       const ShiftSummaryFigures &summary, const Decimal &checkTotal);
/// The summary section as the report runs it: read, a shift without checks
/// told in the message window, built; a failure is added to failures.
ShiftSummaryFigures addShiftSummary(output::ModelBuilder &builder, const ReportContext &context,
                                    const ShiftRequest &request, const Decimal &checkTotal, QList<Failure> &failures);

/// The shift handover report. Refused, after a word on the progress line,
/// without a shift id; no data when the shift has no checks.
ShiftOutcome runShiftReport(const ReportContext &context, const ShiftRequest &request, output::ReportTarget &target,
                            const ReportOptions &options = {});

} // namespace zelmora::reports
