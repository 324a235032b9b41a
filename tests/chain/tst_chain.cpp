/*
 * Exercises the chain feature against a PostgreSQL test cluster named by ZELMORA_TEST_PG.
 * initTestCase writes three demo store databases, moves a few items past midnight, rebuilds the
 * central database and syncs each store, with c_3 synced only through 2024/05/25 so it stays
 * behind. The slots then run the program's commands through ChainFixture and compare a store's own
 * reports with the same reports read from the central database, check the chain's totals against
 * each store's sums, and probe resyncing, partial failure, error messages and partition pruning.
 * Without the variable, every slot except storeIds and storeChoice skips. All slots share the
 * synced central state, so failedDayLeavesWholeDays puts c_3 back before it returns.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include "chain/CentralSchema.h"
#include "chain/StoreContext.h"
#include "chain/StoreIds.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "reports/ReportContext.h"

#include "support/ChainFixture.h"
#include "support/GlobalsGuard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Message every server slot passes to QSKIP when ZELMORA_TEST_PG is empty.
const char *const kNoServer = "no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG)";

using Run = support::BatchRun;
using Store = support::DemoStore;

// Three stores whose ids use a plain letter, a dash and an underscore. B-2 differs from the others
// in calendar, amount format and view rate, so reports read through the central database must
// carry each store's own settings. c_3 is the store initTestCase keeps behind.
const QList<Store> kStores = {
    {u"A"_s, 1, 20, 30, u"YYYY/MM/DD"_s, u"#,##0"_s, u"100"_s},
    {u"B-2"_s, 2, 15, 45, u"CC/MM/DD"_s, u"General Number"_s, u"80"_s},
    {u"c_3"_s, 3, 12, 20, u"YYYY/MM/DD"_s, u"#,##0.00"_s, u"100"_s},
};
// storeContextReadsEachStoreInTurn expects every store context built from the central database to
// carry this date.
const QDate kBusinessDate = support::ChainFixture::businessDate();
/// The behind store syncs only up to here.
const QDate kBehindThrough(2024, 5, 25);

} // namespace

// Holds the temporary directory that every output lands in, the central connection string and the
// fixture that writes stores and runs commands.
class TestChain : public QObject
{
    Q_OBJECT

private:
    // Declared before m_chain because members are built in declaration order and m_chain is built
    // from this directory's path.
    QTemporaryDir m_dir;
    // Empty until initTestCase reads it, and left empty when no server is configured, which is
    // what each server slot tests before skipping.
    QString m_central;
    // The fixture reads the same environment variable itself, so it can name the central database
    // without waiting for initTestCase.
    support::ChainFixture m_chain{m_dir.path(), qEnvironmentVariable("ZELMORA_TEST_PG")};

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString dbOf(const Store &store) const { return m_chain.databaseOf(store); }
    QString iniOf(const Store &store) const { return m_chain.iniOf(store); }
    // Runs one command line and returns its exit status and its captured standard output and error
    // text.
    Run run(const QStringList &arguments) const { return m_chain.run(arguments); }
    // With no extra arguments the fixture chooses the range; in these tests a plain sync brings a
    // store through 2024/05/30.
    Run sync(const Store &store, const QStringList &more = {}) const { return m_chain.sync(store, more); }

    // Reads an output file from the temporary directory.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        // An unreadable or absent file reads as empty. Callers check that the own output is
        // non-empty, so two absent files cannot compare as equal.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every row the central database holds for a store, as one text.
    QString centralRows(const QString &storeId)
    {
        // Opens its own central connection for each call, so the fingerprint does not depend on
        // which store a shared connection has selected.
        const auto central = chain::openCentral(m_central);
        QString all;
        for (const chain::ChainTable &table : chain::chainTables()) {
            // Per chain table, this gives the row count and the md5 of all rows' text joined in
            // sorted order. Any changed value changes the hash, while the order rows were inserted
            // in does not. For a store with no rows, coalesce turns the null aggregate into an
            // empty hash.
            db::Result rows = central->executePrepared(
                u"SELECT count(*), coalesce(md5(string_agg(t::text, '|' ORDER BY t::text)), '') FROM zelmora_chain.%1 t "
                u"WHERE store_id = ?"_s.arg(table.name.toLower()),
                {storeId});
            // One line per table, for example "OCHECK 630 <hash>", so two fingerprints compare as
            // one string.
            all += table.name + u" "_s + rows.field(0).text() + u" "_s + rows.field(1).text() + u"\n"_s;
        }
        return all;
    }

    // Negative row selectors for jsonRow, so they can never collide with a real row index.
    static constexpr int kTotals = -1;
    static constexpr int kLastRow = -2;

    // A figure of a report's JSON: an amount's exact text or a count's number.
    static Decimal figureOf(const QJsonValue &cell)
    {
        // A count arrives as a JSON number and is turned into its integer text. An amount arrives
        // as text and goes to Decimal unchanged, so "12.50" is never rounded through a double.
        return Decimal::fromText(cell.isDouble() ? QString::number(cell.toInteger()) : cell.toString());
    }

    // A row of a report's JSON: the first table's row, its last row or its first totals row.
    QJsonArray jsonRow(const QString &name, int row) const
    {
        // Only the first table of the report is examined.
        const QJsonObject table = QJsonDocument::fromJson(read(name)).object()[u"tables"_s].toArray().first().toObject();
        const QJsonArray rows = table[u"rows"_s].toArray();
        if (row == kTotals)
            return table[u"totals"_s].toArray().first().toArray();
        // monthly-p keeps its sum as the last ordinary row, which is what kLastRow selects.
        return (row == kLastRow ? rows.last() : rows.at(row)).toArray();
    }

    // A store's database copied into the test cluster's store database, as a
    // store that keeps its sales in PostgreSQL.
    void copyStoreToServer(const Store &store, db::Connection &server)
    {
        // Keeps the notices that DROP SCHEMA ... CASCADE lists for every dropped table out of the
        // output.
        server.executeUpdate(u"SET client_min_messages TO warning"_s);
        // Wiping and recreating public empties whatever an earlier run copied, so the inserts
        // below never meet duplicate keys.
        server.executeUpdate(u"DROP SCHEMA public CASCADE"_s);
        server.executeUpdate(u"CREATE SCHEMA public"_s);
        // Creates the store tables on the server before the copy, so each SQLite table has a
        // matching target.
        db::createSchema(server.database());
        QSqlDatabase target = server.database();
        // The whole copy is one transaction, committed only after every table is in. A QVERIFY
        // failure here returns from this helper alone, which is why the caller checks
        // QTest::currentTestFailed.
        QVERIFY(target.transaction());
        {
            // A named connection leaves Qt's default connection untouched. The inner block
            // destroys the database and query objects before removeDatabase, so the connection is
            // no longer in use when it is removed.
            QSqlDatabase file = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"copy"_s);
            file.setDatabaseName(dbOf(store));
            QVERIFY(file.open());
            // Columns are read from each table's own record and named in the INSERT, so column
            // order on the server does not matter.
            for (const QString &table : file.tables()) {
                QSqlQuery rows(u"SELECT * FROM "_s + table, file);
                const QSqlRecord record = rows.record();
                QStringList columns;
                for (int i = 0; i < record.count(); ++i)
                    columns.append(record.fieldName(i));
                QSqlQuery insert(target);
                QVERIFY(insert.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                    table, columns.join(u", "_s), QStringList(columns.size(), u"?"_s).join(u", "_s))));
                while (rows.next()) {
                    for (int i = 0; i < columns.size(); ++i)
                        insert.bindValue(i, rows.value(i));
                    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
                }
            }
        }
        QSqlDatabase::removeDatabase(u"copy"_s);
        QVERIFY(target.commit());
    }

    // An item rung up after midnight still counts on its check's business
    // day: the last check of each day gets one item dated the day after,
    // past the end of the ranges the chain's totals are checked over.
    void datePastMidnight(const Store &store, const QStringList &days)
    {
        {
            // Works on the store's SQLite file directly, before anything is synced, under its own
            // connection name.
            QSqlDatabase file = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"midnight"_s);
            file.setDatabaseName(dbOf(store));
            QVERIFY(file.open());
            QSqlQuery query(file);
            for (const QString &day : days) {
                // The subquery picks the day's highest-numbered billed check and, within it, an
                // item with a positive price whose types are not NI. It then moves that item's
                // date to the next midnight. For example, '2024/05/24 ...' becomes '2024-05-24'
                // for strftime, which adds a day and writes '2024/05/25 00:00:00'.
                QVERIFY2(query.exec(u"UPDATE ORDERI SET OPDate = strftime('%Y/%m/%d 00:00:00', "
                                    u"replace(substr(OPDate, 1, 10), '/', '-'), '+1 day') "
                                    u"WHERE rowid = (SELECT i.rowid FROM ORDERI i JOIN OCHECK c ON i.RefCheckNo = c.CheckNo "
                                    u"WHERE c.OPDate = '%1 00:00:00' AND c.BillTime <> '' AND i.Price > 0 "
                                    u"AND i.RefKPType <> 'NI' AND i.ItemType <> 'NI' ORDER BY c.CheckNo DESC LIMIT 1)"_s.arg(day)),
                         qPrintable(query.lastError().text()));
                // Exactly one item must move, so a day without a qualifying item fails here
                // instead of leaving the case untested.
                QCOMPARE(query.numRowsAffected(), 1);
            }
        }
        QSqlDatabase::removeDatabase(u"midnight"_s);
    }

private Q_SLOTS:
    // Builds the shared central state once: the stores' files, the central database and the first
    // sync of every store.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings and state go into the temporary directory, so the run never reads or writes the
        // user's own files.
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toLocal8Bit());
        qputenv("XDG_STATE_HOME", path(u"state"_s).toLocal8Bit());
        m_central = qEnvironmentVariable("ZELMORA_TEST_PG");
        // Without a server, setup stops here and only the slots that need no database can pass.
        if (m_central.isEmpty())
            return;
        for (const Store &store : kStores)
            QCOMPARE(m_chain.writeStore(store), QString());
        // Store A's items moved to 05/25 and 05/26 sit past the end of the 05/17–05/25 range and
        // the 05/24 daily range, yet their checks must still count on 05/24 and 05/25.
        datePastMidnight(kStores.at(0), {u"2024/05/24"_s, u"2024/05/25"_s});
        // Starts from an empty central database for these three stores, so rows left by an earlier
        // run cannot change the counts.
        m_chain.dropCentral(kStores);
        const Run init = run({u"chain-init"_s, u"--central"_s, m_central});
        QCOMPARE(init.status, 0);
        // The command echoes the connection string, but with the password masked.
        QVERIFY2(!init.out.contains(u"Password=zelmora"_s) && init.out.contains(u"Password=****"_s), qPrintable(init.out));
        for (const Store &store : kStores) {
            const bool behind = store.id == u"c_3"_s;
            // Only c_3 gets an explicit range ending 2024/05/25. That makes it the behind store
            // named in later error messages and the reason the totals checks stop at 05/25.
            const Run synced = behind ? sync(store, {u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/25"_s}) : sync(store);
            QVERIFY2(synced.status == 0, qPrintable(synced.err));
        }
    }

    void cleanupTestCase()
    {
        // Clears the variables set in initTestCase and resets global state, so nothing leaks into
        // a later test in the same process.
        qunsetenv("ZELMORA_SETTINGS");
        qunsetenv("XDG_STATE_HOME");
        support::GlobalsGuard::reset();
    }

    // The rows pin the store id rule: letters, digits, dash and underscore, 1 to 16 characters,
    // with ALL refused because that word names the whole chain.
    void storeIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("letters and digits") << u"Taipei01"_s << true;
        QTest::newRow("dash and underscore") << u"tp-01_b"_s << true;
        QTest::newRow("sixteen") << u"abcdefghijklmnop"_s << true;
        QTest::newRow("seventeen") << u"abcdefghijklmnopq"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("quote") << u"a'b"_s << false;
        QTest::newRow("statement") << u"x;DROP TABLE ocheck"_s << false;
        QTest::newRow("double quote") << u"a\"b"_s << false;
        QTest::newRow("blank") << u"a b"_s << false;
        QTest::newRow("chinese") << u"台北"_s << false;
        QTest::newRow("all is the chain") << u"ALL"_s << false;
    }

    void storeIds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The predicate and the command-line parser must agree on every row.
        QCOMPARE(chain::isStoreId(text), valid);
        // On the command line a bad id is a usage error before anything runs.
        const cli::ParseResult parsed = cli::parseArgs(
            {u"--db"_s, u"x.db"_s, u"--store"_s, text, u"daily"_s, u"--date"_s, u"2024/05/30"_s});
        QCOMPARE(bool(parsed.args), valid);
    }

    void storeChoice()
    {
        QString error;
        // Spaces are trimmed and a repeated id is dropped, so "A, B-2,A" keeps the first-seen
        // order A, B-2.
        const auto list = chain::readStoreChoice(u"A, B-2,A"_s, &error);
        QVERIFY(list && !list->all);
        QCOMPARE(list->ids, (QStringList{u"A"_s, u"B-2"_s}));
        QVERIFY(chain::readStoreChoice(u"all"_s, &error)->all);
        // An empty item between commas is an error, not an empty store id.
        QVERIFY(!chain::readStoreChoice(u"A,,B"_s, &error));
        QVERIFY(error.contains(u"no store id"_s));
        // A store's own report takes one store; the chain's reports take several.
        QVERIFY(!cli::parseArgs({u"--store"_s, u"A,B"_s, u"shift"_s, u"--date"_s, u"2024/05/30"_s, u"--shift"_s, u"1"_s}).args);
        QVERIFY(cli::parseArgs({u"--store"_s, u"A,B"_s, u"monthly-h"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                u"2024/05/30"_s})
                    .args);
        // chain-sync takes named stores and refuses "all".
        QVERIFY(!cli::parseArgs({u"chain-sync"_s, u"--central"_s, u"x"_s, u"--store"_s, u"all"_s}).args);
        // --chart is refused when the chain is chosen with "all".
        QVERIFY(!cli::parseArgs({u"--store"_s, u"all"_s, u"monthly-h"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                 u"2024/05/30"_s, u"--chart"_s, u"h.svg"_s})
                     .args);
    }

    void storeReportEqualsItsOwn_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<QStringList>("report");
        // Whether the report also writes CSV; the shift report is written only as text and JSON.
        QTest::addColumn<bool>("table");
        const QStringList month = {u"--from"_s, u"2024/05/17"_s, u"--to"_s, u"2024/05/30"_s};
        QTest::newRow("daily") << 0 << QStringList{u"daily"_s, u"--date"_s, u"2024/05/28"_s} << true;
        QTest::newRow("monthly H") << 0 << (QStringList{u"monthly-h"_s} + month) << true;
        QTest::newRow("shift") << 0 << QStringList{u"shift"_s, u"--date"_s, u"2024/05/28"_s, u"--shift"_s, u"1"_s} << false;
        QTest::newRow("ROC calendar, view rate: daily") << 1 << QStringList{u"daily"_s, u"--date"_s, u"2024/05/29"_s} << true;
        QTest::newRow("ROC calendar, view rate: F") << 1 << (QStringList{u"monthly-f"_s} + month) << true;
        QTest::newRow("ROC calendar, view rate: P") << 1 << (QStringList{u"monthly-p"_s} + month) << true;
        QTest::newRow("ROC calendar, view rate: hourly") << 1 << (QStringList{u"hourly"_s} + month) << true;
        QTest::newRow("ROC calendar, view rate: compare") << 1 << (QStringList{u"compare"_s} + month) << true;
        // c_3 is synced only through 05/25, so its daily report for that last day must still match
        // its own.
        QTest::newRow("synced up to a day before") << 2 << QStringList{u"daily"_s, u"--date"_s, u"2024/05/25"_s} << true;
    }

    void storeReportEqualsItsOwn()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        QFETCH(int, store);
        QFETCH(QStringList, report);
        QFETCH(bool, table);
        const Store &s = kStores.at(store);
        const auto outputs = [&](const QString &prefix) {
            QStringList o = {u"--text"_s, path(prefix + u".txt"_s), u"--json"_s, path(prefix + u".json"_s)};
            if (table)
                o += QStringList{u"--csv"_s, path(prefix + u".csv"_s)};
            return o;
        };
        // The own report reads the store's file with its ini file. The central one names only
        // --store, so the store's settings must come from the central database.
        const Run own = run(QStringList{u"--db"_s, dbOf(s), u"--ini"_s, iniOf(s)} + report + outputs(u"own"_s));
        QVERIFY2(own.status == 0, qPrintable(own.err));
        const Run central = run(QStringList{u"--db"_s, m_central, u"--store"_s, s.id} + report + outputs(u"central"_s));
        QVERIFY2(central.status == 0, qPrintable(central.err));
        for (const QString &kind : table ? QStringList{u".txt"_s, u".json"_s, u".csv"_s} : QStringList{u".txt"_s, u".json"_s}) {
            QVERIFY(!read(u"own"_s + kind).isEmpty());
            // A byte-for-byte comparison, so formatting, calendar and rounding must match as well
            // as the figures.
            QCOMPARE(read(u"central"_s + kind), read(u"own"_s + kind));
        }
    }

    // Each store's row is the total row of its own report; the chain's total is their sum.
    void chainTotalsAreTheStoresSums_data()
    {
        QTest::addColumn<QString>("chainReport");
        QTest::addColumn<QString>("ownReport");
        QTest::addColumn<QList<int>>("cells");
        QTest::addColumn<QList<int>>("ownCells");
        // The same range is given to both reports and ends at 05/25, so the behind store c_3 has
        // data for every day of it.
        QTest::addColumn<QStringList>("range");
        // Which row of the store's own report holds its total: the totals row, or the last row for
        // monthly-p.
        QTest::addColumn<int>("ownTotal");
        const QStringList range = {u"--from"_s, u"2024/05/17"_s, u"--to"_s, u"2024/05/25"_s};
        QTest::newRow("H: net, customers") << u"monthly-h"_s << u"monthly-h"_s << QList<int>{1, 2} << QList<int>{1, 2} << range << kTotals;
        QTest::newRow("F: net, customers, expenses")
            << u"monthly-f"_s << u"monthly-f"_s << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << range << kTotals;
        // P's sum is its last row.
        QTest::newRow("P: cash, total") << u"monthly-p"_s << u"monthly-p"_s << QList<int>{1, 3} << QList<int>{1, 3} << range
                                        << kLastRow;
        QTest::newRow("daily: net, customers")
            << u"daily"_s << u"monthly-h"_s << QList<int>{1, 2} << QList<int>{1, 2}
            << QStringList{u"--from"_s, u"2024/05/24"_s, u"--to"_s, u"2024/05/24"_s} << kTotals;
    }

    void chainTotalsAreTheStoresSums()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        QFETCH(QString, chainReport);
        QFETCH(QString, ownReport);
        QFETCH(QList<int>, cells);
        QFETCH(QList<int>, ownCells);
        QFETCH(QStringList, range);
        QFETCH(int, ownTotal);
        // daily takes a single --date, so the chain run uses the range's from date.
        const QStringList chainRange = chainReport == u"daily"_s ? QStringList{u"--date"_s, range.at(1)} : range;
        const Run chain = run(QStringList{u"--db"_s, m_central, u"--store"_s, u"all"_s, chainReport} + chainRange
                              + QStringList{u"--json"_s, path(u"chain.json"_s)});
        QVERIFY2(chain.status == 0, qPrintable(chain.err));
        QList<Decimal> sums(cells.size());
        for (qsizetype i = 0; i < kStores.size(); ++i) {
            const Store &store = kStores.at(i);
            const Run own = run(QStringList{u"--db"_s, dbOf(store), u"--ini"_s, iniOf(store), ownReport} + range
                                + QStringList{u"--json"_s, path(u"own.json"_s)});
            QVERIFY2(own.status == 0, qPrintable(own.err));
            // Uses the store's index as the chain report's row number, which assumes rows follow
            // kStores order; the next check confirms the id in the first column.
            const QJsonArray storeRow = jsonRow(u"chain.json"_s, int(i));
            const QJsonArray ownSums = jsonRow(u"own.json"_s, ownTotal);
            QCOMPARE(storeRow.at(0).toString(), store.id);
            for (qsizetype c = 0; c < cells.size(); ++c) {
                // Typed alike: a count a number in both, an amount a text.
                QCOMPARE(storeRow.at(cells[c]).type(), ownSums.at(ownCells[c]).type());
                QCOMPARE(figureOf(storeRow.at(cells[c])).toPlainString(),
                         figureOf(ownSums.at(ownCells[c])).toPlainString());
                // Sums are taken in Decimal from the text, so they are exact for amounts.
                sums[c] += figureOf(storeRow.at(cells[c]));
            }
        }
        const QJsonArray total = jsonRow(u"chain.json"_s, kTotals);
        QCOMPARE(total.at(0).toString(), u"總合計"_s);
        // "figures" must hold exactly one entry, whose count is the number of stores (3).
        const QJsonArray figures = QJsonDocument::fromJson(read(u"chain.json"_s)).object()[u"figures"_s].toArray();
        const QJsonArray storeCount{QJsonObject{{u"label"_s, u"店數"_s}, {u"count"_s, kStores.size()}}};
        QCOMPARE(figures, storeCount);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // A non-zero sum keeps a report of all zeros from passing on 0 = 0 + 0 + 0.
            QVERIFY(!sums[c].isZero());
            QCOMPARE(figureOf(total.at(cells[c])).toPlainString(), sums[c].toPlainString());
        }
    }

    void chainNamesAStoreBehind()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        // The range runs to 05/30 while c_3 holds data only to 05/25, so the chain report cannot
        // be complete.
        const Run behind = run({u"--db"_s, m_central, u"--store"_s, u"A,c_3"_s, u"monthly-h"_s, u"--from"_s, u"2024/05/17"_s,
                                u"--to"_s, u"2024/05/30"_s, u"--csv"_s, path(u"late.csv"_s), u"--text"_s, path(u"late.txt"_s)});
        // A store behind gives the no-data exit code, and only c_3 is named in the error text.
        QCOMPARE(behind.status, cli::kExitNoData);
        QVERIFY2(behind.err.contains(u"store c_3 資料至 2024/05/25"_s) && !behind.err.contains(u"store A "_s),
                 qPrintable(behind.err));
        // Unlike the single-store case, a chain report still writes its CSV and text, each
        // carrying the note about c_3.
        for (const QString &name : {u"late.csv"_s, u"late.txt"_s}) {
            const QString written = QString::fromUtf8(read(name));
            QVERIFY2(written.contains(u"c_3 資料至 2024/05/25"_s), qPrintable(written));
        }
        QCOMPARE(jsonRow(u"chain.json"_s, 0).at(0).toString(), u"A"_s);
        const Run unknown = run({u"--db"_s, m_central, u"--store"_s, u"A,nowhere"_s, u"monthly-h"_s, u"--from"_s,
                                 u"2024/05/17"_s, u"--to"_s, u"2024/05/20"_s});
        // An unknown id gives exit status 1 with its own message, which is different from the
        // no-data code.
        QCOMPARE(unknown.status, 1);
        QVERIFY2(unknown.err.contains(u"--store nowhere: no such store"_s), qPrintable(unknown.err));
    }

    void secondSyncChangesNothing()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const Store &store = kStores.at(1);
        const QString before = centralRows(store.id);
        // A store already synced through 2024/05/30 syncs nothing and says so.
        const Run again = sync(store);
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.startsWith(u"store B-2: 0 days, 0 checks, 0 items; synced through 2024/05/30"_s), qPrintable(again.out));
        // A forced resync over the whole month copies 30 days again, yet the central rows must
        // stay identical, so replaying days is idempotent.
        const Run over = sync(store, {u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/30"_s});
        QCOMPARE(over.status, 0);
        QVERIFY2(over.out.contains(u"30 days"_s), qPrintable(over.out));
        QCOMPARE(centralRows(store.id), before);
        // Confirms the fingerprint really holds B-2's checks, so comparing two empty results
        // cannot pass.
        QVERIFY(before.contains(u"OCHECK 630 "_s));
    }

    void storeBehindIsNamed()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const Run behind = run({u"--db"_s, m_central, u"--store"_s, u"c_3"_s, u"monthly-h"_s, u"--from"_s, u"2024/05/20"_s,
                                u"--to"_s, u"2024/05/30"_s, u"--csv"_s, path(u"behind.csv"_s)});
        QCOMPARE(behind.status, cli::kExitNoData);
        QVERIFY2(behind.err.contains(u"store c_3: 資料至 2024/05/25"_s), qPrintable(behind.err));
        QVERIFY(!QFile::exists(path(u"behind.csv"_s)));
        const Run unknown = run({u"--db"_s, m_central, u"--store"_s, u"nowhere"_s, u"daily"_s, u"--date"_s, u"2024/05/20"_s});
        QCOMPARE(unknown.status, 1);
        QVERIFY2(unknown.err.contains(u"--store nowhere: no such store"_s), qPrintable(unknown.err));
    }

    void unreachableSideIsNamed()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        QString wrong = m_central;
        // The password runs from just after "Password=" (9 characters) to the next ';'. With
        // "Password=x;..." it becomes "Password=not-x", so only authentication fails.
        const qsizetype at = wrong.indexOf(u"Password="_s);
        QVERIFY(at >= 0);
        const QString password = wrong.mid(at + 9).section(u';', 0, 0);
        wrong.replace(u"Password="_s + password, u"Password=not-"_s + password);
        const Run central = run({u"--db"_s, dbOf(kStores.at(0)), u"chain-sync"_s, u"--central"_s, wrong, u"--store"_s, u"A"_s});
        QCOMPARE(central.status, 1);
        QVERIFY2(central.err.contains(u"store A: cannot reach the central database"_s), qPrintable(central.err));
        // The error text must not echo the real password.
        QVERIFY(!central.err.contains(password));
        // A store path that does not exist makes the store side, not the central side, the one
        // named.
        const Run store = run({u"--db"_s, path(u"missing.db"_s), u"chain-sync"_s, u"--central"_s, m_central, u"--store"_s, u"A"_s});
        QCOMPARE(store.status, 1);
        QVERIFY2(store.err.contains(u"store A: the store's database cannot be read"_s), qPrintable(store.err));
        QVERIFY(!store.err.contains(password));
    }

    // A day that fails to arrive leaves the days before it whole, its own rows as they were and the run of synced days before it.
    void failedDayLeavesWholeDays()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const Store &store = kStores.at(2);
        const auto central = chain::openCentral(m_central);
        // Taken before any change, so the restored state at the end can be compared with it.
        const QString before = centralRows(store.id);
        // In a real schema: the sync runs on a session of its own.
        central->executeUpdate(u"CREATE OR REPLACE FUNCTION zelmora_chain.refuse_day() RETURNS trigger LANGUAGE plpgsql AS "
                               u"$$BEGIN IF NEW.opdate = '2024/05/28 00:00:00' THEN RAISE EXCEPTION 'link down'; END IF; "
                               u"RETURN NEW; END$$"_s);
        central->executeUpdate(u"CREATE TRIGGER refuse_day BEFORE INSERT ON zelmora_chain.\"orderi_c_3\" "
                               u"FOR EACH ROW EXECUTE FUNCTION zelmora_chain.refuse_day()"_s);
        const Run failed = sync(store);
        // The trigger and function are dropped before any assertion, so a failed check cannot
        // leave them in the shared central database.
        central->executeUpdate(u"DROP TRIGGER refuse_day ON zelmora_chain.\"orderi_c_3\""_s);
        central->executeUpdate(u"DROP FUNCTION zelmora_chain.refuse_day()"_s);
        QCOMPARE(failed.status, 1);
        QVERIFY2(failed.err.contains(u"store c_3: "_s) && failed.err.contains(u"link down"_s)
                     && failed.err.contains(u"2 days up to 2024/05/27 were copied"_s),
                 qPrintable(failed.err));
        // The synced-through mark advances to the last whole day copied, 05/27, not to the failed
        // day.
        QCOMPARE(chain::readStore(*central, store.id)->syncedThrough, QDate(2024, 5, 27));
        db::Result day = central->execute(u"SELECT count(*) FROM zelmora_chain.ocheck WHERE store_id = 'c_3' "
                                          u"AND opdate >= '2024/05/26 00:00:00' GROUP BY opdate ORDER BY opdate"_s);
        QStringList counts;
        for (; !day.eof(); day.next())
            counts.append(day.field(0).text());
        // Exactly two days of 20 checks each are present, 05/26 and 05/27; none of 05/28's checks
        // were kept.
        QCOMPARE(counts, (QStringList{u"20"_s, u"20"_s}));
        const Run resumed = sync(store);
        QCOMPARE(resumed.status, 0);
        // Resuming copies 05/28 to 05/30, three days at 20 checks a day, which gives 60.
        QVERIFY2(resumed.out.startsWith(u"store c_3: 3 days (2024/05/28 to 2024/05/30), 60 checks"_s), qPrintable(resumed.out));
        QVERIFY(centralRows(store.id) != before);
        // Back to where the other tests expect it.
        sync(store, {});
        central->executeUpdate(u"DELETE FROM zelmora_chain.ocheck WHERE store_id = 'c_3' AND opdate > '2024/05/25 00:00:00'"_s);
        central->executeUpdate(u"DELETE FROM zelmora_chain.orderi WHERE store_id = 'c_3' AND opdate > '2024/05/25 00:00:00'"_s);
        // Puts c_3's mark back to 05/25, so later slots still see it behind.
        central->executePrepared(u"UPDATE zelmora_chain.stores SET synced_through = ? WHERE store_id = 'c_3'"_s, {kBehindThrough});
        QCOMPARE(centralRows(store.id), before);
    }

    void storeOnPostgreSqlSyncsAsOnSqlite()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const Store &a = kStores.first();
        const QString before = centralRows(a.id);
        QString server = m_central;
        // Same server and credentials, but pointed at the store database the test cluster
        // provides.
        server.replace(QRegularExpression(u"Database=[^;]*"_s), u"Database=zelmora_test_store"_s);
        std::shared_ptr<db::Connection> store;
        if (!db::openConnection(server, store))
            QSKIP("the test cluster has no store database: start it again with scripts/pg-test-cluster.sh");
        copyStoreToServer(a, *store);
        // copyStoreToServer's QVERIFY failures return only from that helper, so this stops the
        // slot after a failed copy.
        if (QTest::currentTestFailed())
            return;
        // Natively and, when the cluster offers it, through ODBC.
        QStringList connections = {server};
        if (QString odbc = qEnvironmentVariable("ZELMORA_TEST_PG_ODBC"); !odbc.isEmpty())
            connections.append(odbc.replace(QRegularExpression(u"Database=[^;]*"_s), u"Database=zelmora_test_store"_s));
        for (const QString &connection : std::as_const(connections)) {
            // Resyncs store A from the PostgreSQL copy over 05/12–05/30, which is 19 days at 30
            // checks a day, 570.
            const Run synced = run({u"--db"_s, connection, u"--ini"_s, iniOf(a), u"chain-sync"_s, u"--central"_s, m_central,
                                    u"--store"_s, a.id, u"--from"_s, u"2024/05/12"_s, u"--to"_s, u"2024/05/30"_s});
            QVERIFY2(synced.status == 0, qPrintable(synced.err));
            QVERIFY2(synced.out.startsWith(u"store A: 19 days (2024/05/12 to 2024/05/30), 570 checks"_s),
                     qPrintable(synced.out));
            // The same sales give the same central rows whichever backend the store keeps them in.
            QCOMPARE(centralRows(a.id), before);
        }
        const QStringList report = {u"daily"_s, u"--date"_s, u"2024/05/30"_s, u"--text"_s};
        // A report read from the PostgreSQL store must match, byte for byte, the same report read
        // through the central database.
        const Run own = run(QStringList{u"--db"_s, server, u"--ini"_s, iniOf(a)} + report + QStringList{path(u"own.txt"_s)});
        QVERIFY2(own.status == 0, qPrintable(own.err));
        const Run central = run(QStringList{u"--db"_s, m_central, u"--store"_s, a.id} + report + QStringList{path(u"central.txt"_s)});
        QVERIFY2(central.status == 0, qPrintable(central.err));
        QVERIFY(!read(u"own.txt"_s).isEmpty());
        QCOMPARE(read(u"central.txt"_s), read(u"own.txt"_s));
    }

    void storeContextReadsEachStoreInTurn()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const auto central = chain::openCentral(m_central);
        // The central database is told apart from a store database, so one --db option can take
        // either.
        QVERIFY(chain::isCentralDatabase(*central));
        std::shared_ptr<db::Connection> store;
        QVERIFY(db::openConnection(u"Provider=SQLite;Data Source="_s + dbOf(kStores.first()), store));
        QVERIFY(!chain::isCentralDatabase(*store));

        reports::ReportContext base;
        // The base context carries only the central connection; storeContext adds each store's
        // settings to a copy of it.
        base.connection = central.get();
        // One connection serves one store after another, as a window or a web worker does.
        for (const QString &id : {u"B-2"_s, u"A"_s, u"B-2"_s}) {
            const Store &s = *std::find_if(kStores.begin(), kStores.end(), [&](const Store &x) { return x.id == id; });
            const reports::ReportContext context = chain::storeContext(base, *chain::readStore(*central, id));
            QCOMPARE(context.storeName, u"分店 "_s + id);
            QCOMPARE(context.dates.calendar, s.calendar);
            QCOMPARE(context.amountFormat, s.amountFormat);
            // Only the General Number format gives one decimal.
            QCOMPARE(context.oneDecimal, s.amountFormat == u"General Number"_s);
            QCOMPARE(context.viewRatePercent, s.viewRate.toInt());
            QCOMPARE(context.businessDate, kBusinessDate);
            // A query on plain OCHECK through the context counts only this store's checks for
            // 05/30, which equals the store's checks per day.
            QCOMPARE(context.readSum(u"SELECT count(*) AS n FROM OCHECK WHERE OPDate = '2024/05/30 00:00:00'"_s, u"n"_s),
                     Decimal(s.checksPerDay));
        }
    }

    void oneStoreReadsOnePartition()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        const auto central = chain::openCentral(m_central);
        // Selecting a store makes unqualified table names such as OCHECK read that store's rows.
        chain::selectStore(*central, u"B-2"_s);
        db::Result plan = central->execute(u"EXPLAIN SELECT Sum(CheckAmt) FROM OCHECK WHERE OPDate = '2024/05/28 00:00:00'"_s);
        QString text;
        for (; !plan.eof(); plan.next())
            text += plan.field(0).text() + u"\n"_s;
        // The plan must scan B-2's partition and neither of the others, so a one-store query does
        // not touch the other stores' rows.
        QVERIFY2(text.contains(u"ocheck_B-2"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"ocheck_A"_s) && !text.contains(u"ocheck_c_3"_s), qPrintable(text));
    }
};

// QTest runs initTestCase before the other slots, so the synced central state is in place for each
// slot that needs it.
QTEST_MAIN(TestChain)
#include "tst_chain.moc"
