/*
 * Tests the web front's parts without a socket: the session store's idle expiry and capacity,
 * whole-token comparison, the sign-in throttle's doubling waits, caps and bounded table, the users
 * file, Host header parsing, report pages rendered from a model, and SharedReports, which lets
 * overlapping identical requests share one build and keeps results for a while. The two
 * ReportSource classes end each answer's bytes with a build number, e.g. "csv2", so a test can
 * tell which build answered. Times are passed in explicitly, so no test waits on the clock except
 * the ones about report age and overlap.
 */
#include "Pages.h"
#include "ReportSource.h"
#include "Sessions.h"
#include "SignInThrottle.h"
#include "WebApp.h"
#include "rights/WebUsers.h"

#include "output/ReportModel.h"
#include "output/ReportTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <semaphore>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::rights;
using namespace zelmora::web;
using namespace std::chrono_literals;

namespace {

// Counts builds and holds each for a while, so that callers overlap.
class SlowReports : public ReportSource
{
public:
    std::atomic<int> builds = 0;
    // The bytes are the format followed by the count read after the sleep, e.g. "csv1" for the
    // first build. The 100 ms sleep keeps the build running long enough for other threads'
    // requests to arrive while it runs.
    ReportResult build(const ReportRequest &request) override
    {
        ++builds;
        std::this_thread::sleep_for(100ms);
        return {ReportResult::Status::Written, request.format.toUtf8() + QByteArray::number(builds.load()), {}, {}};
    }
};

// Holds every build after the first until the test lets it go, so that the
// test asks while a build runs however slow the machine is. A build let go
// of by nobody ends after some seconds, so a client that wrongly waits for it
// fails the test instead of hanging it.
class HeldReports : public ReportSource
{
public:
    std::atomic<int> builds = 0;
    std::counting_semaphore<> started{0};
    std::binary_semaphore letGo{0};
    ReportResult build(const ReportRequest &request) override
    {
        // The number is taken once on entry, so the bytes name this build even if another starts
        // meanwhile.
        const int build = ++builds;
        // Released for every build, the first included, so a test must acquire started once per
        // build it expects before it can wait for a later one.
        started.release();
        if (build > 1)
            letGo.try_acquire_for(5s);
        return {ReportResult::Status::Written, request.format.toUtf8() + QByteArray::number(build), {}, {}};
    }
};

} // namespace

class TestWebParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionsExpireWhenIdleAndTokensDiffer()
    {
        // A 30-minute idle limit; every call gets its time from the test, so minutes pass without
        // sleeping.
        SessionStore store(30min);
        const auto start = SessionStore::Clock::now();
        const QByteArray a = store.open(u"DEMO"_s, u"ADMIN"_s, start);
        const QByteArray b = store.open(u"DEMO"_s, u"ADMIN"_s, start);
        QCOMPARE(a.size(), 43); // 256 bits in base64url
        QVERIFY(a != b);
        // Use keeps a session alive; each find restarts its idle time.
        QVERIFY(store.find(a, start + 29min).has_value());
        // Trace: a was last used at +29min, so at +58min it has been idle 29 minutes and is still
        // inside the limit.
        QVERIFY(store.find(a, start + 58min).has_value());
        // b was never used after opening, so at exactly +30min it is gone: reaching the limit is
        // enough to expire.
        QVERIFY(!store.find(b, start + 30min).has_value());
        // Thirty minutes after a's last use at +58min, so a has expired as well.
        QVERIFY(!store.find(a, start + 88min).has_value());
        const QByteArray c = store.open(u"DEMO"_s, u"ADMIN"_s, start);
        store.close(c);
        QVERIFY(!store.find(c, start).has_value());
        // An empty token finds no session.
        QVERIFY(!store.find(QByteArray(), start).has_value());
    }

    void fullSessionStoreDropsTheLongestIdle()
    {
        // Room for two sessions.
        SessionStore store(30min, 2);
        const auto start = SessionStore::Clock::now();
        const QByteArray first = store.open(u"A"_s, u"G"_s, start);
        const QByteArray second = store.open(u"B"_s, u"G"_s, start + 1s);
        // Using first at +2s leaves second, last used at +1s, as the longest idle when the third
        // needs room.
        store.find(first, start + 2s);
        const QByteArray third = store.open(u"C"_s, u"G"_s, start + 3s);
        QVERIFY(store.find(first, start + 4s).has_value());
        QVERIFY(!store.find(second, start + 4s).has_value());
        QVERIFY(store.find(third, start + 4s).has_value());
    }

    void tokensCompareWhole()
    {
        QVERIFY(sameToken("abc", "abc"));
        QVERIFY(!sameToken("abc", "abd"));
        // A prefix is not a match: the comparison covers both whole lengths.
        QVERIFY(!sameToken("abc", "ab"));
        // Two empty tokens are not the same, so an empty cookie never matches an empty token.
        QVERIFY(!sameToken({}, {}));
    }

    void throttleSlowsDoublesAndWearsOff()
    {
        SignInThrottle throttle;
        const auto t = SignInThrottle::Clock::now();
        for (int i = 0; i < 3; ++i)
            throttle.recordFailure(u"DEMO"_s, u"10.0.0.1"_s, t);
        // Three failures give a 1 s wait; each further failure doubles it, so four give 2 s.
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t), 1s);
        throttle.recordFailure(u"DEMO"_s, u"10.0.0.1"_s, t);
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t), 2s);
        // The user name is slowed from any address, the address for any name.
        QCOMPARE(throttle.waitBefore(u"demo"_s, u"10.0.0.2"_s, t), 2s);
        // The name is matched without regard to case, and any name from the failing address waits
        // as long.
        QCOMPARE(throttle.waitBefore(u"OTHER"_s, u"10.0.0.1"_s, t), 2s);
        // Neither this name nor this address has failed, so there is no wait.
        QCOMPARE(throttle.waitBefore(u"OTHER"_s, u"10.0.0.2"_s, t), 0s);
        // A wait runs out, and quiet minutes forget the failures.
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t + 2s), 0s);
        throttle.recordFailure(u"DEMO"_s, u"10.0.0.1"_s, t + 2s);
        // A fifth failure doubles the wait to 4 s, counted from this failure.
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t + 2s), 4s);
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t + 2s + 5min), 0s);
        throttle.recordFailure(u"DEMO"_s, u"10.0.0.1"_s, t + 2s + 5min);
        // After five quiet minutes the old failures are forgotten, so this one counts as the
        // first, and one failure gives no wait.
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t + 2s + 5min), 0s);
    }

    void throttleHasCapsAndSuccessClearsTheUser()
    {
        SignInThrottle throttle;
        const auto t = SignInThrottle::Clock::now();
        for (int i = 0; i < 40; ++i)
            throttle.recordFailure(u"DEMO"_s, u"10.0.0.1"_s, t);
        // The name's wait stops at 30 s, seen here from an address that never failed.
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.9"_s, t), 30s);
        // The address's wait has its own, higher cap of 300 s.
        QCOMPARE(throttle.waitBefore(u"X"_s, u"10.0.0.1"_s, t), 300s);
        // Success clears the failures of the name only.
        throttle.recordSuccess(u"DEMO"_s);
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.9"_s, t), 0s);
        // From the failing address DEMO still waits 300 s, because the address keeps its count.
        QCOMPARE(throttle.waitBefore(u"DEMO"_s, u"10.0.0.1"_s, t), 300s);
    }

    void throttleTableStaysBounded()
    {
        SignInThrottle::Policy policy;
        // At most 100 entries in the throttle's table.
        policy.capacity = 100;
        SignInThrottle throttle(policy);
        const auto t = SignInThrottle::Clock::now();
        // A thousand different names from one address overflow the table many times over.
        for (int i = 0; i < 1000; ++i)
            throttle.recordFailure(u"guess%1"_s.arg(i), u"10.0.0.1"_s, t);
        // The address keeps its count while guessed names come and go.
        QCOMPARE(throttle.waitBefore(u"new"_s, u"10.0.0.1"_s, t), 300s);
    }

    void usersFileRoundTripOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"web-users"_s);
        QString error;
        // A users file that does not exist yet loads as an empty list, so a first run can start
        // from nothing.
        std::optional<WebUsers> users = WebUsers::load(path, &error);
        QVERIFY2(users && users->users().isEmpty(), qPrintable(error));
        // The password holds non-ASCII bytes and a space; it is hashed as the bytes given.
        const QByteArray hash = hashPassword("s3cret 密碼");
        QVERIFY(hash.startsWith("$argon2id$"));
        users->set({u"DEMO"_s, u"ADMIN"_s, hash, {}});
        users->set({u"店長"_s, u"ADMIN"_s, hashPassword("x"), {}});
        // Setting DEMO again replaces the earlier entry, so the save holds two users, not three.
        users->set({u"DEMO"_s, u"CASHIER"_s, hash, u"TP01,KH-2"_s});
        QVERIFY2(users->save(path, &error), qPrintable(error));
        // User, group and other bits: read and write for the owner alone.
        QCOMPARE(QFile(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);

        // Reloading shows that the later DEMO entry won and its stores survived.
        const std::optional<WebUsers> again = WebUsers::load(path, &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(again->users().size(), 2);
        QCOMPARE(again->find(u"DEMO"_s)->group, u"CASHIER"_s);
        QCOMPARE(again->find(u"DEMO"_s)->stores, u"TP01,KH-2"_s);
        // A user saved without stores reads back as a null QString.
        QCOMPARE(again->find(u"店長"_s)->stores, QString());
        QVERIFY(verifyPassword(again->find(u"DEMO"_s)->passwordHash, "s3cret 密碼"));
        QVERIFY(!verifyPassword(again->find(u"DEMO"_s)->passwordHash, "s3cret"));
        // A string that is not an argon2id hash does not verify.
        QVERIFY(!verifyPassword("not a hash", "s3cret 密碼"));
        QVERIFY(!verifyPassword({}, {}));

        // Letting others read the file makes load refuse it, with an error that tells how to
        // restore owner-only access.
        QFile::setPermissions(path, QFile(path).permissions() | QFileDevice::ReadOther);
        QVERIFY(!WebUsers::load(path, &error));
        QVERIFY(error.contains(u"chmod 600"_s));
    }

    void malformedUsersFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Only name and hash: the group field is missing.
        QTest::newRow("two fields") << QByteArray("DEMO\t$argon2id$v=19$x\n");
        // A hash in another scheme is refused; only argon2id is read.
        QTest::newRow("not argon2id") << QByteArray("DEMO\tADMIN\t$2y$10$abc\n");
        QTest::newRow("blank in name") << QByteArray("DE MO\tADMIN\t$argon2id$v=19$x\n");
        // A store list may not hold a blank after its comma.
        QTest::newRow("blank in stores") << QByteArray("DEMO\tADMIN\t$argon2id$v=19$x\tA, B\n");
        // More than four tab-separated fields.
        QTest::newRow("five fields") << QByteArray("DEMO\tADMIN\t$argon2id$v=19$x\tA\tB\n");
    }

    // A file from before users had stores: read, its users without stores.
    void usersFileWithoutStoresIsRead()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"users"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first line has three fields and the second four; both are read, so the stores field
        // is optional.
        file.write("DEMO\tADMIN\t$argon2id$v=19$x\nHQ\tADMIN\t$argon2id$v=19$y\tall\n");
        file.close();
        // Owner-only, as load requires, so the file's mode plays no part in the result.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString error;
        const std::optional<WebUsers> users = WebUsers::load(file.fileName(), &error);
        QVERIFY2(users, qPrintable(error));
        QCOMPARE(users->find(u"DEMO"_s)->stores, QString());
        QCOMPARE(users->find(u"HQ"_s)->stores, u"all"_s);
    }
    void malformedUsersFileIsRefused()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"users"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString error;
        QVERIFY(!WebUsers::load(file.fileName(), &error));
        QVERIFY(error.contains(u"line 1"_s));
    }

    void hostNames_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("name");
        // The name is lower-cased and the port dropped.
        QTest::newRow("name and port") << QByteArray("Shop.Example:8080") << u"shop.example"_s;
        QTest::newRow("name") << QByteArray("127.0.0.1") << u"127.0.0.1"_s;
        // The brackets around an IPv6 address go along with the port.
        QTest::newRow("v6 and port") << QByteArray("[::1]:8080") << u"::1"_s;
        // An unclosed bracket gives a null QString.
        QTest::newRow("unclosed v6") << QByteArray("[::1") << QString();
    }
    void hostNames()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, name);
        QCOMPARE(hostNameOf(header), name);
    }

    // The page holds what the CSV holds, escaped, with the cells' kinds and the chart.
    void reportPageShowsTheModelsExportedParts()
    {
        output::ReportModel model;
        model.kind = u"daily"_s;
        // Four export columns give the model an export shape, so the page shows the exported rows
        // and tables, unlike the receipt text of the next test.
        model.exportColumns = 4;
        output::ModelBuilder b(model);
        b.style.bold = true;
        // On the page the leading blanks are gone, and bold becomes the class "line b".
        b.line(u"        營 業 日 報 表"_s);
        b.style.bold = false;
        // Notes are not exported, so they must not show on the page.
        b.note(u"印單時間: 2024/05/30 21:00"_s);
        // Empty trailing cells are left out: with one cell left the row becomes a line, not a
        // table.
        b.exportRow({u"期間: 2024/05/01-2024/05/31"_s, {}, {}});
        // Two cells make a one-row table; the quotes come out as &quot;.
        b.exportRow({u"部門"_s, u"say \"hi\""_s});
        b.exportBreak();
        // Right-aligned columns give class n to the header cell and to each of their cells.
        output::Table &table = b.table(u"departments"_s,
                                       {{u"部門"_s, output::Align::Left, 1200, {}}, {u"金額"_s, output::Align::Right, 900, {}}},
                                       true);
        table.rows.append({output::Cell::text(u"<b>"_s), output::Cell::amount(Decimal(1990), u"1,990"_s)});
        // The page shows the first text, not the shorter second one.
        table.rows.append({output::Cell::text(u"行動支付LinePay"_s, u"行動支付Li  "_s), output::Cell::amount(Decimal(5), u"5"_s)});
        table.totals.append({output::Cell::text(u"合計"_s), output::Cell::amount(Decimal(1990), u"1,990"_s)});
        output::Chart chart;
        chart.title = u"付款方式"_s;
        chart.series = {u"金額"_s};
        chart.bars.append({u"現金"_s, {Decimal(1990)}, false, {}, {}});
        b.chart(chart);
        output::ReportTarget target;
        // The target is started before the model is written, the order every rendering in these
        // tests uses.
        target.page.startDocument();
        target.writeReport(model);

        const QString html = reportAsHtml(target);
        QVERIFY2(html.startsWith(u"<p class=\"line b\">營 業 日 報 表</p><p class=\"line\">期間: 2024/05/01-2024/05/31</p>"
                                 "<table><tbody><tr><td>部門</td><td>say &quot;hi&quot;</td></tr></tbody></table>"
                                 "<table><thead><tr><th>部門</th><th class=\"n\">金額</th></tr></thead>"
                                 "<tbody><tr><td>&lt;b&gt;</td><td class=\"n\">1,990</td></tr>"
                                 "<tr><td>行動支付LinePay</td><td class=\"n\">5</td></tr></tbody>"
                                 "<tfoot><tr><td>合計</td><td class=\"n\">1,990</td></tr></tfoot></table>"
                                 "<figure class=\"chart\"><svg"_s),
                 qPrintable(html));
        QVERIFY(!html.contains(u"印單時間"_s));
        // The chart's SVG is put inline without an XML declaration.
        QVERIFY(!html.contains(u"<?xml"_s));
        // Either ending is accepted, so the test does not depend on a newline after the SVG.
        QVERIFY(html.endsWith(u"</svg>\n</figure>"_s) || html.endsWith(u"</svg></figure>"_s));
    }

    void reportWithoutCsvShowsItsReceiptText()
    {
        output::ReportModel model;
        model.kind = u"shift"_s;
        // No export shape: the page is the receipt text in a pre block, still escaped.
        model.exportColumns = std::nullopt;
        output::ModelBuilder b(model);
        b.line(u"交班 <1>"_s);
        output::ReportTarget target;
        target.page.startDocument();
        target.writeReport(model);
        const QString html = reportAsHtml(target);
        QVERIFY2(html.startsWith(u"<pre>"_s) && html.contains(u"交班 &lt;1&gt;"_s), qPrintable(html));
    }

    void reportsAskedTogetherAreBuiltOnce()
    {
        SlowReports slow;
        // Results are kept 10 s, far longer than the test, so age plays no part here.
        SharedReports shared(slow, 10s);
        const ReportRequest daily{u"daily"_s, QDate(2024, 5, 30), {}, {}, {}, u"csv"_s, {}};
        QList<QByteArray> answers(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { answers[i] = shared.build(daily).bytes; });
        for (std::thread &t : threads)
            t.join();
        // Eight overlapping requests led to one build, and every one of them got its bytes.
        QCOMPARE(slow.builds.load(), 1);
        QCOMPARE(answers, QList<QByteArray>(8, "csv1"));
        ReportRequest other = daily;
        other.format = u"txt"_s;
        // Another format is another request: a new build, number 2.
        QCOMPARE(shared.build(other).bytes, QByteArray("txt2"));
        // The first result is still kept, so it is answered without a build.
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv1"));
    }

    // One user's store report never answers a request for another store or the chain.
    void keptReportsAreKeptByStore()
    {
        SlowReports slow;
        SharedReports shared(slow, 10s);
        // The last field selects stores: not all, the ids TP01.
        ReportRequest daily{u"daily"_s, QDate(2024, 5, 30), {}, {}, {}, u"csv"_s, {false, {u"TP01"_s}}};
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv1"));
        daily.stores.ids = {u"KH02"_s};
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv2"));
        daily.stores.ids = {u"TP01"_s, u"KH02"_s};
        // Two stores form a request of their own, not served from either single store.
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv3"));
        daily.stores = {true, {}};
        // All stores is yet another request, apart from any list.
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv4"));
        daily.stores = {};
        // The default selection, not all and no ids, is a request of its own as well.
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv5"));
        daily.stores.ids = {u"TP01"_s};
        // TP01 again is answered by the first build, so all five results were kept side by side.
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv1"));
    }

    void keptReportIsServedWhileItIsBuiltAgain()
    {
        HeldReports held;
        // A result older than 1 s counts as old.
        SharedReports shared(held, 1s);
        const ReportRequest daily{u"daily"_s, QDate(2024, 5, 30), {}, {}, {}, u"csv"_s, {}};
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv1"));
        // Takes the first build's release, so the next acquire waits for the rebuild.
        held.started.acquire();
        // Past the 1 s age, so the next request must build again.
        std::this_thread::sleep_for(1100ms);
        QByteArray rebuilt;
        {
            // This request starts the rebuild, which HeldReports holds until letGo; the jthread is
            // joined when the block ends.
            std::jthread first([&] { rebuilt = shared.build(daily).bytes; });
            // Returns once the rebuild is running, so the request below overlaps it on any
            // machine.
            held.started.acquire();
            // The kept report while the new one is built, without waiting for it.
            const QByteArray kept = shared.build(daily).bytes;
            // Released only after the request above returned: had it waited for the rebuild, it
            // would have waited out the 5 s and then got csv2, failing the compare.
            held.letGo.release();
            QCOMPARE(kept, QByteArray("csv1"));
        }
        // The block's end joined the thread, so rebuilt holds the rebuild's bytes.
        QCOMPARE(rebuilt, QByteArray("csv2"));
        // The rebuild replaced the kept result.
        QCOMPARE(shared.build(daily).bytes, QByteArray("csv2"));
    }

    void reportsAreBuiltAgainOnceOld()
    {
        SlowReports slow;
        // Age zero: each result is old at once, so two requests in a row build twice.
        SharedReports shared(slow, 0s);
        const ReportRequest daily{u"daily"_s, QDate(2024, 5, 30), {}, {}, {}, u"csv"_s, {}};
        shared.build(daily);
        shared.build(daily);
        QCOMPARE(slow.builds.load(), 2);
    }
};

QTEST_MAIN(TestWebParts)
#include "tst_webparts.moc"
