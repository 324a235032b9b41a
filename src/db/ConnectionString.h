#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zelmora::db {

/// A connection string's keys and values: keys without regard to case,
/// values unquoted ('…', "…" and ODBC's {…}).
class ConnectionString
{
public:
    struct Pair
    {
        QString key;
        QString value;
    };
    explicit ConnectionString(const QString &text);
    /// The value of the first key that matches one of the names, or empty.
    QString value(const QStringList &names) const;
    bool contains(const QStringList &names) const;
    const QList<Pair> &pairs() const { return m_pairs; }

private:
    QList<Pair> m_pairs;
};

/// How a connection string is opened: the Qt driver and what it is given.
struct DriverChoice
{
    /// The ADO provider name as given ("SQLite" for a bare file path,
    /// "MSDASQL" when the string names no provider, as ADO does).
    QString provider;
    /// The "Data Source" property as given: the file, server or DSN.
    QString dataSource;
    /// "QSQLITE", "QPSQL" or "QODBC".
    QString driver;
    /// The file (QSQLITE), the database (QPSQL) or the ODBC connection string (QODBC).
    QString databaseName;
    QString hostName;
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;
    /// The Jet provider: the file is an SQLite database or an Access file,
    /// told apart by its first bytes when it is opened.
    bool jet = false;
};

/// Parses an ADO-style connection string and picks the driver. A relative
/// file of the SQLite and Jet providers is taken from baseFolder when one is
/// given, else from the current folder. Throws DbError when the string names
/// a provider that has no driver here.
DriverChoice chooseDriver(const QString &connectionString, int timeoutSeconds = 10, const QString &baseFolder = {});

/// A value as a connection string must hold it: unchanged when plain, else
/// in double quotes with inner double quotes doubled, so that ";", "=",
/// quotes, braces and outer blanks read back as they were.
QString quoteConnectionValue(const QString &value);

/// The connection string with the value of every password key replaced by "****",
/// for logs and message boxes.
QString maskPassword(const QString &connectionString);

/// A driver's message with every password of the connection string, and
/// every key=value that names one, replaced by "****".
QString maskSecrets(QString text, const QString &connectionString, const DriverChoice &choice);

} // namespace zelmora::db
