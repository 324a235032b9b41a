/*
 * Loads rows into a PostgreSQL table with COPY FROM STDIN, using libpq directly on the Qt driver's
 * own session. CopyRows gathers rows already escaped in COPY text format, with a row count. copyIn
 * takes the PGconn from the driver handle and starts the copy. It then sends the bytes in chunks,
 * ends the copy and drains the remaining results. It throws DbError with the first send failure or
 * the server's reason.
 */
#include "CopyIn.h"

#include "db/Connection.h"

#include <QSqlDriver>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace zelmora::chain {

namespace {

// 1 MiB (1,048,576 bytes) per PQputCopyData call, which keeps each length within int.
constexpr qsizetype kChunk = 1 << 20;

// Throws when the driver is missing, its handle is not a libpq connection, or the connection
// pointer is null.
PGconn *sessionOf(db::Connection &central)
{
    const QSqlDatabase database = central.database();
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // Qt names the handle's type by libpq's struct.
    const bool pq = qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
    if (!handle.isValid() || !pq)
        throw db::DbError(u"COPY needs a PostgreSQL connection"_s);
    // The QVariant holds a PGconn pointer, read here through its raw data.
    PGconn *session = *static_cast<PGconn *const *>(handle.constData());
    if (!session)
        throw db::DbError(u"COPY needs an open PostgreSQL connection"_s);
    return session;
}

QString reasonOf(PGconn *session)
{
    return QString::fromUtf8(PQerrorMessage(session)).trimmed();
}

// Reads the results COPY leaves; the last failure's text, or empty.
QString drainResults(PGconn *session)
{
    QString failure;
    // PQgetResult returns null once no results remain. Every result must be cleared, and the loop
    // runs until the session is ready for its next command.
    while (PGresult *result = PQgetResult(session)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    return failure;
}

} // namespace

// Works on the UTF-8 bytes. Multi-byte characters use bytes at or above 0x80, so only ASCII
// backslash, tab, LF and CR get escaped. For example, a tab inside a field becomes the two bytes
// '\' 't'. An empty field list still appends one newline and counts a row.
void CopyRows::append(const QList<std::optional<QString>> &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_data.append('\t');
        if (!fields[i]) {
            m_data.append("\\N");
            continue;
        }
        for (const char c : fields[i]->toUtf8()) {
            switch (c) {
            case '\\': m_data.append("\\\\"); break;
            case '\t': m_data.append("\\t"); break;
            case '\n': m_data.append("\\n"); break;
            case '\r': m_data.append("\\r"); break;
            default: m_data.append(c);
            }
        }
    }
    m_data.append('\n');
    ++m_count;
}

void copyIn(db::Connection &central, const QString &table, const QStringList &columns, const CopyRows &rows)
{
    PGconn *session = sessionOf(central);
    const QByteArray statement = (u"COPY "_s + table + u" ("_s + columns.join(u", "_s) + u") FROM STDIN"_s).toUtf8();
    // Each result is cleared once its status and error text have been read.
    PGresult *start = PQexec(session, statement.constData());
    const ExecStatusType status = PQresultStatus(start);
    const QString startFailure = QString::fromUtf8(PQresultErrorMessage(start)).trimmed();
    PQclear(start);
    // Anything other than COPY_IN means the copy never started; leftover results are drained so
    // the session stays usable.
    if (status != PGRES_COPY_IN) {
        drainResults(session);
        throw db::DbError(u"COPY into %1 failed: %2"_s.arg(table, startFailure));
    }
    const QByteArray &data = rows.data();
    QString failure;
    // Sending stops at the first failed chunk.
    for (qsizetype at = 0; at < data.size() && failure.isEmpty(); at += kChunk) {
        const int length = int(std::min(kChunk, data.size() - at));
        if (PQputCopyData(session, data.constData() + at, length) != 1)
            failure = reasonOf(session);
    }
    // Passing an error text makes the server abort the copy; passing nullptr ends it normally.
    if (PQputCopyEnd(session, failure.isEmpty() ? nullptr : "sending failed") != 1 && failure.isEmpty())
        failure = reasonOf(session);
    // The results after the copy ends carry the server's verdict on the rows.
    const QString result = drainResults(session);
    // A send failure takes precedence over the server's result text.
    if (failure.isEmpty())
        failure = result;
    if (!failure.isEmpty())
        throw db::DbError(u"COPY into %1 failed: %2"_s.arg(table, failure));
}

} // namespace zelmora::chain
