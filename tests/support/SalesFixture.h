#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <memory>

namespace zelmora::support {

/// NULL for a field of a fixture row (a null text, which every driver binds).
QVariant null();

/// A sales database of the embedded schema for a test, and small helpers to
/// fill it. Columns a row leaves out take the schema's defaults (the empty
/// text, 0; OPDate, RefKPType and ItemType NULL). The helpers throw DbError.
class SalesFixture
{
public:
    /// A new SQLite file (one already there is replaced) holding the schema.
    static SalesFixture createFile(const QString &path);
    /// An empty schema of its own on a PostgreSQL server, made the session's
    /// search path, holding the embedded schema; "pg_temp" gives the
    /// session's own tables, which go with the connection.
    static SalesFixture onServer(const QString &connectionString, const QString &schema);

    db::Connection &connection() const { return *m_connection; }
    const std::shared_ptr<db::Connection> &sharedConnection() const { return m_connection; }
    /// Makes it the program's shared connection, with the dialect start-up sets.
    void makeShared() const;

    void exec(const QString &sql, const QVariantList &values = {}) const;
    /// One row of a table, its fields by column name.
    void insert(const QString &table, const QVariantHash &fields) const;
    void check(const QString &checkNo, const QVariantHash &fields = {}) const;
    void item(const QString &checkNo, const QVariantHash &fields = {}) const;
    /// A shift; hours left out stay empty.
    void shift(const QString &shiftId, const QString &name, const QString &from = {}, const QString &to = {}) const;
    void code(const QString &type, const QString &code, const QString &description) const;
    /// The names of payment types 1, 2, …; an empty name leaves its type out.
    void payTypeNames(const QStringList &names) const;
    void param(const QString &id, const QVariant &value) const;
    void user(const QString &userId, const QString &group, const QVariant &password = QString()) const;
    /// A group's rights to a program: flags in the order R, A, D, U, Q, P.
    void right(const QString &group, const QString &appId, const QString &program, const QString &flags) const;
    void message(const QString &id, const QVariant &text) const;

private:
    explicit SalesFixture(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}
    std::shared_ptr<db::Connection> m_connection;
};

} // namespace zelmora::support
