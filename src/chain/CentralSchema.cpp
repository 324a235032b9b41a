/*
 * Builds and reads the central PostgreSQL database that holds every store's report tables.
 * initCentralSchema makes a template schema with the store's own tables, then builds the
 * partitioned central tables with store_id in front of their key, their indexes and the table of
 * stores. registerStore adds one store's partitions, its schema of views and its row. selectStore
 * then points search_path at those views so unqualified report statements read one store.
 * initCentralSchema must run first, since tableColumns throws when the template lacks a table.
 */
#include "CentralSchema.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Schema.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

namespace zelmora::chain {

namespace {

// The store's own tables, as the store's schema makes them; the central
// tables copy their columns, defaults and collations.
const QString kTemplateSchema = u"zelmora_store"_s;

// A setting that is not there binds as the empty text, not as NULL.
QString notNull(const QString &text)
{
    // The columns of the stores table are NOT NULL, so a null QString has to become an empty one
    // before binding.
    return text.isNull() ? u""_s : text;
}

QString centralTable(const QString &table)
{
    // "OCHECK" becomes zelmora_chain.ocheck; the name is left unquoted, and PostgreSQL folds
    // unquoted names to lower case.
    return chainSchema() + u"."_s + table.toLower();
}

// Schema changes by two programs at once wait for each other.
void lockSchema(db::Connection &central)
{
    // A transaction-level advisory lock is held until commit or rollback, so callers take it
    // inside a Transaction. Every program hashes the same text and so waits on the same lock.
    central.execute(u"SELECT pg_advisory_xact_lock(hashtext('zelmora_chain'))"_s);
}

bool exists(db::Connection &central, const QString &qualifiedName)
{
    // to_regclass yields NULL for a missing name instead of raising an error, so the check cannot
    // abort the open transaction.
    db::Result result = central.executePrepared(u"SELECT to_regclass(?) IS NOT NULL AS found"_s, {qualifiedName});
    return !result.eof() && result.field(0).raw().toBool();
}

QString partitionName(const QString &table, const QString &storeId)
{
    // Quoting keeps the store id's case and characters: ("OCHECK", "S01") gives
    // zelmora_chain."ocheck_S01".
    return chainSchema() + u"."_s + quoteIdentifier(table.toLower() + u"_"_s + storeId);
}

} // namespace

const QList<ChainTable> &chainTables()
{
    // ORDERI has no key, so its central table gets no primary key.
    static const QList<ChainTable> tables = {
        {u"OCHECK"_s, {u"CheckNo"_s}, true},
        {u"ORDERI"_s, {}, true},
        {u"SHIFT"_s, {u"ShiftID"_s}, false},
        {u"xxCODE"_s, {u"CodeType"_s, u"Code"_s}, false},
        {u"xxPARAM"_s, {u"ParamID"_s}, false},
    };
    return tables;
}

QString chainSchema()
{
    return u"zelmora_chain"_s;
}

QString storeSchema(const QString &storeId)
{
    return quoteIdentifier(u"store_"_s + storeId);
}

QString quoteIdentifier(const QString &name)
{
    // Embedded quotes are doubled: a"b becomes "a""b".
    return u"\""_s + QString(name).replace(u"\""_s, u"\"\""_s) + u"\""_s;
}

QString quoteLiteral(const QString &text)
{
    // O'Neil becomes 'O''Neil'.
    return u"'"_s + QString(text).replace(u"'"_s, u"''"_s) + u"'"_s;
}

Transaction::Transaction(db::Connection &connection)
    : m_connection(connection)
{
    QSqlDatabase database = connection.database();
    if (!database.transaction())
        throw db::DbError(u"cannot begin a transaction: "_s + database.lastError().text());
    // m_open is set only after a successful begin, so the destructor never rolls back a
    // transaction that was never started.
    m_open = true;
}

Transaction::~Transaction()
{
    // This rollback undoes the work when an exception leaves the scope before commit.
    if (m_open)
        m_connection.database().rollback();
}

void Transaction::commit()
{
    QSqlDatabase database = m_connection.database();
    if (!database.commit()) {
        const QString reason = database.lastError().text();
        // After a failed commit the rollback happens here and m_open is cleared, so the destructor
        // does not roll back a second time.
        database.rollback();
        m_open = false;
        throw db::DbError(u"cannot commit: "_s + reason);
    }
    m_open = false;
}

std::shared_ptr<db::Connection> openCentral(const QString &connectionString)
{
    std::shared_ptr<db::Connection> central = db::Connection::open(connectionString);
    // The driver is checked after opening, and a connection to any other database is refused.
    if (central->database().driverName() != u"QPSQL"_s)
        throw db::DbError(u"the central database is a PostgreSQL database (Provider=PostgreSQL;…)"_s);
    // "already exists, skipping" on every run is no news.
    central->executeUpdate(u"SET client_min_messages = warning"_s);
    return central;
}

namespace {

// The store's rows under the report tables' names and columns. They read the
// store's partition itself: a filter on the partitioned table would be
// planned against every store's partition and checked on every row, which
// turns a day's small statements into parallel plans.
void replaceStoreViews(db::Connection &central, const QString &storeId)
{
    for (const ChainTable &table : chainTables()) {
        const QString name = table.name.toLower();
        // The column list comes from the template, so each view keeps the store's column order and
        // leaves store_id out.
        central.executeUpdate(u"CREATE OR REPLACE VIEW "_s + storeSchema(storeId) + u"."_s + name + u" AS SELECT "_s
                              + tableColumns(central, name).join(u", "_s) + u" FROM "_s
                              + partitionName(name, storeId));
    }
}

} // namespace

void initCentralSchema(db::Connection &central)
{
    Transaction transaction(central);
    lockSchema(central);
    central.executeUpdate(u"CREATE SCHEMA IF NOT EXISTS "_s + chainSchema());
    // The template is built only once, and the presence of its ocheck table marks that it is
    // already there.
    if (!exists(central, kTemplateSchema + u".ocheck"_s)) {
        central.executeUpdate(u"CREATE SCHEMA IF NOT EXISTS "_s + kTemplateSchema);
        // The store's schema goes where search_path points, its collation with it.
        central.executeUpdate(u"SET LOCAL search_path TO "_s + kTemplateSchema);
        db::createSchema(central.database());
    }
    for (const ChainTable &table : chainTables()) {
        const QString name = table.name.toLower();
        // LIKE copies columns and defaults but not the key. PostgreSQL requires a primary key on a
        // partitioned table to include the partition column, so OCHECK's key becomes (store_id,
        // CheckNo).
        QString columns = u"store_id VARCHAR(16) NOT NULL, LIKE "_s + kTemplateSchema + u"."_s + name
                          + u" INCLUDING DEFAULTS"_s;
        if (!table.key.isEmpty())
            columns += u", PRIMARY KEY (store_id, "_s + table.key.join(u", "_s) + u")"_s;
        // A table that already exists is left as it is.
        central.executeUpdate(u"CREATE TABLE IF NOT EXISTS "_s + centralTable(name) + u" ("_s + columns
                              + u") PARTITION BY LIST (store_id)"_s);
    }
    // A partition holds one store, so the store's own indexes serve it. The
    // chain's markdowns are the few items of a negative price: their own
    // index spares a pass over every item of the range.
    const QList<std::pair<QString, QString>> indexes = {
        {u"ix_ocheck_opdate"_s, u"ocheck (opdate)"_s},
        {u"ix_ocheck_shiftid"_s, u"ocheck (shiftid)"_s},
        {u"ix_orderi_opdate"_s, u"orderi (opdate)"_s},
        {u"ix_orderi_refcheckno"_s, u"orderi (refcheckno)"_s},
        {u"ix_orderi_markdown"_s, u"orderi (opdate) WHERE price < 0"_s},
    };
    for (const auto &[name, definition] : indexes)
        central.executeUpdate(u"CREATE INDEX IF NOT EXISTS "_s + name + u" ON "_s + chainSchema() + u"."_s + definition);
    central.executeUpdate(u"CREATE TABLE IF NOT EXISTS "_s + chainSchema()
                          + u".stores ("
                            u"store_id VARCHAR(16) NOT NULL PRIMARY KEY, "
                            u"customer_name VARCHAR(60) NOT NULL DEFAULT '', "
                            u"calendar VARCHAR(20) NOT NULL DEFAULT '', "
                            u"date_separator VARCHAR(4) NOT NULL DEFAULT '', "
                            u"amount_format VARCHAR(40) NOT NULL DEFAULT '', "
                            u"pos_id VARCHAR(10) NOT NULL DEFAULT '', "
                            u"day_start_hour INTEGER NOT NULL DEFAULT 6, "
                            u"business_date DATE, "
                            u"synced_through DATE, "
                            u"synced_at TIMESTAMP WITH TIME ZONE)"_s);
    // Stores registered by an older version get the views of this one.
    for (const StoreRecord &store : readStores(central))
        replaceStoreViews(central, store.id);
    // The commit also releases the advisory lock.
    transaction.commit();
}

QStringList tableColumns(db::Connection &central, const QString &table)
{
    // Columns are read from the template schema, with the table name in lower case to match the
    // folded names in information_schema.
    db::Result result = central.executePrepared(u"SELECT column_name FROM information_schema.columns "
                                                u"WHERE table_schema = ? AND table_name = ? ORDER BY ordinal_position"_s,
                                                {kTemplateSchema, table.toLower()});
    QStringList columns;
    for (; !result.eof(); result.next())
        columns.append(result.field(0).text());
    if (columns.isEmpty())
        throw db::DbError(u"the central database has no table %1: run chain-init first"_s.arg(table));
    return columns;
}

void registerStore(db::Connection &central, const QString &storeId, const StoreSettings &settings,
                   const QDate &businessDate)
{
    Transaction transaction(central);
    lockSchema(central);
    const QString schema = storeSchema(storeId);
    central.executeUpdate(u"CREATE SCHEMA IF NOT EXISTS "_s + schema);
    for (const ChainTable &table : chainTables()) {
        const QString name = table.name.toLower();
        // IF NOT EXISTS lets a store be registered again without touching its partitions or their
        // rows.
        central.executeUpdate(u"CREATE TABLE IF NOT EXISTS "_s + partitionName(name, storeId) + u" PARTITION OF "_s
                              + centralTable(name) + u" FOR VALUES IN ("_s + quoteLiteral(storeId) + u")"_s);
    }
    replaceStoreViews(central, storeId);
    // On a second registration the settings and business date are overwritten, while
    // synced_through and synced_at keep their stored values.
    central.executePrepared(
        u"INSERT INTO "_s + chainSchema()
            + u".stores (store_id, customer_name, calendar, date_separator, amount_format, pos_id, day_start_hour, "
              u"business_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (store_id) DO UPDATE SET "
              u"customer_name = EXCLUDED.customer_name, calendar = EXCLUDED.calendar, "
              u"date_separator = EXCLUDED.date_separator, amount_format = EXCLUDED.amount_format, "
              u"pos_id = EXCLUDED.pos_id, day_start_hour = EXCLUDED.day_start_hour, "
              u"business_date = EXCLUDED.business_date"_s,
        {storeId, notNull(settings.customerName), notNull(settings.calendar), notNull(settings.dateSeparator),
         notNull(settings.amountFormat), notNull(settings.posId), settings.dayStartHour, businessDate});
    transaction.commit();
}

namespace {

StoreRecord storeFrom(const db::Result &row)
{
    StoreRecord store;
    // Fields are read by name, so the row must come from the column list in selectStores.
    store.id = row.field(u"store_id"_s).text();
    store.settings.customerName = row.field(u"customer_name"_s).text();
    store.settings.calendar = row.field(u"calendar"_s).text();
    store.settings.dateSeparator = row.field(u"date_separator"_s).text();
    store.settings.amountFormat = row.field(u"amount_format"_s).text();
    store.settings.posId = row.field(u"pos_id"_s).text();
    store.settings.dayStartHour = row.field(u"day_start_hour"_s).raw().toInt();
    store.businessDate = db::readDate(row.field(u"business_date"_s).text());
    store.syncedThrough = db::readDate(row.field(u"synced_through"_s).text());
    return store;
}

QString selectStores()
{
    return u"SELECT store_id, customer_name, calendar, date_separator, amount_format, pos_id, day_start_hour, "
           u"business_date, synced_through FROM "_s
           + chainSchema() + u".stores"_s;
}

} // namespace

QList<StoreRecord> readStores(db::Connection &central)
{
    QList<StoreRecord> stores;
    // COLLATE "C" orders by code point whatever the database's collation is, so "B2" sorts before
    // "a1".
    for (db::Result rows = central.execute(selectStores() + u" ORDER BY store_id COLLATE \"C\""_s); !rows.eof(); rows.next())
        stores.append(storeFrom(rows));
    return stores;
}

std::optional<StoreRecord> readStore(db::Connection &central, const QString &storeId)
{
    db::Result row = central.executePrepared(selectStores() + u" WHERE store_id = ?"_s, {storeId});
    if (row.eof())
        return std::nullopt;
    return storeFrom(row);
}

void selectStore(db::Connection &central, const QString &storeId)
{
    // A plain SET, unlike SET LOCAL, lasts for the connection's session when no transaction is
    // open, so every later statement on this connection reads this store until the path is set
    // again.
    central.executeUpdate(u"SET search_path TO "_s + storeSchema(storeId));
}

} // namespace zelmora::chain
