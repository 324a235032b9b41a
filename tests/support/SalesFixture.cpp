/*
 * Builds the sales schema in a fresh SQLite file or in a server schema, and adds rows to its
 * tables through the one connection the fixture holds. Each row helper funnels into exec, which
 * sends a plain statement when no values are given and a prepared one otherwise; check, item and
 * the other helpers fill in their table's key columns. makeShared installs the same connection as
 * the application's shared one for the code under test.
 */
#include "SalesFixture.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "startup/ConnectionSetup.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace zelmora::support {

// A QVariant typed as QString but holding no value, unlike a default QVariant, which has no type
// at all.
QVariant null()
{
    return QVariant(QMetaType::fromType<QString>());
}

SalesFixture SalesFixture::createFile(const QString &path)
{
    QFile::remove(path);
    // Opening does not make a database that is not there.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(u"cannot create %1: %2"_s.arg(path, file.errorString()));
    file.close();
    // The path is quoted as a connection-string value before it is joined in.
    SalesFixture fixture(db::Connection::open(u"Provider=SQLite;Data Source="_s + db::quoteConnectionValue(path)));
    // A throwaway file needs no flush to disk.
    fixture.exec(u"PRAGMA synchronous = OFF"_s);
    db::createSchema(fixture.connection().database());
    return fixture;
}

SalesFixture SalesFixture::onServer(const QString &connectionString, const QString &schema)
{
    SalesFixture fixture(db::Connection::open(connectionString));
    // Keeps the server's notices, such as those from DROP SCHEMA IF EXISTS, out of the test
    // output.
    fixture.exec(u"SET client_min_messages TO warning"_s);
    // pg_temp is the session's own temporary schema, so it is only put on the search path; any
    // other name is dropped with its contents and made anew.
    if (schema != u"pg_temp"_s) {
        fixture.exec(u"DROP SCHEMA IF EXISTS %1 CASCADE"_s.arg(schema));
        fixture.exec(u"CREATE SCHEMA "_s + schema);
    }
    fixture.exec(u"SET search_path TO "_s + schema);
    db::createSchema(fixture.connection().database());
    return fixture;
}

void SalesFixture::makeShared() const
{
    // The fixture and app() then share one connection, so rows the fixture inserts are seen by the
    // code under test; setDialect runs once the shared connection is set.
    app().conn.shared = m_connection;
    startup::setDialect();
}

void SalesFixture::exec(const QString &sql, const QVariantList &values) const
{
    if (values.isEmpty())
        m_connection->executeUpdate(sql);
    else
        m_connection->executePrepared(sql, values);
}

void SalesFixture::insert(const QString &table, const QVariantHash &fields) const
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    // Column names and placeholders are appended in the same pass as the values, so they line up
    // whatever order the hash gives.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        columns.append(it.key());
        marks.append(u"?"_s);
        values.append(it.value());
    }
    exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s)), values);
}

void SalesFixture::check(const QString &checkNo, const QVariantHash &fields) const
{
    QVariantHash row = fields;
    // Overrides any CheckNo already in fields.
    row.insert(u"CheckNo"_s, checkNo);
    insert(u"OCHECK"_s, row);
}

void SalesFixture::item(const QString &checkNo, const QVariantHash &fields) const
{
    QVariantHash row = fields;
    row.insert(u"RefCheckNo"_s, checkNo);
    insert(u"ORDERI"_s, row);
}

void SalesFixture::shift(const QString &shiftId, const QString &name, const QString &from, const QString &to) const
{
    QVariantHash row{{u"ShiftID"_s, shiftId}, {u"ShiftName"_s, name}};
    // A time left empty leaves its column out, so the column's default applies.
    if (!from.isEmpty())
        row.insert(u"TimeB"_s, from);
    if (!to.isEmpty())
        row.insert(u"TimeE"_s, to);
    insert(u"SHIFT"_s, row);
}

void SalesFixture::code(const QString &type, const QString &code, const QString &description) const
{
    exec(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES (?, ?, ?)"_s, {type, code, description});
}

void SalesFixture::payTypeNames(const QStringList &names) const
{
    // Codes follow the position, counting from 1, and an empty name skips its code without
    // shifting the rest: {"Cash", "", "Card"} gives codes 1 and 3.
    for (int i = 0; i < names.size(); ++i) {
        if (!names.at(i).isEmpty())
            code(u"PayType"_s, QString::number(i + 1), names.at(i));
    }
}

void SalesFixture::param(const QString &id, const QVariant &value) const
{
    exec(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"_s, {id, value});
}

void SalesFixture::user(const QString &userId, const QString &group, const QVariant &password) const
{
    exec(u"INSERT INTO ID_User (UserID, GrpID, UserPWD) VALUES (?, ?, ?)"_s, {userId, group, password});
}

void SalesFixture::right(const QString &group, const QString &appId, const QString &program,
                         const QString &flags) const
{
    // One character per flag, in the order R, A, D, U, Q, P: flags "YN" give RFlag Y, AFlag N and
    // four empty flags; characters past the sixth are ignored.
    QVariantList values = {group, appId, program};
    // A flag left out is the empty text, as the column's default.
    for (int i = 0; i < 6; ++i)
        values.append(i < flags.size() ? flags.mid(i, 1) : u""_s);
    exec(u"INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag)"
         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
         values);
}

void SalesFixture::message(const QString &id, const QVariant &text) const
{
    exec(u"INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"_s, {id, text});
}

} // namespace zelmora::support
