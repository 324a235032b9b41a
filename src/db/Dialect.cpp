#include "Dialect.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "base/Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

struct Dialect
{
    QString selector;
    QString dbType;
    QString dateFunc;
    QString dateQuot;
    QString wildCard;
    QString newIdSql;
};

const QList<Dialect> &dialects()
{
    static const QString identity = u" SELECT @@IDENTITY AS 'NewRNo' "_s;
    static const QString lastval = u" SELECT lastval() AS NewRNo "_s;
    static const QList<Dialect> table = {
        {u"SQLOLED"_s, u"MS_SQL"_s, u"getDate()"_s, u"'"_s, u"%"_s, identity},
        {u"MSDAORA"_s, u"ORACLE"_s, u"SYSDATE"_s, u"TO_DATE"_s, u"%"_s, identity},
        {u"MSDASQL"_s, u"PG_SQL"_s, u"now()"_s, u"'"_s, u"%"_s, lastval},
        {u"MICROSO"_s, u"ACCESS"_s, u"now()"_s, u"#"_s, u"%"_s, identity},
        {u"POSTGRE"_s, u"PG_SQL"_s, u"now()"_s, u"'"_s, u"%"_s, lastval},
        // The embedded database; getDate() is a function registered on every SQLite connection.
        {u"SQLITE"_s, u"SQLITE"_s, u"getDate()"_s, u"'"_s, u"%"_s, u" SELECT last_insert_rowid() AS NewRNo "_s},
        // Anything else.
        {QString(), u"SQL_DB"_s, u"getDate()"_s, u"'"_s, u"%"_s, identity},
    };
    return table;
}

} // namespace

bool openConnection(const QString &connectionString, std::shared_ptr<Connection> &connection, QString *reason,
                    const QString &baseFolder)
{
    connection.reset();
    try {
        connection = Connection::open(connectionString, 10, baseFolder);
        return true;
    } catch (...) {
        if (reason)
            *reason = currentErrorInfo().text;
        writeErrorLog(u"ConnectADO"_s);
        return false;
    }
}

QString dialectSelector(const QString &provider, const QString &connectionString)
{
    if (connectionString.indexOf(u"PostgreSQL"_s, 0, Qt::CaseInsensitive) >= 1)
        return u"POSTGRE"_s;
    return provider.left(7).toUpper();
}

void setDialect(Connection *connection, const std::optional<QString> &dbType)
{
    try {
        Connection &c = connection ? *connection : shared();
        QString selector = dialectSelector(c.provider(), c.connectionString());
        if (dbType)
            selector = *dbType;

        const QList<Dialect> &table = dialects();
        const Dialect *row = &table.last();
        for (const Dialect &d : table) {
            if (!d.selector.isEmpty() && d.selector == selector) {
                row = &d;
                break;
            }
        }
        ConnectionGlobals &g = app().conn;
        g.dateFunction = row->dateFunc;
        g.wildcard = row->wildCard;
        g.dateQuote = row->dateQuot;
        g.newIdSql = row->newIdSql;
        g.dbType = row->dbType;
    } catch (...) {
        logError(u"basADODB_SetDBType"_s);
    }
}

} // namespace zelmora::db
