#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zelmora::db {
class Connection;
}

namespace zelmora::chain {

/// A table the reports read, as the central database keeps it for every store.
struct ChainTable
{
    QString name;
    /// The store's own key, which the central key puts after the store id.
    QStringList key;
    /// Copied per business day (by OPDate) rather than whole.
    bool perDay = false;
};

/// OCHECK and ORDERI per day; SHIFT, xxCODE and xxPARAM whole.
const QList<ChainTable> &chainTables();

/// The schema of the central tables and the table of stores.
QString chainSchema();
/// The schema of one store's views, named for the store.
QString storeSchema(const QString &storeId);
/// A name as a PostgreSQL identifier, in double quotes.
QString quoteIdentifier(const QString &name);
/// A text as an SQL literal, in single quotes.
QString quoteLiteral(const QString &text);

/// What a store's reports take from its own installation besides its
/// database, kept with the store so that its reports read the same from the
/// central database.
struct StoreSettings
{
    /// The settings file's store name (CustName), for a store without StoreID.
    QString customerName;
    QString calendar;
    QString dateSeparator;
    QString amountFormat;
    QString posId;
    int dayStartHour = 6;
};

/// A row of the table of stores.
struct StoreRecord
{
    QString id;
    StoreSettings settings;
    /// The store's current business date at its last sync.
    QDate businessDate;
    /// The last day of the unbroken run of synced days; invalid when none.
    QDate syncedThrough;
    /// The central database lacks some of the store's days up to last.
    bool isBehind(const QDate &last) const
    {
        return last.isValid() && (!syncedThrough.isValid() || last > syncedThrough);
    }
};

/// Opens the central database (PostgreSQL) with the server's notices kept
/// to warnings. Throws db::DbError, the password masked.
std::shared_ptr<db::Connection> openCentral(const QString &connectionString);

/// Creates the central schema when it is not there: the store's tables as a
/// template, the central tables with a store id in front of their key,
/// partitioned by store, and the table of stores. Safe to run again.
/// Throws db::DbError; a half-made schema is rolled back.
void initCentralSchema(db::Connection &central);

/// Makes the central database ready for a store: its partitions, its schema
/// of views with the report tables' names and its row in the table of
/// stores (settings and business date as given). Idempotent.
void registerStore(db::Connection &central, const QString &storeId, const StoreSettings &settings,
                   const QDate &businessDate);

/// Every store of the central database, by id.
QList<StoreRecord> readStores(db::Connection &central);
/// One store; empty when the central database does not know it.
std::optional<StoreRecord> readStore(db::Connection &central, const QString &storeId);

/// Points the connection's unqualified table names at one store's views,
/// so that the reports' statements read that store's rows only.
void selectStore(db::Connection &central, const QString &storeId);

/// The columns of a report table in the store's order, lower case.
QStringList tableColumns(db::Connection &central, const QString &table);

} // namespace zelmora::chain

namespace zelmora::chain {

/// A transaction on a connection, rolled back unless committed.
class Transaction
{
public:
    /// Begins; throws db::DbError when it cannot.
    explicit Transaction(db::Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    /// Throws db::DbError when the commit fails; the transaction is then rolled back.
    void commit();

private:
    db::Connection &m_connection;
    bool m_open = false;
};

} // namespace zelmora::chain
