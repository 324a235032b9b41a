#include "Connection.h"

#include "AccessImport.h"
#include "SqliteDialect.h"
#include "base/AppState.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

// ADO: "Operation is not allowed when the object is closed."
constexpr int kObjectClosed = -2146824584;

const QStringList kPasswordKeys = {u"Password"_s, u"PWD"_s, u"Jet OLEDB:Database Password"_s};

// One key=value pair of a connection string with where its value sits in the text.
struct Span
{
    QString key;
    QString value;
    qsizetype valueStart = 0;
    // The end of the segment, before the ";" and trailing blanks.
    qsizetype valueEnd = 0;
    // Past the closing quote of a quoted value; valueEnd otherwise.
    qsizetype quotedEnd = 0;
    // A quoted value whose closing quote is missing runs to the end.
    bool unclosed = false;
};

// Reads a quoted value whose opening character is at i; a doubled closing
// character stands for itself. Returns the index past the closing character,
// or the end of the text with unclosed set.
qsizetype readQuoted(const QString &s, qsizetype i, QChar close, QString &value, bool &unclosed)
{
    unclosed = false;
    for (++i; i < s.size(); ++i) {
        if (s.at(i) == close) {
            if (i + 1 < s.size() && s.at(i + 1) == close) {
                value += close;
                ++i;
                continue;
            }
            return i + 1;
        }
        value += s.at(i);
    }
    unclosed = true;
    return s.size();
}

QList<Span> parseSpans(const QString &s)
{
    QList<Span> spans;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && (s.at(i) == u';' || s.at(i).isSpace()))
            ++i;
        if (i >= n)
            break;
        // The key runs to the first "=" that is not doubled.
        QString key;
        while (i < n && s.at(i) != u';') {
            if (s.at(i) == u'=') {
                if (i + 1 < n && s.at(i + 1) == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                break;
            }
            key += s.at(i++);
        }
        if (i >= n || s.at(i) == u';')
            continue; // a segment without "=" carries nothing
        ++i;
        while (i < n && s.at(i).isSpace() && s.at(i) != u';')
            ++i;
        Span span;
        span.key = key.trimmed();
        span.valueStart = i;
        if (i < n && (s.at(i) == u'\'' || s.at(i) == u'"' || s.at(i) == u'{')) {
            const QChar close = s.at(i) == u'{' ? u'}' : s.at(i);
            i = readQuoted(s, i, close, span.value, span.unclosed);
            span.quotedEnd = i;
            while (i < n && s.at(i) != u';')
                ++i;
            span.valueEnd = i;
            while (span.valueEnd > span.quotedEnd && s.at(span.valueEnd - 1).isSpace())
                --span.valueEnd;
        } else {
            const qsizetype end = s.indexOf(u';', i);
            span.valueEnd = end < 0 ? n : end;
            span.value = s.mid(i, span.valueEnd - i).trimmed();
            while (span.valueEnd > span.valueStart && s.at(span.valueEnd - 1).isSpace())
                --span.valueEnd;
            span.quotedEnd = span.valueEnd;
            i = end < 0 ? n : end;
        }
        spans.append(span);
    }
    return spans;
}

bool keyIn(const QString &key, const QStringList &names)
{
    for (const QString &name : names) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// "SQLOLEDB" matches "SQLOLEDB" and "SQLOLEDB.1".
bool isProvider(const QString &given, const QString &name)
{
    return given.compare(name, Qt::CaseInsensitive) == 0
           || (given.startsWith(name + u'.', Qt::CaseInsensitive));
}

QString odbcValue(const QString &value)
{
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value != value.trimmed()) {
        QString escaped = value;
        escaped.replace(u"}"_s, u"}}"_s);
        return u'{' + escaped + u'}';
    }
    return value;
}

void appendOdbc(QString &out, const QString &key, const QString &value)
{
    if (!out.isEmpty())
        out += u';';
    // Driver names go in braces whatever they hold, as ODBC's own examples write them.
    if (key.compare(u"Driver"_s, Qt::CaseInsensitive) == 0 && !value.startsWith(u'{'))
        out += key + u"={"_s + QString(value).replace(u"}"_s, u"}}"_s) + u'}';
    else
        out += key + u'=' + odbcValue(value);
}

QString loginTimeout(int seconds)
{
    return u"SQL_ATTR_LOGIN_TIMEOUT="_s + QString::number(seconds);
}

// The ODBC string for the ODBC provider: the rest of the ADO string, with
// ADO's names for user, password, data source and catalogue turned into ODBC's.
QString msdasqlString(const ConnectionString &parsed)
{
    static const QList<std::pair<QString, QString>> renamed = {
        {u"User ID"_s, u"UID"_s},
        {u"Password"_s, u"PWD"_s},
        {u"Data Source"_s, u"DSN"_s},
        {u"Initial Catalog"_s, u"DATABASE"_s},
    };
    static const QStringList adoOnly = {u"Provider"_s, u"Persist Security Info"_s, u"Extended Properties"_s};
    QString dsn;
    QString rest;
    for (const ConnectionString::Pair &pair : parsed.pairs()) {
        if (keyIn(pair.key, adoOnly))
            continue;
        QString key = pair.key;
        for (const auto &[ado, odbc] : renamed) {
            if (key.compare(ado, Qt::CaseInsensitive) == 0)
                key = odbc;
        }
        if (key.compare(u"DSN"_s, Qt::CaseInsensitive) == 0 && dsn.isEmpty())
            dsn = pair.value;
        else
            appendOdbc(rest, key, pair.value);
    }
    const QString extended = parsed.value({u"Extended Properties"_s});
    if (!extended.isEmpty()) {
        const ConnectionString inner(extended);
        for (const ConnectionString::Pair &pair : inner.pairs()) {
            if (pair.key.compare(u"DSN"_s, Qt::CaseInsensitive) == 0 && dsn.isEmpty())
                dsn = pair.value;
            else
                appendOdbc(rest, pair.key, pair.value);
        }
    }
    if (dsn.isEmpty())
        return rest;
    // Qt's ODBC driver puts "DSN=" in front of a string that names no driver or server.
    const bool verbatim = rest.contains(u"DRIVER="_s, Qt::CaseInsensitive)
                          || rest.contains(u"SERVER="_s, Qt::CaseInsensitive);
    const QString withDsn = odbcValue(dsn) + (rest.isEmpty() ? QString() : u';' + rest);
    return verbatim ? u"DSN="_s + withDsn : withDsn;
}

// Every password of the connection string, and every key=value that names
// one, replaced by "****" in a driver's message.
QString scrub(QString text, const QString &connectionString, const DriverChoice &choice)
{
    QStringList secrets;
    for (const Span &span : parseSpans(connectionString)) {
        if (keyIn(span.key, kPasswordKeys) && !span.value.isEmpty())
            secrets.append(span.value);
    }
    if (!choice.password.isEmpty())
        secrets.append(choice.password);
    text = maskPassword(text);
    for (const QString &secret : std::as_const(secrets))
        text.replace(secret, u"****"_s);
    return text;
}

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
    if (!std::isfinite(value))
        return QString::number(value);
    const QString shortForm = QString::number(value, 'g', digits);
    if (!shortForm.contains(u'e'))
        return shortForm;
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
        plain = u"0."_s + QString(-exponent - 1, u'0') + mantissa;
    }
    if (plain.contains(u'.')) {
        while (plain.endsWith(u'0'))
            plain.chop(1);
        if (plain.endsWith(u'.'))
            plain.chop(1);
    }
    return negative ? u'-' + plain : plain;
}

} // namespace

// --- ConnectionString -------------------------------------------------------

ConnectionString::ConnectionString(const QString &text)
{
    for (const Span &span : parseSpans(text))
        m_pairs.append({span.key, span.value});
}

QString ConnectionString::value(const QStringList &names) const
{
    for (const Pair &pair : m_pairs) {
        if (keyIn(pair.key, names))
            return pair.value;
    }
    return {};
}

bool ConnectionString::contains(const QStringList &names) const
{
    for (const Pair &pair : m_pairs) {
        if (keyIn(pair.key, names))
            return true;
    }
    return false;
}

QString quoteConnectionValue(const QString &value)
{
    static const QString special = u";='\"{}"_s;
    const bool plain = value == value.trimmed()
                       && std::none_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); });
    if (plain)
        return value;
    return u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"';
}

QString maskPassword(const QString &connectionString)
{
    QString masked = connectionString;
    const QList<Span> spans = parseSpans(connectionString);
    // From the end, so that earlier positions stay valid.
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        if (keyIn(it->key, kPasswordKeys)) {
            // Up to the ";", so that text after a badly closed quote is hidden too.
            masked.replace(it->valueStart, it->valueEnd - it->valueStart, u"****"_s);
            continue;
        }
        const qsizetype length = it->quotedEnd - it->valueStart;
        if (it->value.contains(u'=') && length == it->value.size()
            && it->key.compare(u"Extended Properties"_s, Qt::CaseInsensitive) == 0) {
            // Unquoted, it holds one key=value of its own, which the ODBC
            // driver is given all the same.
            masked.replace(it->valueStart, length, maskPassword(it->value));
        } else if (it->value.contains(u'=') && length > it->value.size()) {
            // A quoted value holding a string of its own (Extended Properties),
            // between its quotes, or to the end when the closing one is missing.
            const qsizetype innerLength = length - (it->unclosed ? 1 : 2);
            const QString inner = masked.mid(it->valueStart + 1, innerLength);
            masked.replace(it->valueStart + 1, innerLength, maskPassword(inner));
        }
    }
    return masked;
}

// --- Driver choice -----------------------------------------------------------

DriverChoice chooseDriver(const QString &connectionString, int timeoutSeconds)
{
    DriverChoice choice;
    const QString trimmed = connectionString.trimmed();
    if (!trimmed.contains(u'=')) {
        // The batch program's --db FILE.
        if (!trimmed.isEmpty() && QFileInfo(trimmed).isFile()) {
            choice.provider = u"SQLite"_s;
            choice.dataSource = trimmed;
            choice.driver = u"QSQLITE"_s;
            choice.databaseName = trimmed;
            return choice;
        }
        throw DbError(u"Data source name not found and no default driver specified"_s);
    }

    const ConnectionString parsed(connectionString);
    // ADO takes the ODBC provider when the string names none.
    choice.provider = parsed.value({u"Provider"_s});
    if (choice.provider.isEmpty())
        choice.provider = u"MSDASQL"_s;
    const QString dataSource = parsed.value({u"Data Source"_s, u"DataSource"_s});
    const QStringList userKeys = {u"User ID"_s, u"UID"_s, u"User"_s, u"User Name"_s, u"Username"_s};
    const QStringList passwordKeys = {u"Password"_s, u"PWD"_s};
    const QStringList databaseKeys = {u"Database"_s, u"Initial Catalog"_s};

    if (isProvider(choice.provider, u"SQLite"_s)) {
        choice.driver = u"QSQLITE"_s;
        choice.dataSource = dataSource.isEmpty() ? parsed.value({u"Database"_s}) : dataSource;
        choice.databaseName = choice.dataSource;
        if (choice.databaseName.isEmpty())
            throw DbError(u"The connection string names no Data Source"_s);
    } else if (isProvider(choice.provider, u"PostgreSQL"_s)) {
        choice.driver = u"QPSQL"_s;
        choice.hostName = parsed.value({u"Server"_s, u"Host"_s, u"Data Source"_s, u"Address"_s, u"Addr"_s});
        choice.dataSource = choice.hostName;
        bool ok = false;
        const int port = parsed.value({u"Port"_s}).toInt(&ok);
        choice.port = ok ? port : -1;
        choice.databaseName = parsed.value(databaseKeys);
        choice.userName = parsed.value(userKeys);
        choice.password = parsed.value(passwordKeys);
        choice.connectOptions = u"connect_timeout="_s + QString::number(timeoutSeconds);
    } else if (isProvider(choice.provider, u"SQLOLEDB"_s)) {
        choice.driver = u"QODBC"_s;
        QString server = parsed.value({u"Data Source"_s, u"Server"_s, u"Address"_s, u"Addr"_s, u"Network Address"_s});
        choice.dataSource = server;
        QString port = parsed.value({u"Port"_s});
        // ADO writes a port after the server name: "host,1433".
        const qsizetype comma = server.indexOf(u',');
        if (comma >= 0) {
            if (port.isEmpty())
                port = server.mid(comma + 1).trimmed();
            server = server.left(comma).trimmed();
        }
        QString odbc;
        appendOdbc(odbc, u"Driver"_s, u"FreeTDS"_s);
        appendOdbc(odbc, u"Server"_s, server);
        if (!port.isEmpty())
            appendOdbc(odbc, u"Port"_s, port);
        const QString database = parsed.value(databaseKeys);
        if (!database.isEmpty())
            appendOdbc(odbc, u"Database"_s, database);
        choice.password = parsed.value(passwordKeys);
        appendOdbc(odbc, u"UID"_s, parsed.value(userKeys));
        appendOdbc(odbc, u"PWD"_s, choice.password);
        choice.databaseName = odbc;
        choice.connectOptions = loginTimeout(timeoutSeconds);
    } else if (isProvider(choice.provider, u"MSDASQL"_s)) {
        choice.driver = u"QODBC"_s;
        choice.dataSource = dataSource.isEmpty() ? parsed.value({u"DSN"_s, u"Server"_s}) : dataSource;
        choice.databaseName = msdasqlString(parsed);
        choice.password = parsed.value(passwordKeys);
        choice.connectOptions = loginTimeout(timeoutSeconds);
    } else if (isProvider(choice.provider, u"Microsoft.Jet.OLEDB"_s)
               || isProvider(choice.provider, u"Microsoft.ACE.OLEDB"_s)) {
        choice.driver = u"QSQLITE"_s;
        choice.jet = true;
        choice.dataSource = dataSource;
        choice.databaseName = dataSource;
        choice.password = parsed.value({u"Jet OLEDB:Database Password"_s});
    } else {
        throw DbError(u"Provider cannot be found. It may not be properly installed."_s, DbError::kNoProvider);
    }
    return choice;
}

// --- Connection ----------------------------------------------------------------

Connection::~Connection()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

std::shared_ptr<Connection> Connection::open(const QString &connectionString, int timeoutSeconds)
{
    static QAtomicInt counter;
    const DriverChoice choice = chooseDriver(connectionString, timeoutSeconds);

    bool accessFile = false;
    if (choice.jet) {
        if (choice.databaseName.isEmpty() || !QFileInfo(choice.databaseName).isFile())
            throw DbError(u"Could not find file '"_s + choice.databaseName + u"'."_s);
        accessFile = !isSqliteFile(choice.databaseName);
    }
    if (!QSqlDatabase::isDriverAvailable(choice.driver))
        throw DbError(u"Provider cannot be found. It may not be properly installed. ("_s + choice.driver + u")"_s,
                      DbError::kNoProvider);

    std::shared_ptr<Connection> connection(new Connection);
    connection->m_name = u"zelmora-db-"_s + QString::number(counter.fetchAndAddRelaxed(1) + 1);
    connection->m_provider = choice.provider;
    connection->m_connectionString = connectionString;
    connection->m_dataSource = choice.dataSource;
    connection->m_sqlite = choice.driver == u"QSQLITE"_s;

    QSqlDatabase db = QSqlDatabase::addDatabase(choice.driver, connection->m_name);
    db.setDatabaseName(accessFile ? u":memory:"_s : choice.databaseName);
    if (!choice.hostName.isEmpty())
        db.setHostName(choice.hostName);
    if (choice.port > 0)
        db.setPort(choice.port);
    if (!choice.userName.isEmpty())
        db.setUserName(choice.userName);
    if (!choice.password.isEmpty() && choice.driver == u"QPSQL"_s)
        db.setPassword(choice.password);
    db.setConnectOptions(choice.connectOptions);
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const DbError error = errorFrom(db.lastError());
        throw DbError(scrub(error.text(), connectionString, choice), error.number());
    }
    try {
        if (connection->m_sqlite) {
            if (!SqliteDialect::registerFunctions(db))
                throw DbError(u"The SQLite driver gives no database handle"_s);
            if (accessFile) {
                importAccessFile(choice.databaseName, db);
                connection->execute(u"PRAGMA query_only = ON"_s);
            } else {
                // SQLite opens any file lazily: find out now whether it is a database.
                connection->execute(u"SELECT count(*) FROM sqlite_master"_s);
            }
        }
    } catch (const DbError &error) {
        throw DbError(scrub(error.text(), connectionString, choice), error.number());
    }
    return connection;
}

void Connection::makeReadOnly()
{
    QSqlDatabase db = database();
    if (db.driverName() == u"QPSQL"_s) {
        executeUpdate(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"_s);
        return;
    }
    // An Access file's in-memory copy is read-only already and would not survive a reopen.
    if (db.databaseName() == u":memory:"_s)
        return;
    const QString option = m_sqlite ? u"QSQLITE_OPEN_READONLY"_s : u"SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"_s;
    const QString options = db.connectOptions();
    db.close();
    db.setConnectOptions(options.isEmpty() ? option : options + u';' + option);
    if (!db.open()) {
        const DbError error = errorFrom(db.lastError());
        throw DbError(scrub(error.text(), m_connectionString, chooseDriver(m_connectionString)), error.number());
    }
    if (m_sqlite) {
        if (!SqliteDialect::registerFunctions(db))
            throw DbError(u"The SQLite driver gives no database handle"_s);
        execute(u"PRAGMA query_only = ON"_s);
    }
}

QSqlDatabase Connection::database() const
{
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
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString text = m_sqlite ? SqliteDialect::translate(sql) : sql;
    bool ok = false;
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
    return query.numRowsAffected();
}

Result Connection::executePrepared(const QString &sql, const QVariantList &values)
{
    return Result(run(sql, &values));
}

// --- Result ---------------------------------------------------------------------

Result::Result(QSqlQuery query)
{
    if (!query.isActive() || !query.isSelect())
        return;
    m_statement = query.lastQuery();
    const QSqlRecord record = query.record();
    const int count = record.count();
    m_names.reserve(count);
    for (int i = 0; i < count; ++i)
        m_names.append(record.fieldName(i));
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(query.value(i));
        m_rows.append(std::move(row));
    }
    if (query.lastError().isValid())
        throw errorFrom(query.lastError());
}

Value Result::field(const QString &name) const
{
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
    if (index < 0 || index >= m_names.size())
        throw DbError(u"Item cannot be found in the collection corresponding to the requested name or ordinal."_s,
                      DbError::kNoSuchField);
    if (eof())
        throw DbError(u"Either BOF or EOF is True, or the current record has been deleted. "
                      u"Requested operation requires a current record."_s,
                      DbError::kNoCurrentRow);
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
    if (eof())
        throw DbError(u"Either BOF or EOF is True, or the current record has been deleted. "
                      u"Requested operation requires a current record."_s,
                      DbError::kNoCurrentRow);
    ++m_row;
}

void Result::close()
{
    m_names.clear();
    m_rows.clear();
    m_row = 0;
}

// --- Value -----------------------------------------------------------------------

QString Value::text() const
{
    if (m_raw.isNull())
        return {};
    switch (m_raw.typeId()) {
    case QMetaType::Double:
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
        return Decimal::fromTextExact(text());
    } catch (const AmountOutOfRange &error) {
        throw AmountOutOfRange(error.text() + u" ("_s + m_statement.simplified() + u")"_s);
    }
}

Connection &shared()
{
    if (!app().conn.shared)
        throw DbError(u"No database connection"_s, kObjectClosed);
    return *app().conn.shared;
}

} // namespace zelmora::db
