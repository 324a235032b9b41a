/*
 * Copies one store's tables into the central schema. The store is registered first, then its whole
 * tables are replaced in a single transaction. Each day in the range then gets its own transaction
 * to replace its per-day rows, and synced_through advances only across unbroken runs of days.
 * readRows maps the central columns onto the store's result by name, and replaceRows deletes the
 * old rows before copying the new ones in.
 */
#include "StoreSync.h"

#include "CopyIn.h"

#include "db/Connection.h"

using namespace Qt::StringLiterals;

namespace zelmora::chain {

namespace {

// The store's rows of a statement, in the central columns' order, with the store id first.
CopyRows readRows(db::Connection &store, const QString &table, const QString &sql, const QStringList &columns,
                  const QString &storeId)
{
    // An empty result returns no rows without checking the columns. Otherwise each central column
    // is matched to the store's column by name, ignoring case, and a missing one throws.
    db::Result result = store.execute(sql);
    CopyRows rows;
    if (result.eof())
        return rows;
    QList<int> positions;
    for (const QString &column : columns) {
        int found = -1;
        for (int i = 0; i < result.fieldCount() && found < 0; ++i) {
            if (result.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            throw Error(u"the store's table %1 has no column %2"_s.arg(table, column));
        positions.append(found);
    }
    // One field list is reused for every row; each row overwrites every slot after the store id.
    QList<std::optional<QString>> fields(columns.size() + 1);
    fields[0] = storeId;
    for (; !result.eof(); result.next()) {
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const db::Value value = result.field(positions[i]);
            fields[i + 1] = value.isNull() ? std::nullopt : std::optional<QString>(value.text());
        }
        rows.append(fields);
    }
    return rows;
}

// Deletes the store's matching rows and copies the new ones, inside whatever transaction the
// caller holds; with no rows this only deletes.
void replaceRows(db::Connection &central, const QString &table, const QString &condition, const QStringList &columns,
                 const CopyRows &rows)
{
    const QString target = chainSchema() + u"."_s + table.toLower();
    central.executeUpdate(u"DELETE FROM "_s + target + u" WHERE "_s + condition);
    if (rows.count() > 0)
        copyIn(central, target, QStringList{u"store_id"_s} + columns, rows);
}

// Tables marked perDay are left to the daily loop in syncStore.
void copyWholeTables(db::Connection &store, db::Connection &central, const QString &storeId)
{
    Transaction transaction(central);
    for (const ChainTable &table : chainTables()) {
        if (table.perDay)
            continue;
        const QStringList columns = tableColumns(central, table.name);
        const CopyRows rows = readRows(store, table.name, u"SELECT * FROM "_s + table.name, columns, storeId);
        replaceRows(central, table.name, u"store_id = "_s + quoteLiteral(storeId), columns, rows);
    }
    transaction.commit();
}

// Invalid when the store has no checks.
QDate firstDayOf(db::Connection &store)
{
    db::Result result = store.execute(u"SELECT min(OPDate) AS FirstDay FROM OCHECK"_s);
    return result.eof() ? QDate() : db::readDate(result.field(0).text());
}

} // namespace

// The range defaults to the day after the synced day, or the store's first check day, through the
// last closed day. The end is clipped to the last closed day. A day outside the unbroken run is
// still copied but does not move synced_through.
SyncSummary syncStore(db::Connection &store, db::Connection &central, const SyncRequest &request,
                      const DaySynced &daySynced)
{
    const QString &id = request.storeId;
    registerStore(central, id, request.settings, request.businessDate);
    copyWholeTables(store, central, id);

    SyncSummary summary;
    // A store the central database does not return gives a default record and so an invalid synced
    // day.
    QDate through = readStore(central, id).value_or(StoreRecord{}).syncedThrough;
    // The business day itself is still open, so the last closed day is the one before it.
    const QDate lastClosed = request.businessDate.addDays(-1);
    const QDate firstDay = firstDayOf(store);
    QDate from = request.from.value_or(through.isValid() ? through.addDays(1) : firstDay);
    QDate to = request.to.value_or(lastClosed);
    if (to > lastClosed) {
        summary.openDaysLeftOut = true;
        to = lastClosed;
    }

    QList<std::pair<QString, QStringList>> dayTables;
    for (const ChainTable &table : chainTables()) {
        if (table.perDay)
            dayTables.append({table.name, tableColumns(central, table.name)});
    }
    const QString stores = chainSchema() + u".stores"_s;
    // An invalid start, as when the store has no checks and no start was given, skips the loop.
    for (QDate day = from; from.isValid() && day <= to; day = day.addDays(1)) {
        // The store's day is written in the store's date style, the central day in the default
        // style.
        const QString storeDay = db::sqlDate(day, request.storeDates);
        const QString centralDay = db::sqlDate(day, db::DateStyle{});
        Transaction transaction(central);
        qint64 checks = 0;
        qint64 items = 0;
        for (const auto &[table, columns] : std::as_const(dayTables)) {
            const CopyRows rows = readRows(store, table, u"SELECT * FROM "_s + table + u" WHERE OPDate = "_s + storeDay,
                                           columns, id);
            replaceRows(central, table, u"store_id = "_s + quoteLiteral(id) + u" AND opdate = "_s + centralDay,
                        columns, rows);
            (table == u"OCHECK"_s ? checks : items) += rows.count();
        }
        // The run of synced days grows only without a gap, so a report
        // never takes a missing day for a quiet one.
        const bool extends = through.isValid() ? day == through.addDays(1) : day == firstDay;
        // synced_at is stamped for every copied day, whether or not the run extends.
        central.executePrepared(u"UPDATE "_s + stores + u" SET synced_at = now()"_s
                                    + (extends ? u", synced_through = ?"_s : QString()) + u" WHERE store_id = ?"_s,
                                extends ? QVariantList{day, id} : QVariantList{id});
        transaction.commit();
        if (extends)
            through = day;
        ++summary.days;
        summary.checks += checks;
        summary.items += items;
        if (!summary.firstDay.isValid())
            summary.firstDay = day;
        summary.lastDay = day;
        if (daySynced)
            daySynced(day, checks, items);
    }
    // A store without checks has nothing to wait for: every closed day is there.
    if (!through.isValid() && !firstDay.isValid() && lastClosed.isValid()) {
        central.executePrepared(u"UPDATE "_s + stores + u" SET synced_through = ? WHERE store_id = ?"_s, {lastClosed, id});
        through = lastClosed;
    }
    summary.syncedThrough = through;
    return summary;
}

} // namespace zelmora::chain
