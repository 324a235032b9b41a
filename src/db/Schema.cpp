/*
 * Loads the schema script from the program's Qt resources, splits it into statements and runs them
 * one by one. On PostgreSQL it first adapts the case-insensitive collation the statements name.
 */
#include "Schema.h"

#include "Connection.h"
#include "base/Error.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

void exec(const QSqlDatabase &database, const QString &sql)
{
    QSqlQuery query(database);
    // The failed SQL follows the error text after a line break, so the message shows which
    // statement broke.
    if (!query.exec(sql))
        throw DbError(query.lastError().text() + u"\r\n"_s + sql);
}

} // namespace

QString schemaSql()
{
    QFile file(u":/zelmora/db/schema.sql"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"schema.sql is missing from the program's resources"_s);
    return QString::fromUtf8(file.readAll());
}

QStringList schemaStatements()
{
    static const QRegularExpression comment(u"--[^\\n]*"_s);
    QString text = schemaSql();
    // Each "--" comment is removed through to the end of its line before splitting, so comment
    // text never reaches a statement.
    text.remove(comment);
    QStringList statements;
    for (const QString &part : text.split(u';')) {
        const QString statement = part.trimmed();
        // Blank pieces, such as the text after the last semicolon, are dropped.
        if (!statement.isEmpty())
            statements.append(statement);
    }
    return statements;
}

void createSchema(const QSqlDatabase &database)
{
    QStringList statements = schemaStatements();
    if (database.driver() && database.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        // SQLite has NOCASE built in; PostgreSQL gets a case-insensitive ICU
        // collation of that name in the schema the tables go to, named with
        // that schema, since collations are not looked up in pg_temp.
        exec(database, u"CREATE COLLATION IF NOT EXISTS nocase "
                       u"(provider = icu, locale = 'und-u-ks-level2', deterministic = false)"_s);
        QSqlQuery query(database);
        if (!query.exec(u"SELECT quote_ident(current_schema())"_s) || !query.next())
            throw DbError(query.lastError().text());
        // quote_ident quotes the schema name only when needed, so with schema public this yields
        // "COLLATE public.nocase".
        const QString collation = u"COLLATE "_s + query.value(0).toString() + u".nocase"_s;
        for (QString &statement : statements)
            statement.replace(u"COLLATE NOCASE"_s, collation);
    }
    for (const QString &statement : statements)
        exec(database, statement);
}

} // namespace zelmora::db
