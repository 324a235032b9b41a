#pragma once

#include "Connection.h"

#include <QString>

#include <memory>
#include <optional>

namespace zelmora::db {

/// Builds gCntStr from the settings store (or GCNT in development mode), opens
/// the shared connection and sets the dialect. Ends the program when no
/// connection can be made.
bool basADODB_InitGCNT(const std::optional<QString> &apid = std::nullopt);

/// Opens a new connection into the variable passed; false (logged under
/// "ConnectADO") when it cannot be opened.
/// reason, when given, receives the driver's reason for a failure.
bool ConnectADO(const QString &connectionString, std::shared_ptr<Connection> &connection, QString *reason = nullptr);

/// Sets gDBType, gDateFunc, gDateQuot, gWildCard and gNewIDSQL from the
/// connection (the shared one when none is given) or from dbType.
void basADODB_SetDBType(Connection *connection = nullptr, const std::optional<QString> &dbType = std::nullopt);

/// The dialect table's selector for a provider name and connection string:
/// "POSTGRE" when "PostgreSQL" appears after the first character of the
/// string, else the first 7 characters of the provider upper-cased.
QString dialectSelector(const QString &provider, const QString &connectionString);

/// Symmetric scrambler of stored passwords: the same call scrambles and unscrambles.
QString Encrypt(const QString &text, const QString &key);

/// The scrambling key of stored passwords: a setting with a documented default.
QString scramblingKey();

} // namespace zelmora::db
