#pragma once

#include "db/Decimal.h"

#include <QDate>
#include <QString>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

/// The department breakdown and reconciled totals of one business date (d in display form).
void DailySummary(output::ReportTarget &window, const QString &d, const QString &storeName, const Decimal &checkTotal);
/// The payment-type totals of one business date.
void PrintPayTypeSum(output::ReportTarget &window, const QString &d, const QString &storeName,
                     const Decimal &checkTotal);
/// Writes the whole daily report into the started document.
void PrintDailyRptS(output::ReportTarget &window, const QDate &opDate);

/// The daily report's button: printer check, reset, document, report. True
/// when the preview is to be shown (modally).
bool cmdPrintS_Click(const QString &txtOPDate, output::ReportTarget &window);

} // namespace zelmora::reports
