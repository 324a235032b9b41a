#include "MessageCatalogue.h"

#include "base/Error.h"
#include "Connection.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

const QString kLookupSql = u"Select * From Msg Where MsgID = ?"_s;
// The number a lookup on an unopened connection object fails with.
constexpr int kObjectNotSet = 91;

// The message connection lives apart from the shared one, for the whole run.
std::shared_ptr<db::Connection> &msgConnection()
{
    static std::shared_ptr<db::Connection> connection;
    return connection;
}

} // namespace

void openMessageCatalogue(const QString &file)
{
    msgConnection().reset();
    msgConnection() = db::Connection::open(u"Provider=Microsoft.Jet.OLEDB.4.0;data source="_s + file + u";"_s);
}

QString catalogueText(const QString &msgID, const std::optional<QString> &p1, const std::optional<QString> &p2,
                      const std::optional<QString> &p3)
{
    const auto &connection = msgConnection();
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
    return msgConnection() != nullptr;
}

void closeMessageCatalogue()
{
    msgConnection().reset();
}

} // namespace zelmora::db
