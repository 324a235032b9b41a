/*
 * Opens Qt SQL connections from ADO-style connection strings and wraps their statements and
 * results. Connection::open has chooseDriver turn the string into a Qt driver and its settings,
 * checks that the file and the driver exist, and registers a uniquely named Qt connection. For
 * SQLite it also registers the dialect's functions, then either imports an Access file into memory
 * or probes the file. Every statement goes through run, which translates the SQL for SQLite;
 * Result copies every row into memory at once, and Value turns each field into text or a Decimal.
 * A Connection owns its named Qt connection and removes it when destroyed.
 */
#include "Connection.h"

#include "AccessImport.h"
#include "SqliteDialect.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

// ADO: "Operation is not allowed when the object is closed."
constexpr int kObjectClosed = -2146824584;

// Prefers the database's own text, then the driver's, then a fixed text. The native code becomes
// the number only when it is a nonzero integer, so a code such as "HY000" or "0" gives
// kGenericNumber.
DbError errorFrom(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = u"Unknown database error"_s;
    bool ok = false;
    const int number = error.nativeErrorCode().toInt(&ok);
    return DbError(text, ok && number != 0 ? number : DbError::kGenericNumber);
}

// 15 significant digits, as SQLite prints a REAL, in plain notation.
QString doubleText(double value, int digits)
{
    // Infinity and NaN come back in QString::number's own spelling, with no digit limit.
    if (!std::isfinite(value))
        return QString::number(value);
    const QString shortForm = QString::number(value, 'g', digits);
    // A 'g' form without an exponent is already plain notation.
    if (!shortForm.contains(u'e'))
        return shortForm;
    // Rebuilds the digits without the exponent. Example with 15 digits: 1.5e20 gives
    // "1.50000000000000e+20", so the exponent is 20 and the mantissa is "150000000000000". Those
    // 15 digits are fewer than 21, so six zeros are appended.
    const QString scientific = QString::number(value, 'e', digits - 1);
    const qsizetype ePos = scientific.indexOf(u'e');
    const int exponent = scientific.mid(ePos + 1).toInt();
    QString mantissa = scientific.left(ePos);
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa.remove(0, 1);
    mantissa.remove(u'.');
    QString plain;
    if (exponent >= 0) {
        if (mantissa.size() <= exponent + 1)
            plain = mantissa + QString(exponent + 1 - mantissa.size(), u'0');
        else
            plain = mantissa.left(exponent + 1) + u'.' + mantissa.mid(exponent + 1);
    } else {
        // Negative exponent: 1.25e-7 gives "0." followed by six zeros and the mantissa
        // "125000000000000", and the trimming below leaves "0.000000125".
        plain = u"0."_s + QString(-exponent - 1, u'0') + mantissa;
    }
    // Trailing zeros are dropped only after a decimal point, so the zeros of a whole number stay.
    if (plain.contains(u'.')) {
        while (plain.endsWith(u'0'))
            plain.chop(1);
        if (plain.endsWith(u'.'))
            plain.chop(1);
    }
    return negative ? u'-' + plain : plain;
}

} // namespace

// --- Connection ----------------------------------------------------------------

Connection::~Connection()
{
    // An object with no name never registered a Qt connection, so there is nothing to remove.
    if (m_name.isEmpty())
        return;
    {
        // The handle lives only in this block, so no QSqlDatabase copy from this function is still
        // held when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

std::shared_ptr<Connection> Connection::open(const QString &connectionString, int timeoutSeconds,
                                             const QString &baseFolder)
{
    // Atomic, so connections opened at the same time on different threads still get distinct
    // names.
    static QAtomicInt counter;
    const DriverChoice choice = chooseDriver(connectionString, timeoutSeconds, baseFolder);

    bool accessFile = false;
    // A Jet file must exist. It is imported only when it lacks SQLite's header; an SQLite file
    // named under a Jet provider is opened directly.
    if (choice.jet) {
        if (choice.databaseName.isEmpty() || !QFileInfo(choice.databaseName).isFile())
            throw DbError(u"Could not find file '"_s + choice.databaseName + u"'."_s);
        accessFile = !isSqliteFile(choice.databaseName);
    } else if (choice.driver == u"QSQLITE"_s && choice.databaseName != u":memory:"_s
               && !QFileInfo::exists(choice.databaseName)) {
        // SQLite would create an empty database, which then fails later for want of its tables.
        throw DbError(u"database file not found: "_s + QDir::toNativeSeparators(choice.databaseName));
    }
    // Checked before addDatabase, so a missing driver registers no Qt connection.
    if (!QSqlDatabase::isDriverAvailable(choice.driver))
        throw DbError(u"Provider cannot be found. It may not be properly installed. ("_s + choice.driver + u")"_s,
                      DbError::kNoProvider);

    // Uses new rather than make_shared because the constructor is private. From here on, any throw
    // destroys the object, and its destructor removes the Qt connection added below.
    std::shared_ptr<Connection> connection(new Connection);
    // fetchAndAddRelaxed returns the previous value, so the first name ends in 1.
    connection->m_name = u"zelmora-db-"_s + QString::number(counter.fetchAndAddRelaxed(1) + 1);
    connection->m_provider = choice.provider;
    connection->m_connectionString = connectionString;
    connection->m_dataSource = choice.dataSource;
    connection->m_sqlite = choice.driver == u"QSQLITE"_s;

    QSqlDatabase db = QSqlDatabase::addDatabase(choice.driver, connection->m_name);
    // An Access file is opened as an empty in-memory SQLite database, which the import below
    // fills.
    db.setDatabaseName(accessFile ? u":memory:"_s : choice.databaseName);
    if (!choice.hostName.isEmpty())
        db.setHostName(choice.hostName);
    if (choice.port > 0)
        db.setPort(choice.port);
    if (!choice.userName.isEmpty())
        db.setUserName(choice.userName);
    // The password is set on the Qt connection only for the PostgreSQL driver.
    if (!choice.password.isEmpty() && choice.driver == u"QPSQL"_s)
        db.setPassword(choice.password);
    db.setConnectOptions(choice.connectOptions);
    // Asks the driver to read numbers at full precision rather than narrowing them to double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const DbError error = errorFrom(db.lastError());
        // The driver's text goes through maskSecrets with the connection string before it is
        // thrown; the driver's number is kept.
        throw DbError(maskSecrets(error.text(), connectionString, choice), error.number());
    }
    try {
        if (connection->m_sqlite) {
            if (!SqliteDialect::registerFunctions(db))
                throw DbError(u"The SQLite driver gives no database handle"_s);
            if (accessFile) {
                importAccessFile(choice.databaseName, db);
                // Set only after the import, which must write; from then on the in-memory copy
                // refuses writes.
                connection->execute(u"PRAGMA query_only = ON"_s);
            } else {
                // SQLite opens any file lazily: find out now whether it is a database.
                connection->execute(u"SELECT count(*) FROM sqlite_master"_s);
            }
        }
    } catch (const DbError &error) {
        // Errors raised after the open are masked the same way, and the connection object is
        // dropped along with the throw.
        throw DbError(maskSecrets(error.text(), connectionString, choice), error.number());
    }
    return connection;
}

void Connection::makeReadOnly()
{
    QSqlDatabase db = database();
    // PostgreSQL changes the session's default and needs no reopen; the setting holds for
    // transactions started after it.
    if (db.driverName() == u"QPSQL"_s) {
        executeUpdate(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"_s);
        return;
    }
    // An Access file's in-memory copy is read-only already and would not survive a reopen.
    if (db.databaseName() == u":memory:"_s)
        return;
    // The option is appended to any options already set: "QSQLITE_BUSY_TIMEOUT=5000" becomes
    // "QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY".
    const QString option = m_sqlite ? u"QSQLITE_OPEN_READONLY"_s : u"SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"_s;
    const QString options = db.connectOptions();
    // Closed before the options change, since connect options take effect when the connection
    // opens.
    db.close();
    db.setConnectOptions(options.isEmpty() ? option : options + u';' + option);
    if (!db.open()) {
        const DbError error = errorFrom(db.lastError());
        // chooseDriver is run again on the stored string to get the settings that maskSecrets
        // needs.
        throw DbError(maskSecrets(error.text(), m_connectionString, chooseDriver(m_connectionString)), error.number());
    }
    // The reopen gives a new SQLite handle, so the functions are registered again, and query_only
    // is set on top of the read-only open.
    if (m_sqlite) {
        if (!SqliteDialect::registerFunctions(db))
            throw DbError(u"The SQLite driver gives no database handle"_s);
        execute(u"PRAGMA query_only = ON"_s);
    }
}

QSqlDatabase Connection::database() const
{
    // false looks the connection up without opening it.
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return database().isOpen();
}

QSqlQuery Connection::run(const QString &sql, const QVariantList *values)
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw DbError(u"Operation is not allowed when the object is closed."_s, kObjectClosed);
    // Only now: Qt refuses a connection to any thread but its own, so threads
    // that reach for one (the web server's catalogue lookups) change nothing of it.
    m_lastStatement = sql;
    QSqlQuery query(db);
    // Forward-only, since Result reads each row once, in order.
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Only SQLite statements are translated; lastStatement keeps the text as given.
    const QString text = m_sqlite ? SqliteDialect::translate(sql) : sql;
    bool ok = false;
    // With values, the statement is prepared and each value is bound to the next "?" in order. A
    // failed prepare skips the binding and is thrown below, like a failed exec.
    if (values) {
        ok = query.prepare(text);
        if (ok) {
            for (const QVariant &value : *values)
                query.addBindValue(value);
            ok = query.exec();
        }
    } else {
        ok = query.exec(text);
    }
    if (!ok)
        throw errorFrom(query.lastError());
    return query;
}

Result Connection::execute(const QString &sql)
{
    return Result(run(sql, nullptr));
}

int Connection::executeUpdate(const QString &sql)
{
    QSqlQuery query = run(sql, nullptr);
    // Qt's numRowsAffected gives -1 when the driver cannot tell the count.
    return query.numRowsAffected();
}

Result Connection::executePrepared(const QString &sql, const QVariantList &values)
{
    return Result(run(sql, &values));
}

// --- Result ---------------------------------------------------------------------

Result::Result(QSqlQuery query)
{
    // A statement that returns no rows, such as an UPDATE, leaves the result empty, so eof is true
    // at once.
    if (!query.isActive() || !query.isSelect())
        return;
    m_statement = query.lastQuery();
    const QSqlRecord record = query.record();
    const int count = record.count();
    m_names.reserve(count);
    for (int i = 0; i < count; ++i)
        m_names.append(record.fieldName(i));
    // Every row is copied now, so the QSqlQuery can end with this constructor.
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(query.value(i));
        m_rows.append(std::move(row));
    }
    // A failure while fetching is thrown, not taken as the end of the rows.
    if (query.lastError().isValid())
        throw errorFrom(query.lastError());
}

Value Result::field(const QString &name) const
{
    // A linear search; when two field names match without regard to case, the first one wins.
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return field(i);
    }
    throw DbError(u"Item cannot be found in the collection corresponding to the requested name or ordinal. ("_s
                      + name + u")"_s,
                  DbError::kNoSuchField);
}

Value Result::field(int index) const
{
    // The index is checked before the row, so a bad index on an empty result reports kNoSuchField.
    if (index < 0 || index >= m_names.size())
        throw DbError(u"Item cannot be found in the collection corresponding to the requested name or ordinal."_s,
                      DbError::kNoSuchField);
    if (eof())
        throw DbError(u"Either BOF or EOF is True, or the current record has been deleted. "
                      u"Requested operation requires a current record."_s,
                      DbError::kNoCurrentRow);
    // The statement travels with the value so that Value::number can name it in an error.
    return Value(m_rows.at(m_row).at(index), m_statement);
}

QString Result::fieldName(int index) const
{
    if (index < 0 || index >= m_names.size())
        throw DbError(u"Item cannot be found in the collection corresponding to the requested name or ordinal."_s,
                      DbError::kNoSuchField);
    return m_names.at(index);
}

void Result::next()
{
    // One step past the last row is allowed and reaches eof; a further call throws.
    if (eof())
        throw DbError(u"Either BOF or EOF is True, or the current record has been deleted. "
                      u"Requested operation requires a current record."_s,
                      DbError::kNoCurrentRow);
    ++m_row;
}

void Result::close()
{
    // After close the result is empty and eof is true.
    m_names.clear();
    m_rows.clear();
    m_row = 0;
}

// --- Value -----------------------------------------------------------------------

QString Value::text() const
{
    if (m_raw.isNull())
        return {};
    // Dates and times use slashes and 24-hour time, the same shape as the date text of an imported
    // Access file.
    switch (m_raw.typeId()) {
    case QMetaType::Double:
        // digits10 is 15 for double and 6 for float.
        return doubleText(m_raw.toDouble(), std::numeric_limits<double>::digits10);
    case QMetaType::Float:
        return doubleText(double(m_raw.toFloat()), std::numeric_limits<float>::digits10);
    case QMetaType::QDateTime:
        return m_raw.toDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s);
    case QMetaType::QDate:
        return m_raw.toDate().toString(u"yyyy/MM/dd"_s);
    case QMetaType::QTime:
        return m_raw.toTime().toString(u"HH:mm:ss"_s);
    default:
        return m_raw.toString();
    }
}

Decimal Value::number() const
{
    try {
        // Works from text(), so a double first passes through its 15-digit text:
        // 1234.4999999999998 is read as 1234.5.
        return Decimal::fromTextExact(text());
    } catch (const AmountOutOfRange &error) {
        // Rethrown with the query appended, its whitespace collapsed to single spaces.
        throw AmountOutOfRange(error.text() + u" ("_s + m_statement.simplified() + u")"_s);
    }
}

} // namespace zelmora::db
