#pragma once

#include "Decimal.h"
#include "startup/Error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

namespace zelmora::db {

/// A failure reported by the database driver, with its number and text.
class DbError : public Error
{
public:
    /// ADO's generic failure number, used when the driver gives none.
    static constexpr int kGenericNumber = -2147467259;
    explicit DbError(const QString &text, int number = kGenericNumber) : Error(text, number) {}
};

/// One field value of a result row.
class Value
{
public:
    Value() = default;
    explicit Value(QVariant raw) : m_raw(std::move(raw)) {}

    bool isNull() const { return m_raw.isNull(); }
    /// The value as text; NULL gives the empty text.
    QString text() const;
    /// The leading numeric part of the text; NULL and the empty text give 0.
    Decimal number() const;
    const QVariant &raw() const { return m_raw; }

private:
    QVariant m_raw;
};

/// A forward-only result, positioned on its first row.
class Result
{
public:
    Result() = default;
    explicit Result(QSqlQuery query);

    /// True when there is no current row (at once for an empty result).
    bool eof() const { return !m_onRow; }
    /// A field of the current row by name, without regard to letter case.
    /// Throws DbError when the result has no such field or no current row.
    Value field(const QString &name) const;
    /// A field of the current row by 0-based index.
    Value field(int index) const;
    int fieldCount() const;
    QString fieldName(int index) const;
    void next();
    void close();

private:
    QSqlQuery m_query;
    bool m_onRow = false;
};

/// A database connection opened from an ADO-style connection string
/// ("Provider=…;Data Source=…;…"). The provider picks the Qt driver.
class Connection
{
public:
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Opens the connection; throws DbError when it cannot be opened.
    static std::shared_ptr<Connection> open(const QString &connectionString, int timeoutSeconds = 10);

    /// Runs a statement that returns rows.
    Result execute(const QString &sql);
    /// Runs a statement that changes rows; returns the number of rows affected.
    int executeUpdate(const QString &sql);
    /// Runs a statement with "?" placeholders bound to the values, in order.
    Result executePrepared(const QString &sql, const QVariantList &values);

    /// The ADO provider name, read back ("SQLOLEDB", "MSDASQL", "Microsoft.Jet.OLEDB.4.0", "SQLite", "PostgreSQL").
    QString provider() const { return m_provider; }
    /// The connection string as given.
    QString connectionString() const { return m_connectionString; }
    /// The "Data Source" property: the file or server the connection reaches.
    QString dataSource() const { return m_dataSource; }
    bool isOpen() const;
    /// The Qt connection underneath (for tests and the demo generator).
    QSqlDatabase database() const;

private:
    Connection() = default;
    QString m_name;
    QString m_provider;
    QString m_connectionString;
    QString m_dataSource;
    bool m_sqlite = false;
};

/// The shared connection of the program; throws DbError when it is not open.
Connection &shared();

/// The connection string with the value of every password key replaced by "****",
/// for logs and message boxes.
QString maskPassword(const QString &connectionString);

} // namespace zelmora::db
