/*
 * Tests db::Connection and its helpers: parsing connection strings into a driver choice, masking
 * passwords, opening and rejecting files, reading values as text and exact decimals, moving
 * through results, prepared statements, SQLite's translation of report SQL, clock functions, error
 * logging after a lost connection, and Access files. Cases fed by addBackendRows run on a new
 * SQLite file and, when environment variables name PostgreSQL servers, natively and through ODBC;
 * OPEN_BACKEND skips a server row whose variable is unset. Server-side tables are TEMP or in
 * pg_temp, so each connection's tables are its own. rowsOf and plain flatten results to one string
 * that all backends must match. init gives each test a fresh globals guard and an empty error log.
 */
#include "db/Connection.h"
#include "db/Schema.h"
#include "db/SqliteDialect.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "startup/Logs.h"
#include "support/GlobalsGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <latch>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::db;

namespace {

// The servers the same cases run against: the embedded SQLite file always,
// PostgreSQL natively and through ODBC when scripts/pg-test-cluster.sh has
// set their connection strings.
const QStringList kBackends = {u"sqlite"_s, u"pg"_s, u"pg-odbc"_s};

QString serverString(const QString &backend)
{
    // openBackend calls this only for non-SQLite backends, so every name other than 'pg' reads the
    // ODBC variable. An unset variable yields an empty string, which openBackend turns into
    // nullptr.
    return qEnvironmentVariable(backend == u"pg"_s ? "ZELMORA_TEST_PG" : "ZELMORA_TEST_PG_ODBC");
}

// A field as the reports compare it: numbers in plain form (so that SQLite's
// 100.5 and PostgreSQL's 100.5000 agree), other values as text.
QString plain(const Value &value)
{
    // Anything Decimal::parse accepts is rewritten in plain form, for example '100.5000' becomes
    // '100.5'. Any text it does not accept, such as a name, passes through unchanged.
    bool ok = false;
    const Decimal number = Decimal::parse(value.text(), &ok);
    return ok ? number.toPlainString() : value.text();
}

// Every row of a result: fields joined by "|", rows by ";".
QString rowsOf(Result result)
{
    // Reads from the current row to the end. No rows and one row holding an empty field both give
    // an empty string, so an expected '' cannot tell the two apart.
    QStringList rows;
    while (!result.eof()) {
        QStringList fields;
        for (int i = 0; i < result.fieldCount(); ++i)
            fields.append(plain(result.field(i)));
        rows.append(fields.join(u'|'));
        result.next();
    }
    return rows.join(u';');
}

// One row per backend, named after it; whether a row actually runs is decided later by
// OPEN_BACKEND.
void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : kBackends)
        QTest::newRow(backend.toUtf8().constData()) << backend;
}

} // namespace

// Declares var in the calling test and expects a QString named backend in scope, as QFETCH
// provides. A null connection skips only the current data row, so the SQLite row still runs when
// no server is configured.
#define OPEN_BACKEND(var)                                                                                              \
    std::shared_ptr<Connection> var = openBackend(backend);                                                            \
    if (!var)                                                                                                          \
        QSKIP("no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG, ZELMORA_TEST_PG_ODBC)");

class TestConnection : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files from all tests accumulate here and are removed
    // together at the end.
    QTemporaryDir m_dir;
    std::optional<support::GlobalsGuard> m_globals;
    // Numbers every file name, so each test gets paths of its own.
    int m_files = 0;

    // Only makes a name such as db1.sqlite; no file is created, which suits the missing-file and
    // non-database cases.
    QString newFile(const QString &suffix = u".sqlite"_s)
    {
        return m_dir.filePath(u"db%1"_s.arg(++m_files) + suffix);
    }

    // An empty file is an empty SQLite database; opening one makes none.
    QString newDatabase(const QString &suffix = u".sqlite"_s)
    {
        const QString file = newFile(suffix);
        // Creates a zero-length file, which the temporary QFile closes on destruction.
        // Connection::open refuses SQLite files that are missing (see
        // missingSqliteFileIsNamedAndNotCreated), so the file has to exist before opening.
        QFile(file).open(QIODevice::WriteOnly);
        return file;
    }

    // A new file per call, so two connections from openSqlite never share tables.
    std::shared_ptr<Connection> openSqlite() { return Connection::open(u"Provider=SQLite;Data Source="_s + newDatabase()); }

    // A new connection (a new session on a server, so its TEMP tables are its own).
    std::shared_ptr<Connection> openBackend(const QString &backend)
    {
        if (backend == u"sqlite"_s)
            return openSqlite();
        const QString cs = serverString(backend);
        // nullptr tells OPEN_BACKEND to skip the row.
        return cs.isEmpty() ? nullptr : Connection::open(cs);
    }

    // The embedded schema, run unchanged, with a few checks and items. On a
    // server its tables are the session's own (pg_temp), so that tests running
    // side by side do not meet.
    static void createSales(Connection &c, const QString &backend)
    {
        // With pg_temp first in search_path, the unqualified CREATE TABLE statements in
        // createSchema land in this session's temporary schema.
        if (backend != u"sqlite"_s)
            c.executeUpdate(u"SET search_path TO pg_temp"_s);
        createSchema(c.database());
        // The business date for C1 to C3 and for every item; C4 is a day earlier and C5 has no
        // date.
        const QString d = u"'2024/05/31 00:00:00'"_s;
        // C1 is settled at '12:00'; C2 has an empty BillTime and C3 a NULL one; C4 is on another
        // date and marked 'X'; C5 has a NULL OPDate. Each case in serverComparisons separates some
        // of these.
        const QStringList checks = {
            u"('C1', %1, '12:00', 100.5, 100.5, '')"_s.arg(d),
            u"('C2', %1, '', 50, 0, '')"_s.arg(d),
            u"('C3', %1, NULL, 70, 0, '')"_s.arg(d),
            u"('C4', '2024/05/30 00:00:00', '13:00', 30, 30, 'X')"_s,
            u"('C5', NULL, '14:00', 20, 20, '')"_s,
        };
        for (const QString &check : checks)
            c.executeUpdate(u"INSERT INTO OCHECK (CheckNo, OPDate, BillTime, CheckAmt, CashAmt, DelMark) VALUES "_s
                            + check);
        // All items belong to C1 except one on C2 and one with an empty RefCheckNo. The NULL and
        // '' variants of RefKPType and ItemType are chosen so that '<> value' filters drop NULL
        // rows but keep '' rows. %1 is filled with d below.
        const QStringList items = {
            u"('C1', %1, '牛肉麵', '1', '', 80, 1, 80)"_s,
            u"('C1', %1, '滷蛋', NULL, NULL, 20.5, 1, 20.5)"_s,
            u"('C1', %1, '折價', '1', '', -10, 1, -10)"_s,
            u"('C1', %1, '扣抵券', NULL, '', -5, 1, -5)"_s,
            u"('C1', %1, '支出-瓦斯', '', '', -40, 1, -40)"_s,
            u"('C1', %1, '禮券', 'NI', 'NI', 100, 1, 100)"_s,
            u"('C2', %1, '飲料', '2', '', 30, 1, 30)"_s,
            u"('', %1, '孤兒', '1', '', -3, 1, -3)"_s,
        };
        for (const QString &item : items)
            c.executeUpdate(u"INSERT INTO ORDERI (RefCheckNo, OPDate, ItemName, RefKPType, ItemType, Price, Qty, Amt) "
                            u"VALUES "_s
                            + item.arg(d));
    }

private Q_SLOTS:
    void init()
    {
        // No recorder is passed here, unlike tst_codecase.
        m_globals.emplace();
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        // Removed so that lostConnection counts only the entries written by its own test.
        QFile::remove(app().start.errorFile);
    }

    // --- Parsing and driver choice ---------------------------------------------------

    void chooseDriver_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("options");

        QTest::newRow("sqlite") << u"Provider=SQLite;Data Source=/srv/pos/QN3.db"_s << u"QSQLITE"_s << u"SQLite"_s
                                << u"/srv/pos/QN3.db"_s << u"/srv/pos/QN3.db"_s << QString() << -1 << QString()
                                << QString() << QString();
        // Keys match in any case and may have blanks around '='. A single-quoted value keeps its
        // ';', and the trailing ';' adds no pair.
        QTest::newRow("keys in any case, quoted value with ;")
            << u"provider=sqlite; DATA SOURCE = '/srv/a b;c.db' ;"_s << u"QSQLITE"_s << u"sqlite"_s << u"/srv/a b;c.db"_s
            << u"/srv/a b;c.db"_s << QString() << -1 << QString() << QString() << QString();
        // Inside a double-quoted value a doubled quote is one quote, so the password is p;w"x.
        // Server becomes both dataSource and hostName, and connect_timeout comes from the 10
        // passed to chooseDriver.
        QTest::newRow("postgresql over tcp")
            << u"Provider=PostgreSQL;Server=10.1.2.3;Port=5433;Database=QN3;User ID=pos;Password=\"p;w\"\"x\""_s
            << u"QPSQL"_s << u"PostgreSQL"_s << u"10.1.2.3"_s << u"QN3"_s << u"10.1.2.3"_s << 5433 << u"pos"_s
            << u"p;w\"x"_s << u"connect_timeout=10"_s;
        // A directory as Server is passed on as the host. With no Port key the port stays -1, and
        // an empty Password gives an empty password.
        QTest::newRow("postgresql on a unix socket")
            << u"Provider=PostgreSQL;Server=/run/postgresql;Database=QN3;User ID=pos;Password=;"_s << u"QPSQL"_s
            << u"PostgreSQL"_s << u"/run/postgresql"_s << u"QN3"_s << u"/run/postgresql"_s << -1 << u"pos"_s
            << QString() << u"connect_timeout=10"_s;
        // A SQLOLEDB provider goes through QODBC and FreeTDS: 'tills,1433' is split into Server
        // and Port, Initial Catalog becomes Database, and the braced password stays braced in the
        // ODBC string but appears unbraced in password.
        QTest::newRow("sql server through freetds")
            << u"Provider=SQLOLEDB.1;Data Source=tills,1433;Initial Catalog=QN3;User ID=sa;Password={a;b}"_s
            << u"QODBC"_s << u"SQLOLEDB.1"_s << u"tills,1433"_s
            << u"Driver={FreeTDS};Server=tills;Port=1433;Database=QN3;UID=sa;PWD={a;b}"_s << QString() << -1
            << QString() << u"a;b"_s << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // Server and Port keys give the same ODBC string as the 'host,port' form.
        QTest::newRow("sql server with server and port keys")
            << u"Provider=SQLOLEDB;Server=tills;Port=1444;Database=QN3;UID=sa;PWD=x"_s << u"QODBC"_s << u"SQLOLEDB"_s
            << u"tills"_s << u"Driver={FreeTDS};Server=tills;Port=1444;Database=QN3;UID=sa;PWD=x"_s << QString() << -1
            << QString() << u"x"_s << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // MSDASQL hands everything after Provider to ODBC unchanged; only the password is also
        // extracted.
        QTest::newRow("odbc provider keeps the rest")
            << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=10.0.0.5;Port=5432;Database=qn;Uid=u;Pwd=x"_s
            << u"QODBC"_s << u"MSDASQL"_s << u"10.0.0.5"_s
            << u"Driver={PostgreSQL Unicode};Server=10.0.0.5;Port=5432;Database=qn;Uid=u;Pwd=x"_s << QString() << -1
            << QString() << u"x"_s << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // The ADO names become a DSN followed by UID and PWD.
        QTest::newRow("odbc provider with ado names and a dsn")
            << u"Provider=MSDASQL.1;Data Source=StoreDSN;User ID=u;Password=p"_s << u"QODBC"_s << u"MSDASQL.1"_s
            << u"StoreDSN"_s << u"StoreDSN;UID=u;PWD=p"_s << QString() << -1 << QString() << u"p"_s
            << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // A string without Provider is reported as MSDASQL and passed whole to ODBC.
        QTest::newRow("no provider is odbc")
            << u"Driver={FreeTDS};Server=tills;UID=sa"_s << u"QODBC"_s << u"MSDASQL"_s << u"tills"_s
            << u"Driver={FreeTDS};Server=tills;UID=sa"_s << QString() << -1 << QString() << QString()
            << u"SQL_ATTR_LOGIN_TIMEOUT=10"_s;
        // The Jet provider still gets QSQLITE, with the path as both data source and database
        // name.
        QTest::newRow("jet") << u"Provider=Microsoft.Jet.OLEDB.4.0;data source=/srv/IDMSG.MDB;"_s << u"QSQLITE"_s
                             << u"Microsoft.Jet.OLEDB.4.0"_s << u"/srv/IDMSG.MDB"_s << u"/srv/IDMSG.MDB"_s << QString()
                             << -1 << QString() << QString() << QString();
    }

    void chooseDriver()
    {
        QFETCH(QString, connectionString);
        // 10 is the timeout that appears in options as connect_timeout=10 or
        // SQL_ATTR_LOGIN_TIMEOUT=10. SQLite rows get no options.
        const DriverChoice choice = db::chooseDriver(connectionString, 10);
        QTEST(choice.driver, "driver");
        QTEST(choice.provider, "provider");
        QTEST(choice.dataSource, "dataSource");
        QTEST(choice.databaseName, "databaseName");
        QTEST(choice.hostName, "host");
        QTEST(choice.port, "port");
        QTEST(choice.userName, "user");
        QTEST(choice.password, "password");
        QTEST(choice.connectOptions, "options");
    }

    void barePathIsSqlite()
    {
        const QString file = newDatabase();
        // The table is created through the full string, so finding it through the bare path shows
        // both strings open the same file.
        Connection::open(u"Provider=SQLite;Data Source="_s + file)->executeUpdate(u"CREATE TABLE T (A INTEGER)"_s);
        // A string that is only a path opens as SQLite, with the path itself as the data source.
        auto c = Connection::open(file);
        QCOMPARE(c->provider(), u"SQLite"_s);
        QCOMPARE(c->dataSource(), file);
        QVERIFY(c->isSqlite());
        QCOMPARE(rowsOf(c->execute(u"SELECT count(*) FROM T"_s)), u"0"_s);
    }

    void rejectedConnections_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<int>("number");
        // MSDAORA has no driver mapping, so it throws kNoProvider; every other rejection here uses
        // the generic number.
        QTest::newRow("provider without a driver") << u"Provider=MSDAORA;Data Source=ORCL"_s << DbError::kNoProvider;
        QTest::newRow("sqlite without data source") << u"Provider=SQLite;"_s << DbError::kGenericNumber;
        QTest::newRow("missing bare path") << u"/nonexistent/QN3.db"_s << DbError::kGenericNumber;
        QTest::newRow("sqlite on a missing file") << u"Provider=SQLite;Data Source=/nonexistent/QN3.db"_s
                                                  << DbError::kGenericNumber;
        QTest::newRow("jet on a missing file")
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/IDMSG.MDB"_s << DbError::kGenericNumber;
    }

    void rejectedConnections()
    {
        QFETCH(QString, connectionString);
        try {
            Connection::open(connectionString);
            // Reached only if open did not throw.
            QFAIL("opened");
        } catch (const DbError &e) {
            QTEST(e.number(), "number");
            QVERIFY(!e.text().isEmpty());
        }
    }

    void missingSqliteFileIsNamedAndNotCreated_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("baseFolder");
        QTest::addColumn<QString>("file");
        QTest::newRow("absolute") << u"DIR/absent.db"_s << QString() << u"DIR/absent.db"_s;
        QTest::newRow("relative to the base folder") << u"../absent.db"_s << u"DIR/bin"_s << u"DIR/absent.db"_s;
    }

    void missingSqliteFileIsNamedAndNotCreated()
    {
        QFETCH(QString, dataSource);
        QFETCH(QString, baseFolder);
        QFETCH(QString, file);
        const QString dir = m_dir.path();
        // DIR in the expected path is replaced too, so the message can be compared with the real
        // temporary directory.
        file.replace(u"DIR"_s, dir);
        try {
            // The third argument is the base folder; '../absent.db' against DIR/bin resolves to
            // DIR/absent.db, and that resolved path is what the error must name.
            Connection::open(u"Provider=SQLite;Data Source="_s + dataSource.replace(u"DIR"_s, dir), 10,
                             baseFolder.replace(u"DIR"_s, dir));
            QFAIL("opened");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), u"database file not found: "_s + file);
        }
        // QSQLITE creates a missing file on open, so this shows the file's existence was checked
        // before the driver ran.
        QVERIFY(!QFile::exists(file));
    }

    void relativeDataSourceIsTakenFromTheBaseFolder()
    {
        const QString file = newDatabase();
        Connection::open(u"Provider=SQLite;Data Source="_s + file)->executeUpdate(u"CREATE TABLE T (A INTEGER)"_s);
        QVERIFY(QDir().mkpath(m_dir.filePath(u"bin"_s)));
        const QString relative = u"../"_s + QFileInfo(file).fileName();
        // The file is found relative to bin, yet dataSource still reports the string as given.
        auto c = Connection::open(u"Provider=SQLite;Data Source="_s + relative, 10, m_dir.filePath(u"bin"_s));
        QCOMPARE(c->dataSource(), relative);
        QCOMPARE(rowsOf(c->execute(u"SELECT count(*) FROM T"_s)), u"0"_s);
    }

    void fileThatIsNoDatabase_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::newRow("sqlite") << u"SQLite"_s;
        QTest::newRow("jet") << u"Microsoft.Jet.OLEDB.4.0"_s;
    }

    void fileThatIsNoDatabase()
    {
        QFETCH(QString, provider);
        const QString file = newFile(u".txt"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' carry no database header, so both the SQLite and the Jet provider must
        // throw rather than open.
        f.write(QByteArray(8192, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(DbError, Connection::open(u"Provider="_s + provider + u";Data Source="_s + file));
    }

    void maskPassword_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("masked");
        QTest::newRow("password") << u"Provider=SQLOLEDB;Data Source=s;User ID=sa;Password=Secret1;"_s
                                  << u"Provider=SQLOLEDB;Data Source=s;User ID=sa;Password=****;"_s;
        // An empty password is masked too, so the log does not reveal that it was empty.
        QTest::newRow("empty password") << u"Provider=SQLOLEDB;Data Source=s;Password=;"_s
                                        << u"Provider=SQLOLEDB;Data Source=s;Password=****;"_s;
        // A braced value ends at a single '}', and '}}' stands for one brace, so {a;b}}c} is one
        // value.
        QTest::newRow("pwd in any case, braces") << u"Driver={PostgreSQL Unicode};uid=u;pwd={a;b}}c};Port=1"_s
                                                 << u"Driver={PostgreSQL Unicode};uid=u;pwd=****;Port=1"_s;
        QTest::newRow("jet database password")
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=abc;"_s
            << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=****;"_s;
        // Blanks around '=' and before ';' are kept and only the quoted value is replaced; the
        // doubled quote inside it does not end it.
        QTest::newRow("quoted, blanks around") << u"Password = 'it''s' ;User ID=x"_s << u"Password = **** ;User ID=x"_s;
        // Text after a badly closed brace, up to the ';', is masked along with the value.
        QTest::newRow("text after a badly closed brace")
            << u"uid=u;pwd={a;b}c} ;Port=1"_s << u"uid=u;pwd=**** ;Port=1"_s;
        // Passwords inside a quoted inner string are masked as well, each on its own.
        QTest::newRow("two passwords") << u"Password=a;Extended Properties=\"DSN=x;PWD=b\""_s
                                       << u"Password=****;Extended Properties=\"DSN=x;PWD=****\""_s;
        QTest::newRow("inner string without its closing quote")
            << u"Provider=MSDASQL;Extended Properties='DSN=x;PWD=secret"_s
            << u"Provider=MSDASQL;Extended Properties='DSN=x;PWD=****"_s;
        QTest::newRow("unquoted inner string") << u"Provider=MSDASQL;Extended Properties=PWD=secret"_s
                                               << u"Provider=MSDASQL;Extended Properties=PWD=****"_s;
        QTest::newRow("no password") << u"Provider=SQLite;Data Source=/srv/QN3.db"_s
                                     << u"Provider=SQLite;Data Source=/srv/QN3.db"_s;
        // 'Password=' inside a path does not start a pair, so only the real PWD is masked.
        QTest::newRow("password word inside another value")
            << u"Data Source=/srv/Password=x/QN3.db;PWD=y"_s << u"Data Source=/srv/Password=x/QN3.db;PWD=****"_s;
    }

    void maskPassword()
    {
        QFETCH(QString, connectionString);
        QTEST(db::maskPassword(connectionString), "masked");
    }

    // --- Reading values --------------------------------------------------------------

    void doubleText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Every expected text matches rounding to 15 significant digits, dropping trailing zeros,
        // with no exponent. For example, 1234.4999999999998 rounds to 1234.50000000000, which
        // reads as 1234.5.
        QTest::newRow("sum that is just below a half") << 1234.4999999999998 << u"1234.5"_s;
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << u"0.3"_s;
        QTest::newRow("money with four decimals") << 12345678.9875 << u"12345678.9875"_s;
        QTest::newRow("whole") << 100.0 << u"100"_s;
        QTest::newRow("negative") << -2.5 << u"-2.5"_s;
        QTest::newRow("large, no exponent") << 1.0e20 << u"100000000000000000000"_s;
        QTest::newRow("small, no exponent") << 1.5e-7 << u"0.00000015"_s;
        // Rounded to 15 significant digits this becomes -1.42108547152020e-14, which is written
        // out in full with its trailing zero dropped.
        QTest::newRow("rounding residue") << -1.4210854715202004e-14 << u"-0.000000000000014210854715202"_s;
    }

    void doubleText()
    {
        QFETCH(double, value);
        // A bare double in a QVariant, as a driver returns for REAL.
        QTEST(Value(QVariant(value)).text(), "text");
    }

    void values_data() { addBackendRows(); }

    void values()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE Amounts (ItemName VARCHAR(30), Amt NUMERIC(18,4), Qty INTEGER)"_s);
        c->executeUpdate(u"INSERT INTO Amounts VALUES ('牛肉麵', 12345678.9875, 3)"_s);
        c->executeUpdate(u"INSERT INTO Amounts VALUES (NULL, NULL, NULL)"_s);
        c->executeUpdate(u"INSERT INTO Amounts VALUES ('', -0.5, 0)"_s);
        Result r = c->execute(u"SELECT ItemName, Amt, Qty FROM Amounts ORDER BY Qty"_s);

        // The NULL row sorts first on SQLite and last on PostgreSQL: find the rows by content.
        int seen = 0;
        while (!r.eof()) {
            // Field names are found in any case: QTY, itemname, ITEMNAME and amt all resolve.
            const Value qty = r.field(u"QTY"_s);
            if (qty.isNull()) {
                QVERIFY(r.field(u"itemname"_s).isNull());
                // A NULL reads as empty text and as the number 0; only isNull tells it apart from
                // ''.
                QCOMPARE(r.field(u"ItemName"_s).text(), QString());
                QCOMPARE(r.field(u"Amt"_s).text(), QString());
                QCOMPARE(r.field(u"Amt"_s).number(), Decimal(0));
            } else if (qty.text() == u"3"_s) {
                QCOMPARE(r.field(u"ITEMNAME"_s).text(), u"牛肉麵"_s);
                QCOMPARE(r.field(u"amt"_s).text(), u"12345678.9875"_s);
                // fromUnits counts ten-thousandths: 123456789875 units is 12345678.9875, the
                // NUMERIC(18,4) value exactly.
                QCOMPARE(r.field(1).number(), Decimal::fromUnits(123456789875));
            } else {
                QCOMPARE(qty.text(), u"0"_s);
                // An empty string stays non-NULL on every backend.
                QVERIFY(!r.field(0).isNull());
                QCOMPARE(r.field(0).text(), QString());
                // -5000 units is -0.5.
                QCOMPARE(r.field(u"Amt"_s).number(), Decimal::fromUnits(-5000));
            }
            ++seen;
            r.next();
        }
        // Exactly the three inserted rows, each seen once.
        QCOMPARE(seen, 3);
    }

    void sumOfAmountsWithCents_data() { addBackendRows(); }

    void sumOfAmountsWithCents()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE Amounts (Amt NUMERIC(18,4))"_s);
        Decimal expected;
        QStringList values;
        for (int i = 1; i <= 300; ++i) {
            // Amounts from 0.01 to 999.99 with cents; the REAL sum is 149428.49999999997.
            const Decimal amount = Decimal::fromUnits(std::int64_t(i) * 7919 % 100000 * 100);
            expected += amount;
            values.append(u"("_s + amount.toPlainString() + u")"_s);
        }
        for (const QString &v : std::as_const(values))
            c->executeUpdate(u"INSERT INTO Amounts VALUES "_s + v);
        Result r = c->execute(u"SELECT Sum(Amt) AS SumAmt FROM Amounts"_s);
        if (backend == u"sqlite"_s) {
            // The fixture must show the fault: read in its shortest exact form, the
            // REAL sum would be cut to 149428.4999.
            QVERIFY(r.field(0).raw().typeId() == QMetaType::Double);
            QCOMPARE_NE(Decimal::fromText(QString::number(r.field(0).raw().toDouble(), 'g', 17)), expected);
        }
        // number() must still return the exact cent sum, even though SQLite delivered a double
        // whose 17-digit text differs from it.
        QCOMPARE(r.field(u"SumAmt"_s).number(), expected);
    }

    void nullAggregatesReadAsZero_data() { addBackendRows(); }

    void nullAggregatesReadAsZero()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE Amounts (Amt NUMERIC(18,4))"_s);
        // An aggregate over an empty table still gives one row.
        Result r = c->execute(u"SELECT Sum(Amt) AS SumAmt, Count(Amt) AS N FROM Amounts"_s);
        QVERIFY(!r.eof());
        QVERIFY(r.field(u"SumAmt"_s).isNull());
        QCOMPARE(r.field(u"SumAmt"_s).text(), QString());
        // A NULL sum reads as 0 through number(), while isNull and the empty text still show it
        // was NULL.
        QCOMPARE(r.field(u"SumAmt"_s).number(), Decimal(0));
        QCOMPARE(r.field(u"N"_s).number(), Decimal(0));
        // A plain SELECT on the empty table gives no row at all, unlike the aggregate above.
        QVERIFY(c->execute(u"SELECT Amt FROM Amounts"_s).eof());
    }

    void resultNavigation()
    {
        auto c = openSqlite();
        c->executeUpdate(u"CREATE TABLE T (A INTEGER)"_s);
        c->executeUpdate(u"INSERT INTO T VALUES (1), (2)"_s);
        Result r = c->execute(u"SELECT A FROM T ORDER BY A"_s);
        QCOMPARE(r.fieldCount(), 1);
        QCOMPARE(r.fieldName(0), u"A"_s);
        try {
            // An unknown field name throws kNoSuchField rather than returning a null value.
            r.field(u"B"_s);
            QFAIL("found a field that does not exist");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbError::kNoSuchField);
        }
        QCOMPARE(r.field(0).text(), u"1"_s);
        r.next();
        QCOMPARE(r.field(0).text(), u"2"_s);
        r.next();
        QVERIFY(r.eof());
        try {
            // Reading at eof throws kNoCurrentRow, and next() past the end throws as well.
            r.field(0);
            QFAIL("read a field past the end");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbError::kNoCurrentRow);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, r.next());
        Result again = c->execute(u"SELECT A FROM T"_s);
        // close() leaves the result at eof.
        again.close();
        QVERIFY(again.eof());
    }

    void executeUpdateAndPrepared_data() { addBackendRows(); }

    void executeUpdateAndPrepared()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE Msg (MsgID VARCHAR(30), MsgText VARCHAR(255))"_s);
        // executeUpdate returns the number of affected rows.
        QCOMPARE(c->executeUpdate(u"INSERT INTO Msg VALUES ('ProgStopRun', '程式停止執行')"_s), 1);
        QCOMPARE(c->executeUpdate(u"INSERT INTO Msg VALUES ('O''Brien', 'x')"_s), 1);
        QCOMPARE(c->executeUpdate(u"INSERT INTO Msg VALUES ('Other', 'y')"_s), 1);
        // Two rows change ('O''Brien' and 'Other'); the next update matches none and returns 0.
        QCOMPARE(c->executeUpdate(u"UPDATE Msg SET MsgText = 'z' WHERE MsgID <> 'ProgStopRun'"_s), 2);
        QCOMPARE(c->executeUpdate(u"UPDATE Msg SET MsgText = 'z' WHERE MsgID = 'none'"_s), 0);

        const QString sql = u"Select * From Msg Where MsgID = ?"_s;
        QCOMPARE(rowsOf(c->executePrepared(sql, {u"ProgStopRun"_s})), u"ProgStopRun|程式停止執行"_s);
        // The bound value is plain text with one quote, and it finds the row that was inserted
        // with a doubled quote.
        QCOMPARE(rowsOf(c->executePrepared(sql, {u"O'Brien"_s})), u"O'Brien|z"_s);
        // A bound value is compared as a whole, so text that reads as SQL matches no MsgID.
        QVERIFY(c->executePrepared(sql, {u"' OR '1'='1"_s}).eof());
    }

    void apostropheChangesOnlyTheValue_data() { addBackendRows(); }

    void apostropheChangesOnlyTheValue()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE xxCODE (CodeType VARCHAR(20), Code VARCHAR(20), Dscp VARCHAR(60))"_s);
        c->executeUpdate(u"INSERT INTO xxCODE VALUES ('KPTYPE', '1', '廚房')"_s);
        // A doubled quote inside a literal stores one quote, so the value is it's '吧台'.
        c->executeUpdate(u"INSERT INTO xxCODE VALUES ('KPTYPE', '2', 'it''s ''吧台''')"_s);
        c->executeUpdate(u"INSERT INTO xxCODE VALUES ('KPTYPE', '3', '''; DELETE FROM xxCODE; --')"_s);
        QCOMPARE(rowsOf(c->execute(u"SELECT Dscp FROM xxCODE WHERE Dscp = 'it''s ''吧台'''"_s)), u"it's '吧台'"_s);
        // The stored text starts with a quote and contains a DELETE statement, and it is matched
        // purely as a value. The final listing shows all three rows are still there.
        QCOMPARE(rowsOf(c->execute(u"SELECT Code FROM xxCODE WHERE Dscp = '''; DELETE FROM xxCODE; --'"_s)), u"3"_s);
        QCOMPARE(rowsOf(c->execute(u"SELECT Code, Dscp FROM xxCODE ORDER BY Code"_s)),
                 u"1|廚房;2|it's '吧台';3|'; DELETE FROM xxCODE; --"_s);
    }

    void resultsSurviveOtherStatements_data() { addBackendRows(); }

    // A report reads a result row by row and runs lookups on the same
    // connection in between.
    void resultsSurviveOtherStatements()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE T (A INTEGER)"_s);
        for (int i = 1; i <= 5; ++i)
            c->executeUpdate(u"INSERT INTO T VALUES (%1)"_s.arg(i));
        Result outer = c->execute(u"SELECT A FROM T ORDER BY A"_s);
        int total = 0;
        while (!outer.eof()) {
            const int a = outer.field(0).text().toInt();
            total += a;
            // For A = 3 the inner count is 3. The outer result must keep its place across this
            // statement on the same connection.
            QCOMPARE(rowsOf(c->execute(u"SELECT count(*) FROM T WHERE A <= %1"_s.arg(a))), QString::number(a));
            outer.next();
        }
        // 1 + 2 + 3 + 4 + 5 = 15 shows that every row was read once, in order.
        QCOMPARE(total, 15);
    }

    // The web server's threads look messages up on the catalogue's connection,
    // which Qt keeps to the thread that opened it: several at once must find
    // it refused without writing to it.
    void otherThreadsChangeNothing()
    {
        auto c = openSqlite();
        // Used once on its own thread first, so lastStatement is 'SELECT 1' before the threads
        // try.
        c->execute(u"SELECT 1"_s);
        QList<QThread *> threads;
        QAtomicInt refused;
        for (int i = 0; i < 4; ++i) {
            // One expected warning per thread, registered before any thread starts; Qt prints it
            // when a thread other than the owner asks for the database.
            QTest::ignoreMessage(QtWarningMsg,
                                 "QSqlDatabasePrivate::database: requested database does not belong to the calling thread.");
            threads.append(QThread::create([&c, &refused, i] {
                try {
                    c->execute(u"SELECT %1"_s.arg(i + 2));
                } catch (const DbError &e) {
                    // Only this exact refusal text counts, so any other error leaves the count
                    // short of 4.
                    if (e.text() == u"Operation is not allowed when the object is closed."_s)
                        refused.fetchAndAddRelaxed(1);
                }
            }));
        }
        for (QThread *t : std::as_const(threads))
            t->start();
        for (QThread *t : std::as_const(threads)) {
            QVERIFY(t->wait(10000));
            delete t;
        }
        // All four refused.
        QCOMPARE(refused.loadRelaxed(), 4);
        // The refused statements were not recorded as the last statement.
        QCOMPARE(c->lastStatement(), u"SELECT 1"_s);
        // The connection still works on its own thread afterwards.
        QCOMPARE(rowsOf(c->execute(u"SELECT 7"_s)), u"7"_s);
    }

    // --- The program's statements, as a server runs them -------------------------------

    void serverComparisons_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // C1 to C3 carry this date. The cashier case counts exactly those three checks, and their
        // CheckAmt - CashAmt is 0 + 50 + 70 = 120.
        const QString date = u"'2024/05/31 00:00:00'"_s;
        // Worked against the rows from createSales. Settled checks keep only C1, because C2's ''
        // and C3's NULL both fail BillTime <> '', giving 100.5. The department total is C1's 80 +
        // 20.5, dropping the 'NI' item and negative prices. Markdowns keep only -10, since
        // RefKPType <> '' drops NULL. Deductions drop the expense by its prefix, leaving -5. A
        // NULL sum flattens to nothing, hence '|0'.
        const QList<std::tuple<const char *, QString, QString>> cases = {
            {"settled checks: BillTime <> '' drops '' and NULL",
             u"SELECT Sum(CheckAmt) as CheckAmt From OCHECK Where OPDate = "_s + date + u"   AND BillTime <> '' "_s,
             u"100.5"_s},
            {"unsettled: NULL is not ''", u"SELECT Count(*) AS N FROM OCHECK WHERE BillTime = ''"_s, u"1"_s},
            {"department total",
             u"SELECT Sum(i.Amt) as SumAmt   FROM ORDERI i Left Join Ocheck c     on i.RefCheckNo = c.CheckNo Where "
             u"c.OPDate = "_s + date
                 + u"   AND c.BillTime <> ''    AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )   AND (i.itemtype "
                   u"is NULL or i.ItemType <> 'NI' )    AND i.Price >= 0 "_s,
             u"100.5"_s},
            {"departments: ItemType <> 'NI' drops NULL",
             u"SELECT i.RefKPType as KPType, Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt   FROM ORDERI i Left Join "
             u"Ocheck c     on i.RefCheckNo = c.CheckNo Where c.OPDate = "_s + date
                 + u"   AND c.BillTime <> ''    AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )   AND i.ItemType "
                   u"<> 'NI'    AND i.Price >= 0  GROUP BY i.RefKPType Order BY i.RefKPType"_s,
             u"1|1|80"_s},
            {"markdowns: Price < 0, RefKPType <> '' drops NULL",
             u"SELECT  Sum(Qty) as SumQty , Sum(Amt) as SumAmt From ORDERI Where OPDate = "_s + date
                 + u"   AND RefCheckNo <> ''    AND Price < 0    AND RefKPType <> '' "_s,
             u"1|-10"_s},
            {"deductions: left() on Chinese text",
             u"SELECT  Sum(Qty) as SumQty, Sum(Amt) as SumAmt From ORDERI Where OPDate = "_s + date
                 + u"   AND RefCheckNo <> ''   AND Price < 0    AND (RefKPType is NULL or RefKPType = '' )    AND "
                   u"left(ItemName, 2) <> '支出' "_s,
             u"1|-5"_s},
            {"expenses",
             u"SELECT  sum(i.Amt) as SumAmt  FROM ORDERI i LEFT JOIN OCHECK c     ON i.RefCheckNo = c.CheckNo   "
             u"Where c.OPDate = "_s + date + u"  AND left(i.ItemName, 2) = '支出' "_s,
             u"-40"_s},
            {"advance receipts",
             u"SELECT  Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt   FROM ORDERI i  Where i.OPDate = "_s + date
                 + u"   AND i.RefCheckNo <> ''   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' )    AND i.Price >= 0 "_s,
             u"1|100"_s},
            {"sums over no rows are NULL",
             u"SELECT Sum(Amt) AS S, Count(*) AS N FROM ORDERI WHERE OPDate = '1999/01/01 00:00:00'"_s, u"|0"_s},
            {"OPDate = NULL matches nothing", u"SELECT Count(*) FROM OCHECK WHERE OPDate = NULL"_s, u"0"_s},
            {"cashier sums, DelMark <> 'X'",
             u" Select Count(CheckNo) as CountCheck, Sum(CheckAmt - CashAmt) as OtherAmt From OCHECK Where OPDate = "_s
                 + date + u"   AND DelMark <> 'X' "_s,
             u"3|120"_s},
            {"nested left", u"SELECT left(left(ItemName, 3), 2) FROM ORDERI WHERE ItemName = '支出-瓦斯'"_s, u"支出"_s},
            {"left( inside a literal stays", u"SELECT 'left(x, 2)' AS T FROM OCHECK WHERE CheckNo = 'C1'"_s,
             u"left(x, 2)"_s},
        };
        // Every case runs on every backend and is named backend/case, so a failure shows which
        // server differs.
        for (const QString &backend : kBackends) {
            for (const auto &[name, sql, expected] : cases)
                QTest::addRow("%s/%s", qPrintable(backend), name) << backend << sql << expected;
        }
        // The #...# date form is translated only for SQLite, so this case has a single row. The
        // date covers C1 to C3, giving 3.
        QTest::addRow("sqlite/access date literal")
            << u"sqlite"_s << u"SELECT Count(*) FROM OCHECK WHERE OPDate = #2024/05/31 00:00:00#"_s << u"3"_s;
    }

    void serverComparisons()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sql);
        OPEN_BACKEND(c);
        // A new fixture on a new connection for each row, so no row sees another row's tables.
        createSales(*c, backend);
        QTEST(rowsOf(c->execute(sql)), "expected");
    }

    // --- SQLite's translation -------------------------------------------------------

    void translate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("translated");
        // left(x, n) becomes substr(x, 1, n), with a blank added after each comma.
        QTest::newRow("left") << u"AND left(ItemName, 2) <> '支出' "_s << u"AND substr(ItemName, 1, 2) <> '支出' "_s;
        QTest::newRow("any case, blank before (") << u"LEFT (i.ItemName,2)"_s << u"substr(i.ItemName, 1, 2)"_s;
        // Parentheses, and a ')' inside quotes, within the first argument are skipped when finding
        // the comma and the closing parenthesis.
        QTest::newRow("nested parentheses in x")
            << u"left(coalesce(a, (b || 'x)')), (1 + 1))"_s << u"substr(coalesce(a, (b || 'x)')), 1, (1 + 1))"_s;
        QTest::newRow("left inside left") << u"left(left(a, 3), 2)"_s << u"substr(substr(a, 1, 3), 1, 2)"_s;
        // Left Join has no '(' after left, so it stays as written.
        QTest::newRow("left join untouched") << u"FROM ORDERI i Left Join Ocheck c"_s
                                             << u"FROM ORDERI i Left Join Ocheck c"_s;
        QTest::newRow("inside a literal") << u"WHERE x = 'left(a, 2)' AND y = 'it''s left(b,1)'"_s
                                          << u"WHERE x = 'left(a, 2)' AND y = 'it''s left(b,1)'"_s;
        // Double-quoted names, bracketed names and -- comments are copied unchanged.
        QTest::newRow("quoted name and comment") << u"SELECT \"left(a,1)\", [left(b,1)] -- left(c,1)\n"_s
                                                 << u"SELECT \"left(a,1)\", [left(b,1)] -- left(c,1)\n"_s;
        // Only a whole word 'left' that is not preceded by a dot is rewritten.
        QTest::newRow("other names ending in left") << u"SELECT myleft(a, 1), t.left(a, 1)"_s
                                                    << u"SELECT myleft(a, 1), t.left(a, 1)"_s;
        // Anything other than exactly two arguments, or a call that is never closed, is left
        // alone.
        QTest::newRow("three arguments left alone") << u"left(a, 1, 2)"_s << u"left(a, 1, 2)"_s;
        QTest::newRow("unclosed left alone") << u"left(a, 1"_s << u"left(a, 1"_s;
        // A #...# date outside quotes becomes a single-quoted text literal; inside quotes it stays
        // as written.
        QTest::newRow("access date literal")
            << u"OPDate = #2024/05/31 00:00:00# AND x = '#2024/05/31#'"_s
            << u"OPDate = '2024/05/31 00:00:00' AND x = '#2024/05/31#'"_s;
        // getDate() is not rewritten; clockFunctions shows SQLite still evaluates it.
        QTest::newRow("clock functions unchanged") << u"UpdDate = getDate()"_s << u"UpdDate = getDate()"_s;
    }

    void translate()
    {
        QFETCH(QString, sql);
        QTEST(SqliteDialect::translate(sql), "translated");
    }

    void clockFunctions()
    {
        // Under a fixed clock the result can be compared exactly, in the form yyyy/MM/dd HH:mm:ss.
        setFixedNow(QDateTime(QDate(2024, 5, 31), QTime(13, 45, 7)));
        auto c = openSqlite();
        QCOMPARE(rowsOf(c->execute(u"SELECT getDate(), now(), GETDATE()"_s)),
                 u"2024/05/31 13:45:07|2024/05/31 13:45:07|2024/05/31 13:45:07"_s);
        c->executeUpdate(u"CREATE TABLE xxPARAM (ParamID TEXT, UpdDate TEXT)"_s);
        c->executeUpdate(u"INSERT INTO xxPARAM VALUES ('OPDATE', getDate())"_s);
        // A second fixed time shows that getDate() reads the clock each time a statement runs, not
        // once when the connection opens.
        setFixedNow(QDateTime(QDate(2024, 6, 1), QTime(0, 0, 1)));
        c->executeUpdate(u"UPDATE xxPARAM SET UpdDate = getDate()"_s);
        QCOMPARE(rowsOf(c->execute(u"SELECT UpdDate FROM xxPARAM"_s)), u"2024/06/01 00:00:01"_s);
        clearFixedNow();
    }

    // --- Failures ----------------------------------------------------------------------

    void lostConnection_data() { addBackendRows(); }

    void lostConnection()
    {
        QFETCH(QString, backend);
        OPEN_BACKEND(c);
        c->executeUpdate(u"CREATE TEMP TABLE T (A INTEGER)"_s);
        if (backend == u"sqlite"_s) {
            // For SQLite, the QSqlDatabase under the connection is closed directly.
            c->database().close();
        } else {
            // A second session ends this one with pg_terminate_backend; the short sleep lets the
            // server finish before the next statement.
            const QString pid = rowsOf(c->execute(u"SELECT pg_backend_pid()"_s));
            auto killer = openBackend(backend);
            killer->execute(u"SELECT pg_terminate_backend("_s + pid + u")"_s);
            QThread::msleep(200);
        }
        // Two attempts: the second must also throw and be logged, so a statement on a lost
        // connection never succeeds later either.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                c->execute(u"SELECT A FROM T"_s);
                QFAIL("a statement on a lost connection succeeded");
            } catch (const DbError &) {
                startup::writeErrorLog(u"getCodeDscp"_s);
            }
        }
        QFile log(app().start.errorFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is decoded with the code page, and the routine name must appear once for each
        // failure.
        QCOMPARE(codepage::decode(log.readAll()).count(u"處理程序: (getCodeDscp)"_s), 2);
    }

    // --- Access files through the Jet provider ------------------------------------------

    // A small real Access file: a generic sample, not one of the suite's.
    void accessFile()
    {
        // A folder given by the build.
        const QString mdb = QStringLiteral(ZELMORA_TEST_DATA_DIR "/fruit.mdb");
        auto c = Connection::open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + mdb + u";"_s);
        QCOMPARE(c->provider(), u"Microsoft.Jet.OLEDB.4.0"_s);
        QCOMPARE(c->dataSource(), mdb);
        // sqlite_master answers on the .mdb, so the Access file is served as SQLite tables.
        QCOMPARE(rowsOf(c->execute(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s)),
                 u"Dried;Fruit;Fruit Salad;Muffin/Bread;Veggie Salad"_s);

        Result apricot = c->execute(u"SELECT * FROM Fruit WHERE Fruit = 'Apricot'"_s);
        QCOMPARE(apricot.fieldCount(), 11);
        // Field names match in any case, including names that contain blanks.
        QCOMPARE(apricot.field(u"fruit"_s).text(), u"Apricot"_s);
        QCOMPARE(apricot.field(u"Vit A"_s).number(), Decimal(420));
        QCOMPARE(apricot.field(u"SUGAR"_s).text(), u"8"_s);
        apricot.next();
        QVERIFY(apricot.eof());

        QCOMPARE(rowsOf(c->execute(u"SELECT sum(\"Vit C\"), sum(Fat), count(*), min(Fruit), max(Fruit) FROM Fruit"_s)),
                 u"1230|24|37|Apple|Tomato"_s);
        QCOMPARE(rowsOf(c->execute(u"SELECT count(*) FROM Fruit f JOIN \"Fruit Salad\" s ON s.Fruit = f.Fruit"_s)),
                 u"18"_s);
        // left() is translated on this connection too: 'Pep'.
        QCOMPARE(rowsOf(c->execute(u"SELECT left(Fruit, 3) FROM \"Veggie Salad\" WHERE fruit LIKE 'Pepper%'"_s)),
                 u"Pep"_s);

        // The copy is read-only.
        QVERIFY_THROWS_EXCEPTION(DbError, c->executeUpdate(u"DELETE FROM Fruit"_s));
        // Still 37 rows after the refused DELETE.
        QCOMPARE(rowsOf(c->execute(u"SELECT count(*) FROM Fruit"_s)), u"37"_s);
    }

    // The web server's workers open their copies at once: the code page
    // libmdb reads from the environment is set for each, and left to none.
    void accessFileOpenedOnSeveralThreadsAtOnce()
    {
        // The variable must be unset before the threads start and after each round, so no worker
        // leaves its setting behind.
        QVERIFY(!qEnvironmentVariableIsSet("MDB_JET3_CHARSET"));
        const QString mdb = QStringLiteral(ZELMORA_TEST_DATA_DIR "/fruit.mdb");
        constexpr int kThreads = 4;
        // Ten rounds raise the chance that the opens actually overlap.
        for (int round = 0; round < 10; ++round) {
            std::vector<QString> counts(kThreads);
            // All four threads wait on the latch and then open at once.
            std::latch start(kThreads);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    start.arrive_and_wait();
                    auto c = Connection::open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + mdb + u";"_s);
                    // Each thread writes only its own slot, so no lock is needed; join makes the
                    // writes visible to the checks below.
                    counts[t] = rowsOf(c->execute(u"SELECT count(*) FROM Fruit"_s));
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            for (const QString &count : counts)
                QCOMPARE(count, u"37"_s);
            QVERIFY2(!qEnvironmentVariableIsSet("MDB_JET3_CHARSET"), qPrintable(u"round %1"_s.arg(round)));
        }
    }

    void jetProviderOnSqliteFile()
    {
        // An .MDB name on a file that is really SQLite.
        const QString file = newDatabase(u".MDB"_s);
        Connection::open(u"Provider=SQLite;Data Source="_s + file)
            ->executeUpdate(u"CREATE TABLE Msg (MsgID TEXT, MsgText TEXT)"_s);
        auto c = Connection::open(u"Provider=Microsoft.Jet.OLEDB.4.0;data source="_s + file + u";"_s);
        QCOMPARE(c->provider(), u"Microsoft.Jet.OLEDB.4.0"_s);
        // Under the Jet provider this file opens as SQLite and accepts writes, unlike the
        // read-only Access copy in accessFile.
        QVERIFY(c->isSqlite());
        QCOMPARE(c->executeUpdate(u"INSERT INTO Msg VALUES ('ProgStopRun', '程式停止執行')"_s), 1);
        QCOMPARE(rowsOf(c->executePrepared(u"Select * From Msg Where MsgID = ?"_s, {u"ProgStopRun"_s})),
                 u"ProgStopRun|程式停止執行"_s);
    }
};

// A single run; the server cases come from data rows and OPEN_BACKEND rather than from repeated
// qExec calls.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
