#pragma once

#include <QString>

#include <optional>

namespace zelmora::db {
class Connection;
}

namespace zelmora::startup {

/// The program's shared connection; throws db::DbError when it is not open.
db::Connection &sharedConnection();

/// Sets the date quote of the start-up globals from the shared connection's
/// dialect; without a connection it logs "basADODB_SetDBType" and keeps it.
void setDialect();

/// Builds connectionString from the settings store (or GCNT in development mode), opens
/// the shared connection and sets the dialect. Ends the program when no
/// connection can be made.
bool openSharedConnection(const std::optional<QString> &apid = std::nullopt);

/// Opens the shared connection on a connection string and sets the dialect,
/// as both programs do. A relative SQLite or Jet file is taken from
/// fileFolder, whichever folder is current: the program's folder for a
/// stored string, so that it names the same file from both programs. False
/// when it cannot be opened, with the driver's reason in openFailure.
bool connectShared(const QString &connectionString, const QString &fileFolder);

/// Symmetric scrambler of stored passwords: the same call scrambles and unscrambles.
QString scramble(const QString &text, const QString &key);

/// The scrambling key of stored passwords: a setting with a documented default.
QString scramblingKey();

} // namespace zelmora::startup
