#pragma once

#include "ReportRun.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

/// The amounts the daily summary worked out, all under view-rate scaling.
/// Handed back so that callers and tests can check the reconciliation
/// without reading the page.
struct DailySummaryAmounts
{
    bool written = false; ///< the section ran to its last line
    bool failed = false;  ///< a failure was logged under "fmQN0301_DailySummary"
    Decimal service;          ///< S
    Decimal discount;         ///< DI (shown negated)
    Decimal overpayment;      ///< T, after reconciliation
    Decimal departmentTotal;  ///< TOT
    Decimal listedDepartments; ///< sum of the department rows with a code
    Decimal gross;            ///< TOT + S
    Decimal markdown;         ///< MK
    Decimal net;              ///< GROSS + MK - DI
    Decimal deduction;        ///< DE, after reconciliation
    Decimal expenses;         ///< EX
    Decimal advance;          ///< AD
    Decimal posTotal;         ///< DE + AD + T + NET
};

/// The counts and amounts of the payment-type walk.
struct PayTypeTotals
{
    bool written = false; ///< the table was written
    bool failed = false;  ///< a failure was logged under "fmQN0301_PrintPayTypeSum"
    int cashCount = 0;
    Decimal cashAmount; ///< the remainder of the check total
    std::array<int, 4> counts{};
    std::array<Decimal, 4> amounts{};
    int multipleCount = 0;
    int otherCount = 0;
    Decimal otherAmount;
};

/// Everything one run of the daily report worked out.
struct DailyReportFigures
{
    bool written = false;  ///< the report went past its presence test
    Decimal checkTotal;    ///< C, scaled
    qint64 checks = 0;     ///< n, unvoided checks (settled or not)
    qint64 voided = 0;     ///< v
    Decimal customers;
    DailySummaryAmounts summary;
    PayTypeTotals payTypes;
};

struct DailyOutcome : ReportOutcome
{
    DailyReportFigures figures;
};

/// The department breakdown and reconciled totals of one business date.
void writeDailySummary(output::ReportTarget &target, const QDate &opDate, const Decimal &checkTotal,
                       DailySummaryAmounts *amounts = nullptr);
/// The payment-type totals of one business date.
void writePaymentTypeTotals(output::ReportTarget &target, const QDate &opDate, const Decimal &checkTotal,
                            PayTypeTotals *totals = nullptr);

/// The daily report of one business date. A date without checks is no data,
/// unless it is the current business date: that one is written, zeros and all.
DailyOutcome runDailyReport(const QDate &opDate, output::ReportTarget &target, const ReportOptions &options = {});

} // namespace zelmora::reports
