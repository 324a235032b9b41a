/*
 * Maps a connection to the SQL dialect used when building statements. dialectSelector reduces the
 * provider name and connection string to a short key, dialectFor looks that key up in a fixed
 * table, and dialectOf chains the two for an open connection. openConnection reports a failed open
 * through its return value and failure instead of throwing.
 */
#include "Dialect.h"


using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

const QList<Dialect> &dialects()
{
    // Rows are searched from the top and the first match wins. The row with the empty selector is
    // the fallback and must stay last, because dialectFor returns table.last() when nothing
    // matches.
    static const QList<Dialect> table = {
        {u"SQLOLED"_s, u"MS_SQL"_s, u"getDate()"_s, u"'"_s},
        {u"MSDAORA"_s, u"ORACLE"_s, u"SYSDATE"_s, u"TO_DATE"_s},
        {u"MSDASQL"_s, u"PG_SQL"_s, u"now()"_s, u"'"_s},
        {u"MICROSO"_s, u"ACCESS"_s, u"now()"_s, u"#"_s},
        {u"POSTGRE"_s, u"PG_SQL"_s, u"now()"_s, u"'"_s},
        // The embedded database; getDate() is a function registered on every SQLite connection.
        {u"SQLITE"_s, u"SQLITE"_s, u"getDate()"_s, u"'"_s},
        // Anything else.
        {QString(), u"SQL_DB"_s, u"getDate()"_s, u"'"_s},
    };
    return table;
}

} // namespace

bool openConnection(const QString &connectionString, std::shared_ptr<Connection> &connection, Failure *failure,
                    const QString &baseFolder)
{
    connection.reset();
    if (auto failed = attempt(FailedStep::Connection,
                              [&] { connection = Connection::open(connectionString, 10, baseFolder); })) {
        connection.reset();
        if (failure)
            *failure = *failed;
        return false;
    }
    return true;
}

QString dialectSelector(const QString &provider, const QString &connectionString)
{
    // A match at position 0 does not count, so a string that starts with "PostgreSQL" falls
    // through to the provider name.
    if (connectionString.indexOf(u"PostgreSQL"_s, 0, Qt::CaseInsensitive) >= 1)
        return u"POSTGRE"_s;
    return provider.left(7).toUpper();
}

const Dialect &dialectFor(const QString &selector)
{
    const QList<Dialect> &table = dialects();
    for (const Dialect &d : table) {
        if (!d.selector.isEmpty() && d.selector == selector)
            return d;
    }
    return table.last();
}

const Dialect &dialectOf(const Connection &connection)
{
    return dialectFor(dialectSelector(connection.provider(), connection.connectionString()));
}

} // namespace zelmora::db
