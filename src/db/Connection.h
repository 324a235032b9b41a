#pragma once

#include "ConnectionString.h"
#include "Decimal.h"
#include "base/Error.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace zelmora::db {

/// A failure reported by the database driver, with its number and text.
class DbError : public Error
{
public:
    /// ADO's generic failure number, used when the driver gives none.
    static constexpr int kGenericNumber = -2147467259;
    /// ADO: "Either BOF or EOF is True, or the current record has been deleted."
    static constexpr int kNoCurrentRow = -2146825267;
    /// ADO: "Item cannot be found in the collection corresponding to the requested name or ordinal."
    static constexpr int kNoSuchField = -2146825023;
    /// ADO: "Provider cannot be found. It may not be properly installed."
    static constexpr int kNoProvider = -2146824582;
    explicit DbError(const QString &text, int number = kGenericNumber) : Error(text, number) {}
};

/// One field value of a result row.
class Value
{
public:
    Value() = default;
    /// statement: the query the value came from, named when it cannot be read.
    explicit Value(QVariant raw, QString statement = {}) : m_raw(std::move(raw)), m_statement(std::move(statement)) {}

    bool isNull() const { return m_raw.isNull(); }
    /// The value as text; NULL gives the empty text. A floating-point value
    /// (SQLite keeps NUMERIC amounts as REAL) gives 15 significant digits in
    /// plain notation, so that 1234.4999999999998 reads as "1234.5".
    QString text() const;
    /// The leading numeric part of the text; NULL and the empty text give 0.
    /// Throws AmountOutOfRange, naming the query, for a number past the exact range.
    Decimal number() const;
    const QVariant &raw() const { return m_raw; }

private:
    QVariant m_raw;
    QString m_statement;
};

/// A forward-only result, positioned on its first row. The rows are fetched
/// when the statement runs, so other statements may run on the same
/// connection while a result is being read.
class Result
{
public:
    Result() = default;
    /// Takes every row of an executed query.
    explicit Result(QSqlQuery query);

    /// True when there is no current row (at once for an empty result).
    bool eof() const { return m_row >= m_rows.size(); }
    /// A field of the current row by name, without regard to letter case.
    /// Throws DbError when the result has no such field or no current row.
    Value field(const QString &name) const;
    /// A field of the current row by 0-based index.
    Value field(int index) const;
    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int index) const;
    void next();
    void close();

private:
    QString m_statement;
    QStringList m_names;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
};

/// A database connection opened from an ADO-style connection string
/// ("Provider=…;Data Source=…;…"). The provider picks the Qt driver:
/// SQLite → QSQLITE (an existing file only), PostgreSQL → QPSQL,
/// SQLOLEDB → QODBC with FreeTDS, MSDASQL → QODBC with the rest of the
/// string, Microsoft.Jet.OLEDB → QSQLITE for an SQLite file or a read-only
/// in-memory copy of an Access file.
class Connection
{
public:
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Opens the connection; throws DbError when it cannot be opened. The
    /// error text never holds a password of the connection string. A
    /// relative database file is taken from baseFolder when one is given; a
    /// database file that is not there is an error, never created.
    static std::shared_ptr<Connection> open(const QString &connectionString, int timeoutSeconds = 10,
                                            const QString &baseFolder = {});

    /// Makes the connection refuse every write from here on: SQLite reopens
    /// the file read-only, a PostgreSQL session makes its transactions
    /// read-only, ODBC asks the driver for read-only access. Throws DbError
    /// (passwords masked) when the connection cannot be reopened so.
    void makeReadOnly();

    /// Runs a statement that returns rows.
    Result execute(const QString &sql);
    /// Runs a statement that changes rows; returns the number of rows affected.
    int executeUpdate(const QString &sql);
    /// Runs a statement with "?" placeholders bound to the values, in order.
    Result executePrepared(const QString &sql, const QVariantList &values);
    /// The last statement given to run on the open connection, as given
    /// (before any dialect's translation), whether it ran or failed.
    const QString &lastStatement() const { return m_lastStatement; }

    /// The ADO provider name, read back ("SQLOLEDB", "MSDASQL", "Microsoft.Jet.OLEDB.4.0", "SQLite", "PostgreSQL").
    QString provider() const { return m_provider; }
    /// The connection string as given.
    QString connectionString() const { return m_connectionString; }
    /// The "Data Source" property: the file or server the connection reaches.
    QString dataSource() const { return m_dataSource; }
    bool isOpen() const;
    /// True when the statements run on SQLite (an SQLite file or an Access copy).
    bool isSqlite() const { return m_sqlite; }
    /// The Qt connection underneath (for tests and the demo generator).
    QSqlDatabase database() const;

private:
    Connection() = default;
    QSqlQuery run(const QString &sql, const QVariantList *values);

    QString m_name;
    QString m_lastStatement;
    QString m_provider;
    QString m_connectionString;
    QString m_dataSource;
    bool m_sqlite = false;
};


} // namespace zelmora::db
