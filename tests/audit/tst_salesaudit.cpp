/*
 * Runs the sales audit on the fixture's clean data and on its planted cases, checking which rule
 * reports which key, the amounts and totals the findings carry, and how a date range or an ORDERI
 * without SeqNo changes them. Before every test, init emplaces new globals, creates a new database
 * (a numbered SQLite file in a temporary folder, or a database on the given PostgreSQL server),
 * makes it shared and fills the clean data; cleanup drops the globals again. main runs the whole
 * class on SQLite and, when ZELMORA_TEST_PG names a server, once more on PostgreSQL, adding up the
 * failures.
 */
#include "AuditFixture.h"

#include "audit/SalesAudit.h"
#include "db/Dialect.h"
#include "db/Connection.h"
#include "base/AppState.h"
#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// One line per finding, used only in the failure messages.
QString describe(const QList<audit::Finding> &findings)
{
    QStringList lines;
    for (const audit::Finding &f : findings)
        lines.append(u"rule %1 %2 %3 %4"_s.arg(f.rule).arg(f.table, f.key, f.amount.toPlainString()));
    return lines.join(u"; "_s);
}

} // namespace

class TestSalesAudit : public QObject
{
    Q_OBJECT

public:
    /// Runs on a fresh SQLite file, or on PostgreSQL when a server is given.
    explicit TestSalesAudit(QString server = {}) : m_server(std::move(server)) {}

private:
    QString m_server;
    QTemporaryDir m_dir;
    // Each init increments it, so every test opens a new SQLite file and sees no rows left by
    // another test.
    int m_fixture = 0;
    // Emplaced in init and reset in cleanup, so each guard lives for exactly one test.
    std::optional<support::GlobalsGuard> m_globals;

    // The connection init makes shared; the fixture writes through it and the audit reads through
    // it.
    static db::Connection &conn() { return *app().conn.shared; }

    QList<audit::Finding> audit(const QDate &from, const QDate &to)
    {
        return audit::auditSales(conn(), from, to, auditfixture::kBusinessDate);
    }

    static QDate may(int day) { return QDate(2024, 5, day); }

private Q_SLOTS:
    void init()
    {
        m_globals.emplace();
        // Set on the fresh globals before the database is created and filled.
        app().conn.dateQuote = u"'"_s;
        const support::SalesFixture db =
            m_server.isEmpty() ? support::SalesFixture::createFile(m_dir.filePath(u"sales%1.db"_s.arg(++m_fixture)))
                               : support::SalesFixture::onServer(m_server, u"zelmora_audit"_s);
        db.makeShared();
        auditfixture::fillClean(conn());
    }

    void cleanup() { m_globals.reset(); }

    // The reports' deliberate differences (voided, unsettled, undated checks
    // of the open day) and parts that only doubles get wrong are no finding.
    void cleanDataHasNoFinding()
    {
        const QList<audit::Finding> findings = audit(may(1), may(31));
        QVERIFY2(findings.isEmpty(), qPrintable(describe(findings)));
    }

    void eachPlantedCaseIsFoundUnderItsRule()
    {
        auditfixture::plantOnePerRule(conn());
        const QList<audit::Finding> findings = audit(may(1), may(31));

        QMap<int, QSet<QString>> found;
        for (const audit::Finding &f : findings)
            found[f.rule].insert(f.key);
        for (const auditfixture::Planted &p : auditfixture::kPlanted)
            QVERIFY2(found.value(p.rule) == QSet<QString>{p.key},
                     qPrintable(u"rule %1: %2"_s.arg(p.rule).arg(describe(findings))));
        QCOMPARE(found.size(), auditfixture::kPlanted.size());

        // Rule order, and the amounts that say how much is at stake.
        for (qsizetype i = 1; i < findings.size(); ++i)
            QVERIFY(findings.at(i - 1).rule <= findings.at(i).rule);
        // The first finding with that rule and isAmount; a default Finding when none exists, so
        // the following comparison fails on its value instead of on an invalid access.
        const auto one = [&](int rule, bool isAmount) {
            for (const audit::Finding &f : findings)
                if (f.rule == rule && f.isAmount == isAmount)
                    return f;
            return audit::Finding{};
        };
        QCOMPARE(one(audit::UndatedSettledCheck, true).amount, Decimal(60));
        QCOMPARE(one(audit::BusinessDateNotStored, true).businessDate, u"2024-05-30"_s);
        QCOMPARE(one(audit::ItemDateDiffersFromCheck, true).amount, Decimal(-25));
        // R6: parts of 90 plus 20 against a total of 100 leave 10 over.
        QCOMPARE(one(audit::PartsExceedTotal, true).amount, Decimal(10));
        QCOMPARE(one(audit::DayDoesNotReconcile, true).amount, Decimal(45));
        // The customer finding of the day: R7 counts 2 customers.
        QCOMPARE(one(audit::DayDoesNotReconcile, false).amount, Decimal(2)); // customers

        const audit::AuditTotals totals = audit::totalsOf(findings);
        QCOMPARE(totals.findings, int(findings.size()));
        // The two planted items: the one of the missing check GONE and the one of C5.
        QCOMPARE(totals.items, 2);
        // R1, R2, R5, R6 and C5 (its item); the missing check GONE is none.
        QCOMPARE(totals.checks, 5);
    }

    // A store's database need not have ORDERI.SeqNo, which no report reads:
    // its items are told apart by check number, name and quantity.
    void itemsWithoutSequenceColumn()
    {
        auditfixture::plantOnePerRule(conn());
        // Without SeqNo an item key becomes check number, name and quantity, so "C5/2" turns into
        // "C5/item x1".
        conn().executeUpdate(u"ALTER TABLE ORDERI DROP COLUMN SeqNo"_s);
        const QList<audit::Finding> findings = audit(may(1), may(31));
        QMap<int, QStringList> items;
        for (const audit::Finding &f : findings)
            if (f.table == u"ORDERI"_s)
                items[f.rule].append(f.key);
        QCOMPARE(items.value(audit::ItemWithoutCheck), QStringList{u"GONE/item x1"_s});
        QCOMPARE(items.value(audit::ItemDateDiffersFromCheck), QStringList{u"C5/item x1"_s});
        const audit::AuditTotals totals = audit::totalsOf(findings);
        QCOMPARE(totals.items, 2);
        QCOMPARE(totals.checks, 5);
    }

    // A day outside the range keeps its rows out; an item whose check lies in
    // the range is reported from the check's side too.
    void rowsOfOtherDaysStayOut()
    {
        auditfixture::plantOnePerRule(conn());
        // The range covers only C5's day: the item planted on the day before still shows, as its
        // check lies in the range, while every other planted row stays out.
        const QList<audit::Finding> findings = audit(may(31), may(31));
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().rule, int(audit::ItemDateDiffersFromCheck));
        QCOMPARE(findings.first().key, u"C5/2"_s);
    }

    void shapesOfBusinessDates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("finding");
        QTest::newRow("stored form") << u"2024/05/30 00:00:00"_s << false;
        QTest::newRow("dashes") << u"2024-05-30 00:00:00"_s << true;
        QTest::newRow("no time") << u"2024/05/30"_s << true;
        QTest::newRow("time part") << u"2024/05/30 09:15:00"_s << true;
        QTest::newRow("looks stored, no such day") << u"2024/02/30 00:00:00"_s << true;
        QTest::newRow("rubbish") << u"yesterday"_s << true;
    }

    void shapesOfBusinessDates()
    {
        QFETCH(QString, stored);
        QFETCH(bool, finding);
        // One check on the audited day with the given business date; every form except the stored
        // one is expected to give exactly one finding that quotes it unchanged.
        auditfixture::insertCheck(conn(), {u"S1"_s, stored, u"2024/05/30 12:00:00"_s, u"2024/05/30 12:30:00"_s,
                                           u"1"_s, 1, u"10"_s});
        const QList<audit::Finding> findings = audit(may(30), may(30));
        QCOMPARE(findings.size(), finding ? 1 : 0);
        if (finding) {
            QCOMPARE(findings.first().rule, int(audit::BusinessDateNotStored));
            QCOMPARE(findings.first().businessDate, stored);
        }
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    TestSalesAudit onSqlite;
    // qExec returns the number of failed tests, so main's result adds up both runs.
    int failed = QTest::qExec(&onSqlite, argc, argv);
    // The same cases on PostgreSQL when scripts/pg-test-cluster.sh has started one.
    if (const QString server = qEnvironmentVariable("ZELMORA_TEST_PG"); !server.isEmpty()) {
        TestSalesAudit onPostgres(server);
        failed += QTest::qExec(&onPostgres, argc, argv);
    }
    return failed;
}
#include "tst_salesaudit.moc"
