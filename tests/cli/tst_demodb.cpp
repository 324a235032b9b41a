/*
 * Checks the demo database generator: it must write the same rows for the same seed, cover every
 * kind of row the reports handle, keep its amounts and dates consistent, and refuse to overwrite
 * files it did not write. initTestCase writes one sample of four days with fifty checks a day.
 * Most tests read that sample through Reader, a read-only plain Qt connection, so the checks do
 * not go through the program's own database code. SQL probes come in as data rows: kindsOfRows
 * expects a positive count for each, and checksAreConsistent expects a count of zero.
 */
#include "Commands.h"
#include "DemoData.h"
#include "db/Schema.h"
#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// The tables are dumped in this order; schemaStatementsAreComplete also expects a CREATE TABLE for
// each.
const QStringList kTables = {u"OCHECK"_s,  u"ORDERI"_s,  u"SHIFT"_s,    u"xxCODE"_s,
                             u"xxPARAM"_s, u"ID_User"_s, u"ID_Right"_s, u"Msg"_s};

// Reads an SQLite file with plain Qt, independent of the program's database component.
class Reader
{
public:
    // s_count makes each connection name unique, so several Readers can be open at once, like the
    // three in sameSeedSameContent.
    explicit Reader(const QString &path) : m_name(u"reader-%1"_s.arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        // Opened read-only, so reading the sample cannot change it for later tests.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        m_ok = db.open();
    }
    ~Reader() { QSqlDatabase::removeDatabase(m_name); }

    bool ok() const { return m_ok; }

    // Returns each row as strings. A failed query yields a single row holding the error text
    // instead, so a mistake in a probe shows up in the failure message rather than as zero rows.
    QList<QStringList> rows(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        QList<QStringList> out;
        if (!query.exec(sql)) {
            out.append({u"error: "_s + query.lastError().text()});
            return out;
        }
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.isNull(i) ? u"<NULL>"_s : query.value(i).toString());
            out.append(row);
        }
        return out;
    }

    // First column of the first row, or an empty string when there is none; an empty string
    // becomes 0 under toInt.
    QString one(const QString &sql) const
    {
        const auto r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
    }

    /// Every table's rows in a fixed order.
    QList<QStringList> dump() const
    {
        QList<QStringList> all;
        for (const QString &table : kTables) {
            all.append({table});
            all += rows(u"SELECT * FROM "_s + table + u" ORDER BY 1, 2"_s);
        }
        return all;
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
};

// Four days at fifty checks a day gives the 200 checks initTestCase expects.
cli::DemoOptions smallOptions(quint64 seed)
{
    cli::DemoOptions o;
    o.seed = seed;
    o.days = 4;
    o.checksPerDay = 50;
    return o;
}

} // namespace

class TestDemoDb : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_sample;

private Q_SLOTS:
    // The sample is shared by all tests. Its last day is 2024-05-31, so four days back the first
    // is 2024-05-28.
    void initTestCase()
    {
        m_sample = m_dir.filePath(u"sample.db"_s);
        const cli::DemoSummary summary = cli::writeDemoDatabase(m_sample, smallOptions(7));
        QCOMPARE(summary.firstDay, QDate(2024, 5, 28));
        QCOMPARE(summary.lastDay, QDate(2024, 5, 31));
        QCOMPARE(summary.checks, 200);
        // More items than checks overall, so some checks carry several items.
        QVERIFY(summary.items > summary.checks);
    }

    // Every table has its CREATE TABLE, the four indexes on date, shift and check number columns
    // exist, and no statement holds a -- comment.
    void schemaStatementsAreComplete()
    {
        const QStringList statements = db::schemaStatements();
        for (const QString &table : kTables) {
            QVERIFY2(std::any_of(statements.begin(), statements.end(),
                                 [&](const QString &s) {
                                     return s.startsWith(u"CREATE TABLE "_s + table + u" ("_s);
                                 }),
                     qPrintable(table));
        }
        for (const QString &index : {u"ON OCHECK (OPDate)"_s, u"ON OCHECK (ShiftID)"_s,
                                     u"ON ORDERI (OPDate)"_s, u"ON ORDERI (RefCheckNo)"_s}) {
            QVERIFY2(std::any_of(statements.begin(), statements.end(),
                                 [&](const QString &s) {
                                     // An index matches when its statement ends with its ON
                                     // clause, whatever the index is named.
                                     return s.startsWith(u"CREATE INDEX"_s) && s.endsWith(index);
                                 }),
                     qPrintable(index));
        }
        QVERIFY(std::none_of(statements.begin(), statements.end(),
                             [](const QString &s) { return s.contains(u"--"_s); }));
    }

    // Seed 7 twice gives the same dump; seed 8 gives a different one.
    void sameSeedSameContent()
    {
        const QString again = m_dir.filePath(u"again.db"_s);
        const QString other = m_dir.filePath(u"other.db"_s);
        cli::writeDemoDatabase(again, smallOptions(7));
        cli::writeDemoDatabase(other, smallOptions(8));
        const Reader a(m_sample), b(again), c(other);
        QVERIFY(a.ok() && b.ok() && c.ok());
        const auto dump = a.dump();
        // More than 500 dump rows, so the comparisons cover real content and not just table name
        // rows.
        QVERIFY(dump.size() > 500);
        // A failed query in both files would still compare equal, so error rows are ruled out
        // first.
        QVERIFY(std::none_of(dump.begin(), dump.end(),
                             [](const QStringList &row) { return row.first().startsWith(u"error: "_s); }));
        QCOMPARE(b.dump(), dump);
        QVERIFY(c.dump() != dump);
    }

    // Each probe counts rows of one kind; kindsOfRows expects at least one of each in the sample.
    void kindsOfRows_data()
    {
        QTest::addColumn<QString>("sql");
        // The OPDATE parameter is extended with a midnight time before comparing with
        // OCHECK.OPDate: 2024/05/31 becomes 2024/05/31 00:00:00.
        const QString opDate = u"(SELECT ParamValue || ' 00:00:00' FROM xxPARAM WHERE ParamID = 'OPDATE')"_s;
        QTest::newRow("voided checks") << u"SELECT count(*) FROM OCHECK WHERE DelMark = 'X'"_s;
        QTest::newRow("unsettled checks") << u"SELECT count(*) FROM OCHECK WHERE BillTime = ''"_s;
        // Settled checks with no OPDate whose CheckDate falls on the business date.
        QTest::newRow("undated checks of the business date")
            << u"SELECT count(*) FROM OCHECK WHERE OPDate IS NULL AND BillTime <> '' "
               u"AND substr(CheckDate, 1, 10) || ' 00:00:00' = "_s +
                   opDate;
        // Each <> 0 comparison gives 1 or 0 in SQLite, so the sum counts non-zero payment columns;
        // two or more means a split payment.
        QTest::newRow("several payment types")
            << u"SELECT count(*) FROM OCHECK WHERE PayType = 'X' AND "
               u"(PayAmt1 <> 0) + (PayAmt2 <> 0) + (PayAmt3 <> 0) + (PayAmt4 <> 0) >= 2"_s;
        QTest::newRow("other payment way")
            << u"SELECT count(*) FROM OCHECK WHERE PayType = '5' AND CheckAmt > CashAmt"_s;
        QTest::newRow("single payment type with cash part")
            << u"SELECT count(*) FROM OCHECK WHERE PayType IN ('1','2','3') AND CashAmt > 0"_s;
        QTest::newRow("cash only")
            << u"SELECT count(*) FROM OCHECK WHERE PayType = '' AND CashAmt = CheckAmt "
               u"AND CashAmt > 0"_s;
        QTest::newRow("service charges") << u"SELECT count(*) FROM OCHECK WHERE Service > 0"_s;
        QTest::newRow("discounts") << u"SELECT count(*) FROM OCHECK WHERE Discount > 0"_s;
        QTest::newRow("overpayments") << u"SELECT count(*) FROM OCHECK WHERE Tax > 0"_s;
        QTest::newRow("check deductions") << u"SELECT count(*) FROM OCHECK WHERE DeductAmt > 0"_s;
        // Multiplying by 10 exposes the first decimal: 12.5 gives 125, and 125 % 10 is 5.
        QTest::newRow("half-dollar amounts")
            << u"SELECT count(*) FROM OCHECK WHERE CAST(CheckAmt * 10 AS INTEGER) % 10 = 5"_s;
        QTest::newRow("markdowns") << u"SELECT count(*) FROM ORDERI WHERE Price < 0 AND RefKPType <> ''"_s;
        QTest::newRow("deductions without department")
            << u"SELECT count(*) FROM ORDERI WHERE Price < 0 AND (RefKPType IS NULL OR RefKPType = '') "
               u"AND substr(ItemName, 1, 2) <> '支出'"_s;
        QTest::newRow("advance receipts by department")
            << u"SELECT count(*) FROM ORDERI WHERE RefKPType = 'NI'"_s;
        QTest::newRow("advance receipts by item type")
            << u"SELECT count(*) FROM ORDERI WHERE ItemType = 'NI'"_s;
        QTest::newRow("expenses") << u"SELECT count(*) FROM ORDERI WHERE substr(ItemName, 1, 2) = '支出'"_s;
        QTest::newRow("items of unknown type") << u"SELECT count(*) FROM ORDERI WHERE ItemType IS NULL"_s;
        QTest::newRow("departments without description")
            << u"SELECT count(DISTINCT RefKPType) FROM ORDERI WHERE RefKPType NOT IN ('', 'NI') "
               u"AND RefKPType NOT IN (SELECT Code FROM xxCODE WHERE CodeType = 'KPTYPE')"_s;
        QTest::newRow("department descriptions")
            << u"SELECT count(*) FROM xxCODE WHERE CodeType = 'KPTYPE'"_s;
        QTest::newRow("payment type names")
            << u"SELECT count(*) FROM xxCODE WHERE CodeType = 'PayType' AND Code IN ('1','2','3') AND Dscp <> ''"_s;
        QTest::newRow("shift named SR") << u"SELECT count(*) FROM SHIFT WHERE ShiftName = 'SR'"_s;
        QTest::newRow("SR shift has checks")
            << u"SELECT count(*) FROM OCHECK WHERE ShiftID IN (SELECT ShiftID FROM SHIFT WHERE ShiftName = 'SR')"_s;
        QTest::newRow("a second till") << u"SELECT count(*) FROM OCHECK WHERE POSID = 'WS02'"_s;
        QTest::newRow("business date is the last day with checks")
            << u"SELECT count(*) FROM OCHECK WHERE OPDate = "_s + opDate;
        // count(*) = 4 yields 1 or 0, so this row passes only when all four parameters exist.
        QTest::newRow("store parameters")
            << u"SELECT count(*) = 4 FROM xxPARAM WHERE ParamID IN ('OPDATE', 'StoreID', 'StoreViewRate', 'CustApp')"_s;
        QTest::newRow("view rate 100")
            << u"SELECT count(*) FROM xxPARAM WHERE ParamID = 'StoreViewRate' AND ParamValue = '100'"_s;
        QTest::newRow("demo user may run the program")
            << u"SELECT count(*) FROM ID_User u JOIN ID_Right r ON r.GrpID = u.GrpID WHERE u.UserID = 'DEMO' "
               u"AND r.APID = 'QN' AND r.ProgID = 'ZELMORA' AND r.RFlag = 'Y'"_s;
        // Likewise, this yields 1 only when all five message ids have text.
        QTest::newRow("messages") << u"SELECT count(*) = 5 FROM Msg WHERE MsgID IN ('ProgStopRun', "
                                     u"'ErrorNoUserRec', 'ErrorNoRightRec', "
                                     u"'ErrorNoRunRight', 'Connect_IDMENU_Fail') AND MsgText <> ''"_s;
    }

    void kindsOfRows()
    {
        QFETCH(QString, sql);
        const Reader r(m_sample);
        const QString count = r.one(sql);
        // A non-number, such as an error row, converts to 0 and fails with its text shown.
        QVERIFY2(count.toInt() > 0, qPrintable(count));
    }

    // Each probe counts rows that break a rule, and every count must be 0. Amounts are compared
    // with a 0.00005 tolerance to allow for rounding in stored values.
    void checksAreConsistent_data()
    {
        QTest::addColumn<QString>("sql");
        const QString items =
            u"(SELECT coalesce(sum(i.Amt), 0) FROM ORDERI i WHERE i.RefCheckNo = c.CheckNo)"_s;
        // For example, items summing to 100 with service 10, discount 5 and overpayment 0 need a
        // CheckAmt of 105.
        QTest::newRow("check amount is items + service - discount + overpayment")
            << u"SELECT count(*) FROM OCHECK c WHERE abs(c.CheckAmt - ("_s + items +
                   u" + c.Service - c.Discount + c.Tax)) > 0.00005"_s;
        // Settled checks other than type 5 must split exactly into cash plus the four payment
        // columns.
        QTest::newRow("payments split the settled check")
            << u"SELECT count(*) FROM OCHECK WHERE BillTime <> '' AND PayType <> '5' AND "
               u"abs(CheckAmt - CashAmt - PayAmt1 - PayAmt2 - PayAmt3 - PayAmt4) > 0.00005"_s;
        // The CASE picks the first non-zero payment column, and a single payment type must name
        // that same column; type 2, for example, goes with only PayAmt2 set.
        QTest::newRow("single payment type uses its own column")
            << u"SELECT count(*) FROM OCHECK WHERE PayType IN ('1','2','3','4') AND "
               u"CAST(PayType AS INTEGER) <> CASE WHEN PayAmt1 <> 0 THEN 1 WHEN PayAmt2 <> 0 THEN 2 "
               u"WHEN PayAmt3 <> 0 THEN 3 WHEN PayAmt4 <> 0 THEN 4 END"_s;
        QTest::newRow("other ways have no payment columns")
            << u"SELECT count(*) FROM OCHECK WHERE PayType = '5' AND PayAmt1 + PayAmt2 + PayAmt3 + PayAmt4 <> 0"_s;
        QTest::newRow("open checks are unpaid")
            << u"SELECT count(*) FROM OCHECK WHERE BillTime = '' AND (CashAmt <> 0 OR PayType <> '')"_s;
        // Equal OPDate values or both NULL, because NULL = NULL is not true in SQL.
        QTest::newRow("items carry their check's business date")
            << u"SELECT count(*) FROM ORDERI i JOIN OCHECK c ON c.CheckNo = i.RefCheckNo "
               u"WHERE NOT (i.OPDate = c.OPDate OR (i.OPDate IS NULL AND c.OPDate IS NULL))"_s;
        QTest::newRow("every item belongs to a check")
            << u"SELECT count(*) FROM ORDERI WHERE RefCheckNo NOT IN (SELECT CheckNo FROM OCHECK)"_s;
        // Deduction items have negative prices, so their amounts sum to a negative number, and
        // adding that sum to DeductAmt must give zero.
        QTest::newRow("check deduction is its deduction items")
            << u"SELECT count(*) FROM OCHECK c WHERE abs(c.DeductAmt + (SELECT coalesce(sum(i.Amt), 0) FROM "
               u"ORDERI i "
               u"WHERE i.RefCheckNo = c.CheckNo AND i.Price < 0 AND coalesce(i.RefKPType, '') = '' "
               u"AND substr(i.ItemName, 1, 2) <> '支出')) > 0.00005"_s;
        QTest::newRow("amount is price times quantity")
            << u"SELECT count(*) FROM ORDERI WHERE abs(Amt - Price * Qty) > 0.00005"_s;
        // Undated checks may fall only on the business date; the plain text comparison relies on
        // both sides having the same yyyy/MM/dd shape.
        QTest::newRow("no undated checks before the business date")
            << u"SELECT count(*) FROM OCHECK WHERE OPDate IS NULL AND substr(CheckDate, 1, 10) <> "
               u"(SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE')"_s;
        QTest::newRow("no checks after the business date")
            << u"SELECT count(*) FROM OCHECK WHERE substr(CheckDate, 1, 10) > "
               u"(SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE')"_s;
    }

    void checksAreConsistent()
    {
        QFETCH(QString, sql);
        const Reader r(m_sample);
        QCOMPARE(r.one(sql), u"0"_s);
    }

    void seedsVaryTheStore()
    {
        // Shifts, tills, payment type 4 and the signature parameters differ from seed to seed.
        QSet<QString> shiftCounts, tillCounts, payType4, signatures;
        // Twelve small one-day stores; each must have two to four shifts and two to four tills.
        for (quint64 seed = 1; seed <= 12; ++seed) {
            cli::DemoOptions o;
            o.seed = seed;
            o.days = 1;
            o.checksPerDay = 30;
            const QString path = m_dir.filePath(u"seed%1.db"_s.arg(seed));
            cli::writeDemoDatabase(path, o);
            const Reader r(path);
            const int shifts = r.one(u"SELECT count(*) FROM SHIFT"_s).toInt();
            QVERIFY(shifts >= 2 && shifts <= 4);
            shiftCounts.insert(QString::number(shifts));
            const int tills = r.one(u"SELECT count(DISTINCT POSID) FROM OCHECK"_s).toInt();
            QVERIFY(tills >= 2 && tills <= 4);
            tillCounts.insert(QString::number(tills));
            const QString has4 =
                r.one(u"SELECT count(*) FROM xxCODE WHERE CodeType = 'PayType' AND Code = '4'"_s);
            payType4.insert(has4);
            // When payment type 4 has no code row, no check may use it.
            if (has4 == u"0"_s)
                QCOMPARE(r.one(u"SELECT count(*) FROM OCHECK WHERE PayType = '4' OR PayAmt4 <> 0"_s), u"0"_s);
            signatures.insert(
                r.one(u"SELECT count(*) FROM xxPARAM WHERE ParamID IN ('Sign0301', 'Sign0213')"_s));
        }
        // Three distinct shift counts means each of 2, 3 and 4 occurred across the twelve seeds.
        QCOMPARE(shiftCounts.size(), 3);
        QVERIFY(tillCounts.size() >= 2);
        // Both outcomes occur: some stores define type 4 and some do not.
        QCOMPARE(payType4, (QSet<QString>{u"0"_s, u"1"_s}));
        // The two signature parameters come together or not at all, giving counts of 0 or 2, never
        // 1.
        QCOMPARE(signatures, (QSet<QString>{u"0"_s, u"2"_s}));
    }

    // A file that is not a demo database must make writeDemoDatabase throw and stay byte for byte
    // as it was, with no extra file left in the folder.
    void replacesOnlyDemoDatabases()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"store.db"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the store's own data");
        file.close();
        QVERIFY_THROWS_EXCEPTION(Error, cli::writeDemoDatabase(path, smallOptions(1)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the store's own data"));
        file.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"store.db"_s});

        const QString demo = dir.filePath(u"demo.db"_s);
        cli::writeDemoDatabase(demo, smallOptions(1));
        QVERIFY(cli::isDemoDatabase(demo));
        // Overwriting an existing demo database with seed 2 must give the same content as a fresh
        // seed 2 file.
        cli::writeDemoDatabase(demo, smallOptions(2));
        const QString fresh = m_dir.filePath(u"fresh2.db"_s);
        cli::writeDemoDatabase(fresh, smallOptions(2));
        QCOMPARE(Reader(demo).dump(), Reader(fresh).dump());
        // Still only the two files, so the rewrite leaves no temporary file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"demo.db"_s, u"store.db"_s}));
        QVERIFY(!cli::isDemoDatabase(path));
    }

    // runDemoDb takes the target path as the first positional argument. 2 days at 20 checks give
    // 40 checks, and since the days end on 2024/05/31 the first is 2024/05/30.
    void commandLine()
    {
        QTemporaryDir dir;
        cli::BatchArgs args;
        args.command = u"demo-db"_s;
        args.positional = {dir.filePath(u"cli.db"_s)};
        args.seed = 3;
        args.days = 2;
        args.checksPerDay = 20;
        QCOMPARE(cli::runDemoDb(args), 0);
        const Reader r(args.positional.first());
        QCOMPARE(r.one(u"SELECT count(*) FROM OCHECK"_s), u"40"_s);
        QCOMPARE(r.one(u"SELECT min(substr(CheckDate, 1, 10)) FROM OCHECK"_s), u"2024/05/30"_s);

        args.positional = {dir.filePath(u"missing-folder/cli.db"_s)};
        // A path inside a folder that does not exist makes runDemoDb return 1.
        QCOMPARE(cli::runDemoDb(args), 1);
    }
};

QTEST_GUILESS_MAIN(TestDemoDb)
#include "tst_demodb.moc"
