#pragma once

#include "Connection.h"
#include "base/Error.h"

#include <QString>

#include <memory>

namespace zelmora::db {

/// Opens a new connection into the variable passed; false when it cannot be
/// opened, with the failure in failure when one is given (the caller logs it
/// under "ConnectADO"). A relative database file is taken from baseFolder when
/// one is given.
bool openConnection(const QString &connectionString, std::shared_ptr<Connection> &connection,
                    Failure *failure = nullptr, const QString &baseFolder = {});

/// How a kind of server is written to: its type name, the current-time
/// function and the date quote ("'", "#" or "TO_DATE").
struct Dialect
{
    QString selector;
    QString dbType;
    QString dateFunction;
    QString dateQuote;
};

/// The dialect of a selector (see dialectSelector); "SQL_DB" for any other.
const Dialect &dialectFor(const QString &selector);
/// The dialect of an open connection.
const Dialect &dialectOf(const Connection &connection);

/// The dialect table's selector for a provider name and connection string:
/// "POSTGRE" when "PostgreSQL" appears after the first character of the
/// string, else the first 7 characters of the provider upper-cased.
QString dialectSelector(const QString &provider, const QString &connectionString);

} // namespace zelmora::db
