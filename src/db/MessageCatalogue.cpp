#include "MessageCatalogue.h"

#include "base/Error.h"
#include "Connection.h"

#include <QMutex>

#include <memory>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

const QString kLookupSql = u"Select * From Msg Where MsgID = ?"_s;
// The number a lookup on an unopened connection object fails with.
constexpr int kObjectNotSet = 91;

// The catalogue stays open for the whole run, apart from the shared
// connection. Qt's connections belong to the thread that opened them, so each
// thread that reads it (the web server's sign-ins) has a connection of its own
// to the file open now.
struct OpenCatalogue
{
    QMutex mutex;
    QString connectionString;
    // Bumped at every open and close, so that a thread sees its connection is stale.
    quint64 version = 0;
};

OpenCatalogue &openCatalogue()
{
    static OpenCatalogue catalogue;
    return catalogue;
}

struct ThreadConnection
{
    quint64 version = ~quint64(0);
    std::shared_ptr<db::Connection> connection;
};

ThreadConnection &threadConnection()
{
    thread_local ThreadConnection mine;
    return mine;
}

// This thread's connection to the catalogue open now; nullptr when none is.
db::Connection *catalogueConnection()
{
    ThreadConnection &mine = threadConnection();
    OpenCatalogue &open = openCatalogue();
    quint64 version = 0;
    QString connectionString;
    {
        const QMutexLocker lock(&open.mutex);
        if (mine.version == open.version)
            return mine.connection.get();
        version = open.version;
        connectionString = open.connectionString;
    }
    mine.connection.reset();
    if (!connectionString.isEmpty())
        mine.connection = db::Connection::open(connectionString);
    mine.version = version;
    return mine.connection.get();
}

} // namespace

void openMessageCatalogue(const QString &file)
{
    closeMessageCatalogue();
    const QString connectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;data source="_s + file + u";"_s;
    std::shared_ptr<db::Connection> connection = db::Connection::open(connectionString);
    OpenCatalogue &open = openCatalogue();
    const QMutexLocker lock(&open.mutex);
    open.connectionString = connectionString;
    ThreadConnection &mine = threadConnection();
    mine.connection = std::move(connection);
    mine.version = ++open.version;
}

QString catalogueText(const QString &msgID, const std::optional<QString> &p1, const std::optional<QString> &p2,
                      const std::optional<QString> &p3)
{
    db::Connection *connection = catalogueConnection();
    if (!connection)
        throw Error(u"Object variable or With block variable not set"_s, kObjectNotSet);
    db::Result row = connection->executePrepared(kLookupSql, {msgID});
    if (row.eof())
        return msgID;
    QString text = row.field(u"MsgText"_s).text();
    row.close();
    // Each step works on the result of the one before, and stops at the
    // first argument that is missing.
    if (!p1)
        return text;
    text.replace(u"%%1"_s, *p1);
    if (!p2)
        return text;
    text.replace(u"%%2"_s, *p2);
    if (!p3)
        return text;
    text.replace(u"%%3"_s, *p3);
    return text;
}

bool isMessageCatalogueOpen()
{
    OpenCatalogue &open = openCatalogue();
    const QMutexLocker lock(&open.mutex);
    return !open.connectionString.isEmpty();
}

void closeMessageCatalogue()
{
    OpenCatalogue &open = openCatalogue();
    {
        const QMutexLocker lock(&open.mutex);
        open.connectionString.clear();
        ++open.version;
    }
    // The other threads' connections close at their next lookup or when they end.
    threadConnection().connection.reset();
}

} // namespace zelmora::db
