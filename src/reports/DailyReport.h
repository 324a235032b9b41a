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

struct ReportContext;

/// A department's sales of the day, named as the summary shows it.
struct DepartmentAmount
{
    QString name;
    Decimal amount;
};

/// The daily summary's figures, all under view-rate scaling.
struct DailySummaryAmounts
{
    bool written = false; ///< the section is on the report
    bool failed = false;  ///< its statements failed
    /// The day's sums came back; without them the section is left out.
    bool hasSums = false;
    Decimal service;          ///< S
    Decimal discount;         ///< DI (shown negated)
    Decimal overpayment;      ///< T, after reconciliation
    Decimal departmentTotal;  ///< TOT
    QList<DepartmentAmount> departments; ///< the departments with a code, in code order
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
    bool written = false; ///< the section is on the report
    bool failed = false;  ///< its statements failed
    int cashCount = 0;
    Decimal cashAmount; ///< the remainder of the check total
    std::array<int, 4> counts{};
    std::array<Decimal, 4> amounts{};
    /// The configured names of payment types 1 to 4.
    std::array<QString, 4> names;
    int multipleCount = 0;
    int otherCount = 0;
    Decimal otherAmount;
    /// The signature line under the table ("Sign0301"), trimmed.
    QString signature;
};

/// Everything the daily report of one date shows.
struct DailyReportFigures
{
    bool written = false;  ///< the date has checks, or is the current business date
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

/// A share of sales as the summary shows it: floor(part × 100 / whole) with
/// at least two digits; empty when the whole is not positive.
QString salesShare(const Decimal &part, const Decimal &whole);

/// The statements of the summary and of the payment types for one date;
/// each throws on a database failure.
/// A lookup that fails is added to failures and the section goes on without it.
DailySummaryAmounts readDailySummary(const ReportContext &context, const QDate &opDate, const Decimal &checkTotal,
                                     QList<Failure> &failures);
PayTypeTotals readPaymentTypeTotals(const ReportContext &context, const QDate &opDate, const Decimal &checkTotal,
                                    QList<Failure> &failures);

/// Every figure of the daily report; a failing section is named in failures
/// and left out.
DailyReportFigures readDailyReport(const ReportContext &context, const QDate &opDate, QList<Failure> &failures);

/// The sections as model elements, in the builder's current style.
void buildDailySummary(output::ModelBuilder &builder, const ReportContext &context,
                       const DailySummaryAmounts &summary);
void buildPaymentTypeTotals(output::ModelBuilder &builder, const ReportContext &context, const PayTypeTotals &totals,
                            const Decimal &checkTotal);
/// The daily report of figures that were written.
output::ReportModel buildDailyReport(const ReportContext &context, const QDate &opDate,
                                     const DailyReportFigures &figures);

/// The daily report of one business date. A date without checks is no data,
/// unless it is the current business date: that one is written, zeros and all.
DailyOutcome runDailyReport(const ReportContext &context, const QDate &opDate, output::ReportTarget &target,
                            const ReportOptions &options = {});

} // namespace zelmora::reports
