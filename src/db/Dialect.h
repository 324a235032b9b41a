#pragma once

#include "Connection.h"

#include <QString>

#include <memory>
#include <optional>

namespace zelmora::db {

/// Opens a new connection into the variable passed; false (logged under
/// "ConnectADO") when it cannot be opened.
/// reason, when given, receives the driver's reason for a failure. A relative
/// database file is taken from baseFolder when one is given.
bool openConnection(const QString &connectionString, std::shared_ptr<Connection> &connection, QString *reason = nullptr,
                    const QString &baseFolder = {});

/// Sets dbType, dateFunction, dateQuote, wildcard and newIdSql from the
/// connection (the shared one when none is given) or from dbType.
void setDialect(Connection *connection = nullptr, const std::optional<QString> &dbType = std::nullopt);

/// The dialect table's selector for a provider name and connection string:
/// "POSTGRE" when "PostgreSQL" appears after the first character of the
/// string, else the first 7 characters of the provider upper-cased.
QString dialectSelector(const QString &provider, const QString &connectionString);

} // namespace zelmora::db
