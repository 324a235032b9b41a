#pragma once

#include "CentralSchema.h"

#include "reports/ReportContext.h"

namespace zelmora::db {
class Connection;
}

namespace zelmora::chain {

/// True when the connection's database is a chain's central database: a
/// PostgreSQL database holding the table of stores. Throws db::DbError when
/// the question itself fails.
bool isCentralDatabase(db::Connection &connection);

/// One store's report context on the central database, so that its reports
/// read as on the store's own database. Points the base's connection at the
/// store's views; keeps the base's connection, page, clock and user
/// interface; takes the store's settings as it synced them and its
/// parameters from its own rows. Throws db::DbError.
reports::ReportContext storeContext(const reports::ReportContext &base, const StoreRecord &store);

} // namespace zelmora::chain
