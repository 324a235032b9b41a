#include "db/Connection.h"
#include "db/SqliteDialect.h"
#include "startup/AppState.h"
#include "startup/Clock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::db;

class TestConnection : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    std::shared_ptr<Connection> openSqlite()
    {
        const QString file = m_dir.filePath(u"db%1.sqlite"_s.arg(++m_files));
        return Connection::open(u"Provider=SQLite;Data Source="_s + file);
    }

private Q_SLOTS:
    void sqliteBasics()
    {
        auto c = openSqlite();
        c->executeUpdate(u"CREATE TABLE T (Name TEXT, Amt NUMERIC(18,4))"_s);
        QCOMPARE(c->executeUpdate(u"INSERT INTO T VALUES ('a', 12345678.9875), ('b', NULL)"_s), 2);
        Result r = c->execute(u"SELECT Name, Amt FROM T ORDER BY Name"_s);
        QVERIFY(!r.eof());
        QCOMPARE(r.field(u"NAME"_s).text(), u"a"_s);
        QCOMPARE(r.field(u"amt"_s).text(), u"12345678.9875"_s);
        r.next();
        QVERIFY(r.field(1).isNull());
        QCOMPARE(r.field(1).text(), QString());
        r.next();
        QVERIFY(r.eof());
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
