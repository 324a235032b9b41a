#include "ConnectionString.h"

#include "Connection.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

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

// A database file named relative to the folder, when one is given; SQLite's
// in-memory database and an empty name stay as they are.
QString fileIn(const QString &folder, const QString &file)
{
    if (folder.isEmpty() || file.isEmpty() || file == u":memory:"_s || QDir::isAbsolutePath(file))
        return file;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(file));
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

DriverChoice chooseDriver(const QString &connectionString, int timeoutSeconds, const QString &baseFolder)
{
    DriverChoice choice;
    const QString trimmed = connectionString.trimmed();
    if (!trimmed.contains(u'=')) {
        // The batch program's --db FILE.
        const QString file = fileIn(baseFolder, trimmed);
        if (!trimmed.isEmpty() && QFileInfo(file).isFile()) {
            choice.provider = u"SQLite"_s;
            choice.dataSource = trimmed;
            choice.driver = u"QSQLITE"_s;
            choice.databaseName = file;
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
        choice.databaseName = fileIn(baseFolder, choice.dataSource);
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
        choice.databaseName = fileIn(baseFolder, dataSource);
        choice.password = parsed.value({u"Jet OLEDB:Database Password"_s});
    } else {
        throw DbError(u"Provider cannot be found. It may not be properly installed."_s, DbError::kNoProvider);
    }
    return choice;
}

QString maskSecrets(QString text, const QString &connectionString, const DriverChoice &choice)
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

} // namespace zelmora::db
