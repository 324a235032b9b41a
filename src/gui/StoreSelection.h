#pragma once

#include "chain/CentralSchema.h"
#include "chain/ChainReport.h"
#include "reports/ReportContext.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::db {
class Connection;
}

namespace zelmora::gui {

/// Which store the window's reports read on a chain's central database: one
/// store of the table of stores, or every store, which gives the chain's
/// report where the chain has one. On a store's own database nothing is
/// offered and every report is that database's own.
class StoreSelection
{
public:
    /// The entry that chooses every store.
    static QString everyStoreText();

    StoreSelection() = default;
    /// Starts on the store preferred when the stores hold it, else on the first.
    StoreSelection(QList<chain::StoreRecord> stores, const QString &preferred);

    /// On a chain's central database: its stores, starting on the one last
    /// chosen, with the connection made read-only and pointed at that store.
    /// On any other database nothing is offered and the connection stays as
    /// it is. Throws zelmora::Error when the central database has no store
    /// yet, db::DbError when it cannot be read.
    static StoreSelection open(db::Connection &connection);

    bool isOffered() const { return !m_stores.isEmpty(); }
    /// The entries of the choice: each store by id, then every store.
    QStringList entries() const;
    int currentEntry() const { return m_entry; }
    /// Chooses an entry; a store chosen is where the next start opens.
    void choose(int entry);
    bool isEveryStore() const;
    /// The store chosen; none while every store is, or nothing is offered.
    const chain::StoreRecord *store() const;
    /// Reads the stores' rows again, for what a sync has changed since
    /// (the days synced, the settings). Throws db::DbError.
    void refresh(db::Connection &central);

    /// Why the report cannot run on this choice; empty when it can.
    QString unavailableReason(const reports::ReportKind &report) const;
    /// The chain's report that a report gives while every store is chosen.
    std::optional<chain::ChainKind> chainReport(const reports::ReportKind &report) const;
    /// The line that names the chosen store when the central database holds
    /// its days only up to before last; empty when it holds them to last.
    QString behindLine(const QDate &last) const;
    /// A store's own report: base pointed at the chosen store, with its
    /// settings and parameters. base as it is when nothing is offered or
    /// every store is chosen. Throws db::DbError.
    reports::ReportContext context(const reports::ReportContext &base) const;

private:
    QList<chain::StoreRecord> m_stores;
    int m_entry = 0;
};

} // namespace zelmora::gui
