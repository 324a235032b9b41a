#pragma once

// What the fault, secret and SQL-input tests share: a small demo database on
// the embedded SQLite file or in a PostgreSQL session of its own, the globals
// start-up would have set, the error log read back record by record, and
// digests of tables to show that nothing changed them.

#include "db/Dialect.h"
#include "db/Connection.h"
#include "DemoData.h"
#include "support/SalesFixture.h"
#include "output/Document.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/CodePage.h"
#include "startup/ConnectionSetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

namespace faults {

using namespace Qt::StringLiterals;

/// The PostgreSQL test server that scripts/pg-test-cluster.sh started, or empty.
inline QString pgServer()
{
    return qEnvironmentVariable("ZELMORA_TEST_PG");
}

inline const QString kNoServer =
    u"no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG)"_s;

/// The embedded file always; PostgreSQL when a test server is given (the
/// row then skips without one, so that the table of cases stays the same).
inline const QStringList kBackends = {u"sqlite"_s, u"pg"_s};

/// The last day of the demo data and the suite's business date.
inline const QString kBusinessDate = u"2024/05/31"_s;
inline const QString kFirstDay = u"2024/05/29"_s;

/// Every table of the embedded schema, each with an order that makes its
/// rows' sequence unique.
struct TableOrder
{
    QString table;
    QString orderBy;
};
inline const QList<TableOrder> kTables = {
    {u"OCHECK"_s, u"CheckNo"_s},
    {u"ORDERI"_s, u"RefCheckNo, SeqNo, ItemID, ItemName"_s},
    {u"SHIFT"_s, u"ShiftID"_s},
    {u"xxCODE"_s, u"CodeType, Code"_s},
    {u"xxPARAM"_s, u"ParamID"_s},
    {u"ID_User"_s, u"UserID"_s},
    {u"ID_Right"_s, u"GrpID, APID, ProgID"_s},
    {u"Msg"_s, u"MsgID"_s},
};

/// Writes a demo database of three days of a few checks each, once per file.
inline QString demoDatabase(const QString &folder)
{
    const QString path = QDir(folder).filePath(u"demo.db"_s);
    if (!QFile::exists(path)) {
        zelmora::cli::DemoOptions options;
        options.seed = 7;
        options.days = 3;
        options.checksPerDay = 12;
        options.lastDay = QDate(2024, 5, 31);
        zelmora::cli::writeDemoDatabase(path, options);
    }
    return path;
}

/// Copies every row of the demo file into the schema of a connection (a
/// PostgreSQL session's own temporary tables). Amounts go over as the text
/// that SQLite gives for them, so both servers hold the same figures.
inline void copyDemoInto(zelmora::db::Connection &target, const QString &demoPath)
{
    const QString name = u"faults-demo-source"_s;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        source.setDatabaseName(demoPath);
        if (!source.open())
            throw zelmora::Error(source.lastError().text());
        QSqlDatabase db = target.database();
        db.transaction();
        for (const TableOrder &t : kTables) {
            QSqlQuery rows(source);
            rows.setForwardOnly(true);
            if (!rows.exec(u"SELECT * FROM "_s + t.table))
                throw zelmora::Error(rows.lastError().text());
            const QSqlRecord record = rows.record();
            QStringList columns;
            QStringList marks;
            for (int i = 0; i < record.count(); ++i) {
                columns.append(record.fieldName(i));
                marks.append(u"?"_s);
            }
            QSqlQuery insert(db);
            if (!insert.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(t.table, columns.join(u", "_s),
                                                                         marks.join(u", "_s))))
                throw zelmora::Error(insert.lastError().text());
            while (rows.next()) {
                for (int i = 0; i < record.count(); ++i) {
                    const QVariant value = rows.value(i);
                    insert.bindValue(i, value.isNull() ? QVariant(QMetaType::fromType<QString>())
                                                       : QVariant(zelmora::db::Value(value).text()));
                }
                if (!insert.exec())
                    throw zelmora::Error(insert.lastError().text());
            }
        }
        db.commit();
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
}

/// Opens the shared connection on the demo data: a fresh copy of the file on
/// SQLite, a new session with temporary tables on PostgreSQL. The dialect is
/// set as start-up sets it. Returns false when the backend is not available.
inline bool openDemo(const QString &backend, const QString &demoPath, const QString &workCopy)
{
    using namespace zelmora;
    ConnectionGlobals &c = app().conn;
    c.shared.reset();
    if (backend == u"sqlite"_s) {
        QFile::remove(workCopy);
        if (!QFile::copy(demoPath, workCopy))
            return false;
        if (!db::openConnection(u"Provider=SQLite;Data Source="_s + workCopy, c.shared))
            return false;
    } else {
        if (pgServer().isEmpty())
            return false;
        // The session's own tables: tests running side by side never meet.
        c.shared = support::SalesFixture::onServer(pgServer(), u"pg_temp"_s).sharedConnection();
        copyDemoInto(*c.shared, demoPath);
    }
    startup::setDialect();
    return true;
}

/// The globals start-up would have set for the demo data, with the logs in
/// folder, on globals that a GlobalsGuard has just reset.
inline void setUpGlobals(const QString &folder)
{
    using namespace zelmora;
    StartupGlobals &g = app().start;
    g.programDir = folder;
    g.exeName = u"ZELMORA"_s;
    g.iniFile = QDir(folder).filePath(u"IDPARAM.INI"_s);
    g.errorFile = QDir(folder).filePath(u"ZELMORA.ERR"_s);
    g.logFile = QDir(folder).filePath(u"ZELMORA.LOG"_s);
    g.calendar = u"YYYY/MM/DD"_s;
    g.dateSeparator = u"/"_s;
    g.amountFormat = u"#,##0"_s;
    g.userId = u"DEMO"_s;
    app().conn.dateQuote = u"'"_s;
    SuiteParams &s = app().suite;
    s.opDate = kBusinessDate;
    s.storeName = u"示範店"_s;
    s.posId = u"WS01"_s;
}

/// One record of the error log.
struct ErrRecord
{
    QString name;
    int number = 0;
    QString text;
};

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The records of an error log, in order. A text that does not follow the
/// record layout leaves a record out, which the callers' counts then show.
inline QList<ErrRecord> errorRecords(const QString &path)
{
    static const QRegularExpression record(
        u"\\*\\*記錄時間 - \\d\\d/\\d\\d/\\d\\d, \\d\\d:\\d\\d:\\d\\d \\r\\n處理程序: \\((.*?)\\)\\r\\n"
        u"執行錯誤, 代碼: +(-?\\d+)\\r\\n訊息: \\r\\n     (.*?)\\r\\n\\r\\n(?=\\*\\*記錄時間 - |\\z)"_s,
        QRegularExpression::DotMatchesEverythingOption);
    QList<ErrRecord> records;
    const QString text = zelmora::codepage::decode(readBytes(path));
    for (auto it = record.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        records.append({m.captured(1), m.captured(2).toInt(), m.captured(3)});
    }
    return records;
}

inline QStringList recordNames(const QList<ErrRecord> &records)
{
    QStringList names;
    for (const ErrRecord &r : records)
        names.append(r.name);
    return names;
}

/// Row count and a digest of every row of a table, its fields as text.
inline QString tableDigest(zelmora::db::Connection &connection, const TableOrder &t)
{
    zelmora::db::Result rows =
        connection.execute(u"SELECT * FROM "_s + t.table + u" ORDER BY "_s + t.orderBy);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    int count = 0;
    for (; !rows.eof(); rows.next()) {
        ++count;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const zelmora::db::Value value = rows.field(i);
            hash.addData(value.isNull() ? QByteArrayView("\x01NULL") : QByteArrayView(value.text().toUtf8()));
            hash.addData(QByteArrayView("\x1f"));
        }
        hash.addData(QByteArrayView("\x1e"));
    }
    return t.table + u": "_s + QString::number(count) + u" rows "_s +
           QString::fromLatin1(hash.result().toHex());
}

/// Digests of every table of the schema.
inline QStringList databaseDigest(zelmora::db::Connection &connection)
{
    QStringList digests;
    for (const TableOrder &t : kTables)
        digests.append(tableDigest(connection, t));
    return digests;
}

/// The lines of text on a report page, in order (a wrapped paragraph gives
/// one line per laid-out line).
inline QStringList pageTexts(const zelmora::output::ReportPage &page)
{
    QStringList texts;
    for (const zelmora::output::DocPage &p : page.document().pages) {
        for (const zelmora::output::PageItem &item : p.items) {
            if (item.kind == zelmora::output::ItemKind::Text)
                texts.append(item.text);
        }
    }
    return texts;
}

/// The rows of a target's mirror grid, cells joined by "|".
inline QStringList mirrorRows(const zelmora::output::ReportTarget &target)
{
    QStringList rows;
    for (int i = 0; i < target.mirror.rowCount(); ++i)
        rows.append(target.mirror.row(i).join(u'|'));
    return rows;
}

/// True when every line of part stands in whole, in the same order, in full.
inline bool isSubsequence(const QStringList &part, const QStringList &full)
{
    qsizetype at = 0;
    for (const QString &line : part) {
        while (at < full.size() && full.at(at) != line)
            ++at;
        if (at == full.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace faults
