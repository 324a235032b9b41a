/*
 * Decides which store the window's reports read on a central database. open reads the stores,
 * starts on the id saved in settings, makes the connection read-only and selects that store. The
 * entries are the stores in order, plus one index past the last that means every store, and store,
 * context and behindLine all go through that index.
 */
#include "StoreSelection.h"

#include "base/Error.h"
#include "base/SettingsStore.h"
#include "chain/StoreContext.h"
#include "db/Connection.h"

using namespace Qt::StringLiterals;

namespace zelmora::gui {

namespace {

// The store the window opens on, kept from the last choice of one.
QString lastStoreSetting()
{
    return settings::get(u"Zelmora"_s, u"Chain"_s, u"Store"_s);
}

} // namespace

QString StoreSelection::everyStoreText()
{
    return u"全部門市"_s;
}

StoreSelection::StoreSelection(QList<chain::StoreRecord> stores, const QString &preferred)
    : m_stores(std::move(stores))
{
    // The loop has no break, so if several stores share the preferred id the last one wins; with
    // no match m_entry stays 0, the first store.
    for (qsizetype i = 0; i < m_stores.size(); ++i) {
        if (m_stores.at(i).id == preferred)
            m_entry = int(i);
    }
}

StoreSelection StoreSelection::open(db::Connection &connection)
{
    // A database that is not central returns an empty selection, so isOffered is false and the
    // connection is left untouched.
    if (!chain::isCentralDatabase(connection))
        return {};
    StoreSelection selection(chain::readStores(connection), lastStoreSetting());
    if (!selection.isOffered())
        throw Error(u"中央資料庫還沒有門市的資料: 請先以 zelmora-report chain-sync 同步一家門市"_s);
    // The window reads the chain; the stores alone write into it.
    connection.makeReadOnly();
    chain::selectStore(connection, selection.store()->id);
    return selection;
}

QStringList StoreSelection::entries() const
{
    QStringList entries;
    for (const chain::StoreRecord &store : m_stores)
        entries.append(store.id);
    entries.append(everyStoreText());
    return entries;
}

void StoreSelection::choose(int entry)
{
    // An entry equal to the store count is valid because it is the every-store entry; for example,
    // 3 stores give entries 0 to 3.
    if (entry < 0 || entry > m_stores.size())
        return;
    m_entry = entry;
    // Choosing every store leaves the saved setting as it was, so the next start opens on the last
    // single store chosen.
    if (const chain::StoreRecord *chosen = store())
        settings::set(u"Zelmora"_s, u"Chain"_s, u"Store"_s, chosen->id);
}

bool StoreSelection::isEveryStore() const
{
    return isOffered() && m_entry == m_stores.size();
}

const chain::StoreRecord *StoreSelection::store() const
{
    return m_entry < m_stores.size() ? &m_stores.at(m_entry) : nullptr;
}

void StoreSelection::refresh(db::Connection &central)
{
    const QList<chain::StoreRecord> current = chain::readStores(central);
    // Only stores already listed are replaced, matched by id; stores added to the database since
    // open are not picked up.
    for (chain::StoreRecord &store : m_stores) {
        for (const chain::StoreRecord &now : current) {
            if (now.id == store.id)
                store = now;
        }
    }
}

QString StoreSelection::unavailableReason(const reports::ReportKind &report) const
{
    if (!isEveryStore() || chainReport(report))
        return {};
    return u"全部門市沒有這個報表: 請選擇一家門市"_s;
}

std::optional<chain::ChainKind> StoreSelection::chainReport(const reports::ReportKind &report) const
{
    return isEveryStore() ? report.chain : std::nullopt;
}

QString StoreSelection::behindLine(const QDate &last) const
{
    const chain::StoreRecord *chosen = store();
    if (!chosen || !chosen->isBehind(last))
        return {};
    chain::StoreFigures figures;
    figures.storeId = chosen->id;
    figures.syncedThrough = chosen->syncedThrough;
    return chain::behindLine(figures);
}

reports::ReportContext StoreSelection::context(const reports::ReportContext &base) const
{
    const chain::StoreRecord *chosen = store();
    return chosen ? chain::storeContext(base, *chosen) : base;
}

} // namespace zelmora::gui
