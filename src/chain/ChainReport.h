#pragma once

#include "CentralSchema.h"
#include "StoreIds.h"

#include "reports/MonthlyReport.h"
#include "reports/ReportDates.h"
#include "reports/ReportRegistry.h"
#include "reports/ReportRun.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {
struct ReportContext;
}

namespace zelmora::chain {

using reports::ChainKind;

/// One store's figures over a range, each day scaled under the store's own
/// view rate and amount format as its own reports scale it, then added up.
struct StoreFigures
{
    QString storeId;
    reports::MonthDay sales;
    reports::CashierDay cashier;
    qint64 checks = 0;
    /// The central database holds the store's days up to here only.
    QDate syncedThrough;
    /// The range reaches past syncedThrough.
    bool behind = false;
};

struct ChainFigures
{
    QList<StoreFigures> stores;
    /// The stores' figures added up; the average is the chain's net per customer.
    StoreFigures total;
    /// The stores that have not synced the range to its end.
    QList<StoreFigures> behind() const;
};

/// The figures of the chosen stores (every store of the table of stores for
/// "all"). The statements group by store: their number does not grow with
/// the stores. Throws zelmora::Error naming a store the central database
/// does not know, db::DbError on a failed statement.
ChainFigures readChainFigures(db::Connection &central, const StoreChoice &choice, const reports::DateRange &range);

/// The line that names a store behind: "A 資料至 2025/01/17".
QString behindLine(const StoreFigures &store);

/// Writes the chain's report on the central database (the context's
/// connection): a row a store and the chain's total, with a line for each
/// store behind. NoData when the range holds no check of any store.
reports::ReportOutcome runChainReport(const reports::ReportContext &context, ChainKind kind, const StoreChoice &choice,
                                      const reports::DateRange &range, output::ReportTarget &target,
                                      const reports::ReportOptions &options, ChainFigures *figures = nullptr);

} // namespace zelmora::chain
