/*
 * Builds the message catalogue as an SQLite file. The Msg table comes from the schema's own CREATE
 * TABLE Msg statement, and every pair from catalogueMessages is inserted into it. The file is
 * written under path plus ".part" and renamed into place only after every insert has succeeded. A
 * failure before the rename throws Error and leaves any file already at path untouched.
 */
#include "CatalogueFile.h"

#include "base/Error.h"
#include "db/Schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// Executes the prepared query and throws Error with the given label and the driver's error text on
// failure.
void run(QSqlQuery &query, const QString &what)
{
    if (!query.exec())
        throw Error(what + u": "_s + query.lastError().text());
}

} // namespace

const QList<std::pair<QString, QString>> &catalogueMessages()
{
    static const QList<std::pair<QString, QString>> messages = {
        {u"ProgStopRun"_s, u"程式停止執行!"_s},
        {u"ErrorNoUserRec"_s, u"找不到使用者資料!"_s},
        {u"ErrorNoRightRec"_s, u"未設定本程式的使用權限!"_s},
        {u"ErrorNoRunRight"_s, u"您沒有執行本程式的權限!"_s},
        {u"Connect_IDMENU_Fail"_s, u"無法連接主選單資料庫!"_s},
    };
    return messages;
}

void writeMessageCatalogue(const QString &path)
{
    // A .part file left from an earlier run is removed first, so SQLite starts from an empty file.
    const QString partial = path + u".part"_s;
    QFile::remove(partial);
    // A fixed connection name. The inner block destroys database and query before removeDatabase,
    // so Qt does not find the connection still in use.
    const QString name = u"zelmora-catalogue"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(partial);
        if (!database.open())
            throw Error(u"cannot create "_s + partial + u": "_s + database.lastError().text());
        QSqlQuery query(database);
        // Only the Msg table is created. The trailing space in the match keeps a table whose name
        // merely begins with Msg from matching, and the comparison ignores case.
        for (const QString &statement : db::schemaStatements()) {
            if (statement.startsWith(u"CREATE TABLE Msg "_s, Qt::CaseInsensitive)) {
                query.prepare(statement);
                run(query, partial);
            }
        }
        // One prepared insert is reused, with new values bound for each key/text pair.
        query.prepare(u"INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"_s);
        for (const auto &[key, text] : catalogueMessages()) {
            query.bindValue(0, key);
            query.bindValue(1, text);
            run(query, partial);
        }
        query.finish();
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    // QFile::rename does not overwrite, so the old catalogue is removed first.
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        throw Error(u"cannot rename "_s + partial + u" to "_s + path);
}

} // namespace zelmora::cli
