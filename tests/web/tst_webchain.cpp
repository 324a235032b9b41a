// zelmora-web on a chain's central database: the demo chain's stores synced
// into the PostgreSQL test server that ZELMORA_TEST_PG names (skipped without
// one), each page asked of the web front as a browser asks it, against what
// zelmora-report writes for the same store or stores.
#include "ReportWorkers.h"
#include "WebApp.h"

#include "support/ChainFixture.h"

#include "startup/ReadOnlySession.h"
#include "startup/ReportContextSetup.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::web;

namespace {

// The reason every test gives when it skips because ZELMORA_TEST_PG is empty.
const char *const kNoServer = "no PostgreSQL test server: run scripts/pg-test-cluster.sh start (ZELMORA_TEST_PG)";

// B-2 under the Republic of China calendar, one decimal and a view rate of
// 80 %; c_3 with two decimals, synced up to kBehindThrough only.
const QList<support::DemoStore> kStores = {
    {u"A"_s, 1, 20, 30, u"YYYY/MM/DD"_s, u"#,##0"_s, u"100"_s},
    {u"B-2"_s, 2, 15, 45, u"CC/MM/DD"_s, u"General Number"_s, u"80"_s},
    {u"c_3"_s, 3, 12, 20, u"YYYY/MM/DD"_s, u"#,##0.00"_s, u"100"_s},
};
// The last day synced for c_3; the tests ask about 2024/05/28 and ranges past it to see c_3 named
// as behind.
const QDate kBehindThrough(2024, 5, 25);

// Exit status and both outputs of one zelmora-report run; status stays -1 when the run times out.
struct Run
{
    int status = -1;
    QByteArray out, err;
};

} // namespace

// Syncs the demo stores into a central PostgreSQL database with zelmora-report and starts the web
// front on it in this process. Pages are asked through WebApp::handle with session cookies opened
// directly, and the bodies are compared with zelmora-report --store output.
class TestWebChain : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_central;
    std::unique_ptr<startup::ReadOnlySession> m_session;
    std::unique_ptr<ReportWorkers> m_workers;
    std::unique_ptr<WebApp> m_app;
    // The session cookie value of each user name, filled in initTestCase.
    QHash<QString, QByteArray> m_sessions;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Gives the child the same settings file and state directory as this process, both under the
    // temporary directory, and returns a default Run on timeout.
    Run batchProgram(const QStringList &args) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ZELMORA_SETTINGS"_s, path(u"settings.ini"_s));
        environment.insert(u"XDG_STATE_HOME"_s, path(u"state"_s));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ZELMORA_REPORT_PATH), args);
        if (!process.waitForFinished(120000))
            return {};
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // A page or download asked by a signed-in user, as the browser sends it.
    HttpResponse ask(const QString &user, const QByteArray &path, const QList<QPair<QByteArray, QByteArray>> &query)
    {
        HttpRequest request;
        request.method = "GET";
        request.path = path;
        request.query = query;
        // The host header matches the one host name the settings allow; a user without a session
        // sends an empty cookie value.
        request.headers = {{"host", "127.0.0.1"}, {"cookie", "zelmora_session=" + m_sessions.value(user)}};
        request.peer = QHostAddress::LocalHost;
        return m_app->handle(request);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toLocal8Bit());
        qputenv("XDG_STATE_HOME", path(u"state"_s).toLocal8Bit());
        m_central = qEnvironmentVariable("ZELMORA_TEST_PG");
        // Without a server nothing is set up, and each test then skips with kNoServer.
        if (m_central.isEmpty())
            return;
        const support::ChainFixture chain(m_dir.path(), m_central);
        chain.dropCentral(kStores);
        // The batch program in a process of its own: this one's globals are the web server's.
        QCOMPARE(batchProgram({u"chain-init"_s, u"--central"_s, m_central}).status, 0);
        for (const support::DemoStore &store : kStores) {
            const QString problem = chain.writeStore(store);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // Each store is written as its own database and ini, then synced into the central one
            // under its id.
            QStringList sync = {u"--db"_s, chain.databaseOf(store), u"--ini"_s, chain.iniOf(store), u"chain-sync"_s,
                                u"--central"_s, m_central, u"--store"_s, store.id};
            // c_3 is synced only from 2024/05/01 to kBehindThrough, which leaves it behind the
            // other stores.
            if (store.id == u"c_3"_s)
                sync += QStringList{u"--from"_s, u"2024/05/01"_s, u"--to"_s, kBehindThrough.toString(u"yyyy/MM/dd"_s)};
            const Run synced = batchProgram(sync);
            // The batch program's standard error explains a failed sync.
            QVERIFY2(synced.status == 0, synced.err.constData());
        }

        // As zelmora-web starts on it.
        m_session = std::make_unique<startup::ReadOnlySession>();
        QStringList notices;
        bool central = false;
        // central tells whether the session opened a chain's central database, which the web front
        // must see here.
        const QString problem = startReportSession(*m_session, m_central, {}, &notices, &central);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(central);
        reports::ReportContext context = startup::reportContext();
        context.ui = nullptr;
        // Two workers, each opening its own connection through the same session.
        m_workers = std::make_unique<ReportWorkers>(context, [this] { return m_session->openAnotherConnection(); }, 2);

        const QString usersFile = path(u"web-users"_s);
        rights::WebUsers users;
        // Pages are asked with sessions opened here: the hashes are never checked.
        users.set({u"ONE"_s, u"ADMIN"_s, "$argon2id$v=19$stand-in", u"A"_s});
        users.set({u"HQ"_s, u"ADMIN"_s, "$argon2id$v=19$stand-in", u"all"_s});
        QString error;
        QVERIFY2(users.save(usersFile, &error), qPrintable(error));
        WebSettings settings;
        settings.hostNames = {u"127.0.0.1"_s};
        // The users file is loaded again through the first callback, the second answers an empty
        // optional for any two texts, and the store list comes from the workers.
        m_app = std::make_unique<WebApp>(
            settings, [usersFile] { QString e; return rights::WebUsers::load(usersFile, &e); },
            [](const QString &, const QString &) { return std::optional<QString>(); }, *m_workers,
            [this] { return m_workers->storeIds(); });
        // Sessions are opened directly on the app, so no sign-in request is needed.
        for (const QString &user : {u"ONE"_s, u"HQ"_s})
            m_sessions.insert(user, m_app->sessions().open(user, u"ADMIN"_s));
    }

    void cleanupTestCase()
    {
        // The app goes first, then the workers it holds by reference, then the session whose
        // connections they use.
        m_app.reset();
        m_workers.reset();
        m_session.reset();
        qunsetenv("ZELMORA_SETTINGS");
        qunsetenv("XDG_STATE_HOME");
    }

    // A store's download is what zelmora-report --store writes, under the
    // store's own calendar, amount format and view rate.
    void storeDownloadIsTheBatchProgramsStoreReport_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QStringList>("command");
        const QStringList range = {u"--from"_s, u"2024/05/17"_s, u"--to"_s, u"2024/05/30"_s};
        QTest::newRow("daily csv") << u"A"_s << QByteArray("/reports/daily.csv") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/28"_s, u"--csv"_s, u"-"_s};
        QTest::newRow("ROC calendar, view rate: daily json") << u"B-2"_s << QByteArray("/reports/daily.json") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/28"_s, u"--json"_s, u"-"_s};
        QTest::newRow("ROC calendar, view rate: F text") << u"B-2"_s << QByteArray("/reports/monthly-f.txt") << QStringList{u"monthly-f"_s} + range + QStringList{u"--text"_s, u"-"_s};
        QTest::newRow("ROC calendar, view rate: hourly csv") << u"B-2"_s << QByteArray("/reports/hourly.csv") << QStringList{u"hourly"_s} + range + QStringList{u"--csv"_s, u"-"_s};
        // c_3's range ends at kBehindThrough, its last synced day.
        QTest::newRow("two decimals: P json") << u"c_3"_s << QByteArray("/reports/monthly-p.json") << QStringList{u"monthly-p"_s, u"--from"_s, u"2024/05/17"_s, u"--to"_s, u"2024/05/25"_s, u"--json"_s, u"-"_s};
    }

    void storeDownloadIsTheBatchProgramsStoreReport()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        QFETCH(QString, store);
        QFETCH(QByteArray, address);
        QFETCH(QStringList, command);
        QList<QPair<QByteArray, QByteArray>> query;
        // Turns the command's --date, --from and --to pairs into query fields with dashes, so
        // --date 2024/05/28 becomes date=2024-05-28; starting at 1 skips the report name, and
        // steps of two walk option and value pairs.
        for (qsizetype i = 1; i + 1 < command.size(); i += 2) {
            if (command.at(i) == u"--date"_s || command.at(i) == u"--from"_s || command.at(i) == u"--to"_s)
                query.append({command.at(i).mid(2).toUtf8(), command.at(i + 1).toUtf8().replace('/', '-')});
        }
        query.append({"store", store.toUtf8()});
        const HttpResponse web = ask(u"HQ"_s, address, query);
        QCOMPARE(web.status, 200);
        // The batch program reads the central database and picks the store with --store, ahead of
        // the report's own arguments.
        const Run batch = batchProgram(QStringList{u"--db"_s, m_central, u"--store"_s, store} + command);
        QVERIFY2(batch.status == 0, batch.err.constData());
        QVERIFY(batch.out.size() > 100);
        // Bodies must match byte for byte, so the store's calendar, amount format and view rate
        // must agree.
        QCOMPARE(web.body, batch.out);
    }

    void chainPageListsTheStoresAndTheTotal()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        // "all" asks for every store together over a range that runs past c_3's last synced day.
        const QList<QPair<QByteArray, QByteArray>> month = {{"from", "2024-05-17"}, {"to", "2024-05-30"}, {"store", "all"}};
        const HttpResponse page = ask(u"HQ"_s, "/reports/monthly-h", month);
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        for (const QString &cell : {u"<td>A</td>"_s, u"<td>B-2</td>"_s, u"<td>c_3</td>"_s, u"<td>總合計</td>"_s})
            QVERIFY2(html.contains(cell), qPrintable(cell));
        // The store behind is named above the report and in it, as on the batch program's outputs.
        QVERIFY2(html.contains(u"<ul class=\"behind\" id=\"behind\"><li>c_3 資料至 2024/05/25</li></ul>"_s), qPrintable(html));
        QVERIFY(html.contains(u"<p class=\"line b\">c_3 資料至 2024/05/25</p>"_s));
        // Every store of the chain is offered to a user who may see all.
        QVERIFY(html.contains(u"<option value=\"all\" selected>"_s) && html.contains(u"<option value=\"B-2\">"_s));

        const HttpResponse csv = ask(u"HQ"_s, "/reports/monthly-h.csv", month);
        QCOMPARE(csv.status, 200);
        const Run batch = batchProgram({u"--db"_s, m_central, u"--store"_s, u"all"_s, u"monthly-h"_s, u"--from"_s,
                                        u"2024/05/17"_s, u"--to"_s, u"2024/05/30"_s, u"--csv"_s, u"-"_s});
        // Exit status 3 is the same one storeBehindIsNamed expects for c_3 past its last day, yet
        // the output must still equal the web's CSV.
        QCOMPARE(batch.status, 3);
        QCOMPARE(csv.body, batch.out);
    }

    void userOfOneStoreSeesOnlyIt()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        // With no store in the query, the form offers only store A as a required choice and names
        // no other store anywhere.
        const HttpResponse form = ask(u"ONE"_s, "/reports/daily", {});
        QCOMPARE(form.status, 200);
        QVERIFY(form.body.contains("<select name=\"store\" required><option value=\"A\">A</option></select>"));
        QVERIFY(!form.body.contains("B-2") && !form.body.contains("c_3"));

        const HttpResponse own = ask(u"ONE"_s, "/reports/daily", {{"date", "2024-05-28"}, {"store", "A"}});
        QCOMPARE(own.status, 200);
        QVERIFY(own.body.contains("分店 A"));
        for (const QByteArray store : {"B-2", "all", "A,B-2"}) {
            const HttpResponse other = ask(u"ONE"_s, "/reports/daily", {{"date", "2024-05-28"}, {"store", store}});
            // "all" is answered with 200 but must show nothing of B-2, while B-2 alone and a list
            // that includes it are refused with 403.
            QCOMPARE(other.status, store == "all" ? 200 : 403);
            QVERIFY2(!other.body.contains("B-2") && !other.body.contains("分店 B"), store.constData());
        }
        // A store id holding a quote and a comment dash gives 400, not 403.
        const HttpResponse bad = ask(u"ONE"_s, "/reports/daily.csv", {{"date", "2024-05-28"}, {"store", "A';--"}});
        QCOMPARE(bad.status, 400);
    }

    // As the batch program: a store's days past its last synced day are not shown as days without sales.
    void storeBehindIsNamed()
    {
        if (m_central.isEmpty())
            QSKIP(kNoServer);
        // A day after c_3's last synced day gives 400, names that day and has no report element.
        const HttpResponse late = ask(u"HQ"_s, "/reports/daily", {{"date", "2024-05-28"}, {"store", "c_3"}});
        QCOMPARE(late.status, 400);
        QVERIFY2(late.body.contains("門市 c_3 資料至 2024/05/25"), late.body.constData());
        QVERIFY(!late.body.contains("id=\"report\""));
        // The batch program refuses the same day with exit status 3.
        QCOMPARE(batchProgram({u"--db"_s, m_central, u"--store"_s, u"c_3"_s, u"daily"_s, u"--date"_s, u"2024/05/28"_s}).status, 3);
    }
};

QTEST_MAIN(TestWebChain)
#include "tst_webchain.moc"
