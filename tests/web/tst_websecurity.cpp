// Each case is a request sent over a socket to the server as zelmora-web runs
// it (the libmicrohttpd front and every check before a page), with a stand-in
// for the reports, and the answer it must get.
#include "HttpServer.h"
#include "WebApp.h"

#include "output/ReportModel.h"
#include "output/ReportTarget.h"

#include <QMutex>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::rights;
using namespace zelmora::web;
using namespace std::chrono_literals;

namespace {

// Every user of the test servers has this password; it holds a non-ASCII character, so the sign-in
// form's decoding is covered as well.
const QByteArray kPassword = "correct horse 馬";

// Answers every request with fixed content chosen by date and format, and records the store
// selection of each build, so a test sees whether a report was built and for which stores.
class FixedReports : public ReportSource
{
public:
    QMutex mutex;
    QStringList built; ///< the stores of each report built: "all", the ids with commas, or empty

    ReportResult build(const ReportRequest &request) override
    {
        {
            // Tests read built while holding the same mutex.
            const QMutexLocker lock(&mutex);
            built.append(request.stores.all ? u"all"_s : request.stores.ids.join(u','));
        }
        // 2024-01-01 has no data, which the server must answer with 404 and the no-checks text.
        if (request.date == QDate(2024, 1, 1))
            return {ReportResult::Status::NoData, {}, u"daily: no checks on 2024/01/01: nothing written"_s, {}};
        if (request.format == u"txt"_s)
            return {ReportResult::Status::Written, "receipt <text>\n", {}, {}};
        // The HTML comes from a real model whose cell holds markup, so the page test can check
        // that it arrives escaped.
        if (request.format == u"html"_s) {
            output::ReportModel model;
            output::ModelBuilder(model).table(u"t"_s, {{u"部門"_s, output::Align::Left, 1200, {}}, {u"金額"_s, output::Align::Right, 900, {}}}, false).rows.append(
                {output::Cell::text(u"<script>"_s), output::Cell::count(100, u"100"_s)});
            output::ReportTarget target;
            target.page.startDocument();
            target.writeReport(model);
            return {ReportResult::Status::Written, reportAsHtml(target).toUtf8(), {}, {}};
        }
        // Any other format, csv among them, gets fixed bytes; the download test checks that they
        // arrive unchanged.
        return {ReportResult::Status::Written, "\xEF\xBB\xBF\xE9\x83\xA8\xE9\x96\x80,<script>,100\r\n", {}, {}};
    }
};

// One answer as parsed from the raw bytes a socket received.
struct Answer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    bool closed = false; // the server closed without an answer

    QByteArray header(const QByteArray &name) const
    {
        // The first header with that name, or empty; the name must be given in lower case.
        for (const auto &[key, value] : headers)
            if (key == name)
                return value;
        return {};
    }
    // Every Set-Cookie header in order, since one answer can set more than one cookie.
    QList<QByteArray> cookies() const
    {
        QList<QByteArray> all;
        for (const auto &[key, value] : headers)
            if (key == "set-cookie")
                all.append(value);
        return all;
    }
};

// Splits the bytes at the first blank line. Nothing at all, or bytes without a blank line, count
// as closed with status 0, which the chunked-body row expects.
Answer parseAnswer(const QByteArray &raw)
{
    Answer answer;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (raw.isEmpty() || end < 0) {
        answer.closed = true;
        return answer;
    }
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // The second word of the status line, e.g. 200 from "HTTP/1.1 200 OK"; a missing word gives 0.
    answer.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines were split on LF only, so trimming removes the CR that ends each of them.
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        answer.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    // The body is everything after the blank line, as far as it was read.
    answer.body = raw.mid(end + 4);
    return answer;
}

Answer exchange(QTcpSocket &socket, quint16 port, const QByteArray &request, const QString &from = u"127.0.0.1"_s)
{
    // Binding to a chosen loopback address makes the test appear as another client, since the
    // throttle and the connection limit both count by address.
    socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A failed connect gives an empty Answer with status 0.
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(request);
    QByteArray raw;
    // Reads until the server closes or sends nothing for 5 s; the requests here ask for
    // Connection: close, so the close usually ends the loop.
    while (socket.waitForReadyRead(5000))
        raw += socket.readAll();
    return parseAnswer(raw);
}

// A fresh socket, so each request travels on a connection of its own.
Answer send(quint16 port, const QByteArray &request, const QString &from = u"127.0.0.1"_s)
{
    QTcpSocket socket;
    return exchange(socket, port, request, from);
}

QByteArray formBody(const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += (body.isEmpty() ? "" : "&") + name + '=' + value.toPercentEncoding();
    return body;
}

// Content-Length is the body's size in bytes, so a multi-byte password is counted correctly.
QByteArray post(const QByteArray &path, const QByteArray &cookie, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           + (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n")
           + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

// Ends with the blank line and carries no body.
QByteArray get(const QByteArray &target, const QByteArray &cookie = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           + (cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

QByteArray cookieValue(const QByteArray &setCookie)
{
    // The part between the first '=' and the first ';', e.g. "abc" from "zelmora_form=abc;
    // Path=/login".
    return setCookie.left(setCookie.indexOf(';')).mid(setCookie.indexOf('=') + 1);
}

// Reads the token at fixed offsets: 25 is the length of the text searched for, 43 the length of a
// token. A page without the field gives an empty token.
QByteArray formTokenIn(const QByteArray &html)
{
    const qsizetype at = html.indexOf("name=\"form_token\" value=\"");
    return at < 0 ? QByteArray() : html.mid(at + 25, 43);
}

// A server like the installed one, on a free loopback port.
struct Server
{
    // Holds the users file for as long as the server runs.
    QTemporaryDir dir;
    FixedReports reports;
    std::unique_ptr<WebApp> app;
    HttpServer http;
    bool tls = false;

    // stores: given for a chain's central database.
    bool start(const ServerLimits &limits, const QByteArray &cert = {}, const QByteArray &key = {},
               StoresLoader stores = {})
    {
        // DEMO and C01 have no stores, TP has one, TWO two, and HQ all; C01's group is the one the
        // rights check refuses.
        WebUsers users;
        const QByteArray hash = hashPassword(kPassword);
        users.set({u"DEMO"_s, u"ADMIN"_s, hash, {}});
        users.set({u"C01"_s, u"CASHIER"_s, hash, {}});
        users.set({u"TP"_s, u"ADMIN"_s, hash, u"TP01"_s});
        users.set({u"TWO"_s, u"ADMIN"_s, hash, u"TP01,KH02"_s});
        users.set({u"HQ"_s, u"ADMIN"_s, hash, u"all"_s});
        const QString path = dir.filePath(u"web-users"_s);
        QString error;
        // The server cannot start if the users file cannot be written.
        if (!users.save(path, &error))
            return false;
        WebSettings settings;
        // A Host header must name one of these; any other is answered 421.
        settings.hostNames = {u"127.0.0.1"_s, u"localhost"_s, u"shop.example"_s};
        app = std::make_unique<WebApp>(
            settings, [path] { QString e; return WebUsers::load(path, &e); },
            [](const QString &, const QString &group) -> std::optional<QString> {
                if (group == u"ADMIN"_s)
                    return std::nullopt;
                return u"無執行權限"_s;
            },
            reports, std::move(stores));
        tls = !cert.isEmpty();
        // Port 0 lets the system pick a free port, read back with http.port(); without a
        // certificate the server speaks plain HTTP.
        return http.start({QHostAddress::LocalHost, 0, cert, key}, limits, app->handler(), &error);
    }
};

} // namespace

class TestWebSecurity : public QObject
{
    Q_OBJECT

private:
    // Serves most cases; its idle timeout and per-address limit, set in initTestCase, are what the
    // connection tests count on.
    Server m_server;
    quint16 m_port = 0;
    /// On a chain's central database, with its sessions by user.
    Server m_central;
    // Session cookies on m_central, by user name, made once in initTestCase.
    QHash<QByteArray, QByteArray> m_centralSessions;

    // Signs in as DEMO; the session cookie's value.
    QByteArray signIn(const QByteArray &user = "DEMO", int *status = nullptr) { return signInAt(m_port, user, status); }

    // Fetches the sign-in page for its form cookie and token and posts them with the credentials.
    // Returns the session cookie's value, or empty when the answer set none.
    QByteArray signInAt(quint16 port, const QByteArray &user, int *status = nullptr)
    {
        const Answer page = send(port, get("/login"));
        const QByteArray formCookie = cookieValue(page.cookies().value(0));
        const Answer answer = send(port, post("/login", "zelmora_form=" + formCookie,
                                                formBody({{"user", user}, {"password", kPassword},
                                                          {"form_token", formTokenIn(page.body)}})));
        if (status)
            *status = answer.status;
        // A value that begins with ';' is an empty cookie, as used to clear it, and is passed
        // over.
        for (const QByteArray &c : answer.cookies())
            if (c.startsWith("zelmora_session=") && !c.startsWith("zelmora_session=;"))
                return cookieValue(c);
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        ServerLimits limits;
        // The 2 s idle timeout keeps the idle-connection test short; 8 connections per address is
        // the bound the many-connections test checks.
        limits.idleTimeoutSeconds = 2;
        limits.connectionsPerAddress = 8;
        QVERIFY(m_server.start(limits));
        m_port = m_server.http.port();
        // m_central has a stores loader, so store rules apply there; the chain has three stores,
        // and NEW01 is not in the store list of any user.
        QVERIFY(m_central.start(ServerLimits{}, {}, {}, [] { return std::optional(QStringList{u"KH02"_s, u"NEW01"_s, u"TP01"_s}); }));
        // Each user signs in once here, so the storeField rows reuse sessions instead of signing
        // in per row.
        for (const QByteArray user : {"TP", "TWO", "HQ", "DEMO"}) {
            m_centralSessions.insert(user, signInAt(m_central.http.port(), user));
            QVERIFY(!m_centralSessions.value(user).isEmpty());
        }
    }

    // Each row is a raw request, whether to add a fresh session, the expected status, one header
    // and a body fragment; an empty header or fragment is not checked.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("header");   // "name: value" the answer must carry
        QTest::addColumn<QByteArray>("contains"); // in the body

        // Without a session a page or a download is redirected to sign-in.
        QTest::newRow("page without session goes to sign-in") << get("/") << false << 303 << QByteArray("location: /login") << QByteArray();
        QTest::newRow("download without session goes to sign-in") << get("/reports/daily.csv?date=2024-05-30") << false << 303 << QByteArray("location: /login") << QByteArray();
        // A well-formed 43-character token that no sign-in handed out.
        QTest::newRow("forged session goes to sign-in") << get("/", "zelmora_session=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << false << 303 << QByteArray("location: /login") << QByteArray();
        QTest::newRow("sign-in page has a strict policy") << get("/login") << false << 200
            << QByteArray("content-security-policy: default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'") << QByteArray("name=\"form_token\"");
        QTest::newRow("nosniff") << get("/login") << false << 200 << QByteArray("x-content-type-options: nosniff") << QByteArray();
        QTest::newRow("no referrer") << get("/login") << false << 200 << QByteArray("referrer-policy: no-referrer") << QByteArray();
        QTest::newRow("style sheet served by the server") << get("/style.css") << false << 200 << QByteArray("content-type: text/css; charset=utf-8") << QByteArray("body{");
        // A Host that is not configured is answered 421 before any page.
        QTest::newRow("unknown host name (DNS rebinding)") << QByteArray("GET /login HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n") << false << 421 << QByteArray() << QByteArray();
        // Case and port in Host do not matter, as hostNameOf shows.
        QTest::newRow("configured host name with port") << QByteArray("GET /login HTTP/1.1\r\nHost: SHOP.example:8080\r\nConnection: close\r\n\r\n") << false << 200 << QByteArray() << QByteArray();
        // HTTP/1.0 without any Host is refused the same way.
        QTest::newRow("no host header") << QByteArray("GET /login HTTP/1.0\r\n\r\n") << false << 421 << QByteArray() << QByteArray();
        // Two Host headers are refused even though the first one is allowed.
        QTest::newRow("two host headers") << QByteArray("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n") << false << 421 << QByteArray() << QByteArray();
        // Signed in, so that the 405 is not hidden behind a redirect to sign-in; the same holds
        // for the sign-out row.
        QTest::newRow("preflight is not answered") << QByteArray("OPTIONS /reports/daily HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\nAccess-Control-Request-Method: GET\r\nConnection: close\r\n\r\n") << true << 405 << QByteArray() << QByteArray();
        QTest::newRow("put is refused") << QByteArray("PUT /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n") << false << 405 << QByteArray() << QByteArray();
        QTest::newRow("sign-out by GET is refused") << get("/logout") << true << 405 << QByteArray() << QByteArray();
        // Without form cookie and token the sign-in is refused with the expired-form text, even
        // though the password is right.
        QTest::newRow("sign-in without form token") << post("/login", {}, formBody({{"user", "DEMO"}, {"password", kPassword}})) << false << 403 << QByteArray() << QByteArray("登入表單已過期");
        // Cookie and token both present but different are refused as well.
        QTest::newRow("sign-in with another form token") << post("/login", "zelmora_form=" + QByteArray(43, 'A'), formBody({{"user", "DEMO"}, {"password", kPassword}, {"form_token", QByteArray(43, 'B')}})) << false << 403 << QByteArray() << QByteArray("登入表單已過期");
        QTest::newRow("unknown address") << get("/etc/passwd") << true << 404 << QByteArray() << QByteArray();
        // Dot segments give 404 like any other unknown address.
        QTest::newRow("climbing out of reports") << get("/reports/../../etc/passwd") << true << 404 << QByteArray() << QByteArray();
        QTest::newRow("unknown report") << get("/reports/payroll?date=2024-05-30") << true << 404 << QByteArray() << QByteArray();
        QTest::newRow("unknown format") << get("/reports/daily.exe?date=2024-05-30") << true << 404 << QByteArray() << QByteArray();
        // The shift report has no CSV form, so its .csv address is unknown.
        QTest::newRow("shift report has no csv") << get("/reports/shift.csv?date=2024-05-30&shift=1") << true << 404 << QByteArray() << QByteArray();
        // The HTML report's cell holds markup, which must arrive escaped; the page must not be
        // cached.
        QTest::newRow("report page escapes the figures") << get("/reports/daily?date=2024-05-30") << true << 200 << QByteArray("cache-control: no-store") << QByteArray("<td>&lt;script&gt;</td>");
        // A date written with slashes is accepted and shown back as it was typed.
        QTest::newRow("display-form date") << get("/reports/daily?date=2024/05/30") << true << 200 << QByteArray() << QByteArray("value=\"2024/05/30\"");
        // The download is named for report and date, and its bytes begin as FixedReports built
        // them.
        QTest::newRow("download is the built bytes") << get("/reports/daily.csv?date=2024-05-30") << true << 200 << QByteArray("content-disposition: attachment; filename=\"daily-20240530.csv\"") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("no date") << get("/reports/daily?date=") << true << 400 << QByteArray() << QByteArray("請輸入營業日");
        // A day that does not exist is refused, not carried over into the next month.
        QTest::newRow("no such day") << get("/reports/daily?date=2024-02-30") << true << 400 << QByteArray() << QByteArray("不是有效的日期");
        // Errors on a download come as plain text, not as an HTML page.
        QTest::newRow("not a date in a download") << get("/reports/daily.csv?date=yesterday") << true << 400 << QByteArray("content-type: text/plain; charset=utf-8") << QByteArray("不是有效的日期");
        QTest::newRow("range backwards") << get("/reports/monthly-h?from=2024-05-31&to=2024-05-01") << true << 400 << QByteArray() << QByteArray("早於起日");
        // From 2020 to 2024 is far beyond the 366 days the error names.
        QTest::newRow("range over a year") << get("/reports/monthly-f.csv?from=2020-01-01&to=2024-05-01") << true << 400 << QByteArray() << QByteArray("366");
        // The bad shift value is shown back escaped.
        QTest::newRow("shift with markup") << get("/reports/shift?date=2024-05-30&shift=%3Cb%3E") << true << 400 << QByteArray() << QByteArray("&lt;b&gt;");
        // A parameter given twice is refused rather than one copy being picked.
        QTest::newRow("parameter twice") << get("/reports/daily.csv?date=2024-05-30&date=2024-05-31") << true << 400 << QByteArray() << QByteArray("參數重複");
        // NoData from the report becomes 404 with the report's text.
        QTest::newRow("day without checks says so") << get("/reports/daily?date=2024-01-01") << true << 404 << QByteArray() << QByteArray("沒有帳單資料");
        // 17000 bytes of one header go past the 16 KB limit.
        QTest::newRow("request line and headers over 16 KB") << QByteArray("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " + QByteArray(17000, 'x') + "\r\nConnection: close\r\n\r\n") << false << 431 << QByteArray() << QByteArray();
        // A 5000-byte body goes past the 4 KB limit.
        QTest::newRow("body over 4 KB") << post("/login", {}, "user=" + QByteArray(5000, 'x')) << false << 413 << QByteArray() << QByteArray();
        // Only a few body bytes follow, so the 413 shows the limit is checked on the declared
        // length without waiting for the body.
        QTest::newRow("body said to be over 4 KB is not waited for") << QByteArray("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\nuser=") << false << 413 << QByteArray() << QByteArray();
        // No answer at all (status 0): the connection is closed.
        QTest::newRow("chunked body over 4 KB ends the connection") << QByteArray("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n1400\r\n" + QByteArray(0x1400, 'x') + "\r\n0\r\n\r\n") << false << 0 << QByteArray() << QByteArray();
    }
    void requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, contains);
        if (signedIn) {
            const QByteArray session = signIn();
            QVERIFY(!session.isEmpty());
            // Every signed-in row has no body, so the only blank line is the end of the headers,
            // and the cookie goes in just before it.
            request.replace("\r\n\r\n", "\r\nCookie: zelmora_session=" + session + "\r\n\r\n");
        }
        const Answer answer = send(m_port, request);
        QCOMPARE(answer.status, status);
        if (!header.isEmpty()) {
            const qsizetype colon = header.indexOf(':');
            // Skips the colon and the one space after it, e.g. "location: /login" compares
            // "/login".
            QCOMPARE(answer.header(header.left(colon)), header.mid(colon + 2));
        }
        if (!contains.isEmpty())
            QVERIFY2(answer.body.contains(contains), answer.body.left(600).constData());
        // Never an invitation to other sites.
        for (const auto &entry : answer.headers)
            QVERIFY2(!entry.first.startsWith("access-control-"), entry.first.constData());
    }

    // On a central database each report names stores of the user's; any
    // other is refused before a report is built, without naming it.
    void storeField_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("built");     // the stores the report was built for; empty: none built
        QTest::addColumn<QByteArray>("contains");
        QTest::addColumn<QByteArray>("lacks");

        // The daily report for one day; rows add a store parameter to it.
        const QByteArray daily = "/reports/daily?date=2024-05-30";
        // TP has one store, so the form's list holds TP01 alone.
        QTest::newRow("form lists the user's store only") << QByteArray("TP") << QByteArray("/reports/daily") << 200 << QString() << QByteArray("<option value=\"TP01\">TP01</option></select>") << QByteArray("KH02");
        QTest::newRow("own store") << QByteArray("TP") << daily + "&store=TP01" << 200 << u"TP01"_s << QByteArray("<option value=\"TP01\" selected>") << QByteArray("KH02");
        // With one store and no parameter, that store is used.
        QTest::newRow("the one store without asking") << QByteArray("TP") << daily << 200 << u"TP01"_s << QByteArray() << QByteArray();
        // The refusal does not show the store it refused.
        QTest::newRow("another store is refused") << QByteArray("TP") << daily + "&store=KH02" << 403 << QString() << QByteArray("沒有查看這家門市的權限") << QByteArray("KH02");
        QTest::newRow("another store's download is refused") << QByteArray("TP") << QByteArray("/reports/daily.csv?date=2024-05-30&store=KH02") << 403 << QString() << QByteArray() << QByteArray("KH02");
        // One store outside the user's list refuses the whole list, and no report is built.
        QTest::newRow("a list with another store is refused") << QByteArray("TWO") << QByteArray("/reports/monthly-h?from=2024-05-01&to=2024-05-30&store=TP01,NEW01") << 403 << QString() << QByteArray() << QByteArray("NEW01");
        // All for a one-store user builds for that store, not for the chain.
        QTest::newRow("all of one store is that store") << QByteArray("TP") << daily + "&store=all" << 200 << u"TP01"_s << QByteArray() << QByteArray();
        // All for a user with a list builds for that list without the all flag, so NEW01 is
        // neither built nor offered.
        QTest::newRow("chain over the user's stores") << QByteArray("TWO") << daily + "&store=all" << 200 << u"TP01,KH02"_s << QByteArray("<option value=\"all\" selected>") << QByteArray("NEW01");
        // The list is built in the order it was asked for.
        QTest::newRow("chain over a list") << QByteArray("TWO") << QByteArray("/reports/monthly-p?from=2024-05-01&to=2024-05-30&store=KH02,TP01") << 200 << u"KH02,TP01"_s << QByteArray() << QByteArray();
        // With two stores and no parameter the user must choose.
        QTest::newRow("several stores must choose") << QByteArray("TWO") << daily << 400 << QString() << QByteArray("請選擇門市") << QByteArray();
        QTest::newRow("no chain shift report") << QByteArray("TWO") << QByteArray("/reports/shift?date=2024-05-30&shift=1&store=all") << 400 << QString() << QByteArray("一次只能查看一家門市") << QByteArray();
        // A report for one store at a time offers no all option.
        QTest::newRow("single-store report offers no all") << QByteArray("TWO") << QByteArray("/reports/hourly") << 200 << QString() << QByteArray("此報表一次只能查看一家門市") << QByteArray("value=\"all\"");
        // HQ's all sets the all flag, and the form lists every store the loader gave.
        QTest::newRow("every store of the chain") << QByteArray("HQ") << daily + "&store=all" << 200 << u"all"_s << QByteArray("<option value=\"NEW01\">") << QByteArray();
        QTest::newRow("a store of the chain") << QByteArray("HQ") << daily + "&store=NEW01" << 200 << u"NEW01"_s << QByteArray() << QByteArray();
        // Even HQ may only name stores the loader lists.
        QTest::newRow("a store the chain has not") << QByteArray("HQ") << daily + "&store=GONE" << 403 << QString() << QByteArray() << QByteArray("GONE");
        // On a central database a user without stores is refused every store.
        QTest::newRow("user without stores") << QByteArray("DEMO") << daily + "&store=TP01" << 403 << QString() << QByteArray("沒有可查看的門市") << QByteArray("TP01");
        // A value that is not a plain store id is refused as invalid and is not shown back.
        QTest::newRow("quote and statement") << QByteArray("HQ") << daily + "&store=TP01%27%3BDROP%20TABLE%20ocheck" << 400 << QString() << QByteArray("門市參數無效") << QByteArray("DROP");
        QTest::newRow("markup") << QByteArray("HQ") << daily + "&store=%3Cscript%3E" << 400 << QString() << QByteArray("門市參數無效") << QByteArray("<script>");
        // all is matched with case.
        QTest::newRow("all in capitals") << QByteArray("HQ") << daily + "&store=ALL" << 400 << QString() << QByteArray("門市參數無效") << QByteArray();
        QTest::newRow("non-ASCII") << QByteArray("HQ") << daily + "&store=%E5%8F%B0%E5%8C%97" << 400 << QString() << QByteArray("門市參數無效") << QByteArray("台北");
        // An overlong value is refused and not shown back.
        QTest::newRow("longer than any list") << QByteArray("HQ") << daily + "&store=" + QByteArray(5000, 'A') << 400 << QString() << QByteArray("門市參數無效") << QByteArray("AAAAAAAAAAAAAAAAA");
        QTest::newRow("store twice") << QByteArray("HQ") << daily + "&store=TP01&store=KH02" << 400 << QString() << QByteArray("參數重複") << QByteArray();
    }
    void storeField()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, built);
        QFETCH(QByteArray, contains);
        QFETCH(QByteArray, lacks);
        {
            // Cleared before the request, so built holds only this row's builds.
            const QMutexLocker lock(&m_central.reports.mutex);
            m_central.reports.built.clear();
        }
        const Answer answer = send(m_central.http.port(), get(target, "zelmora_session=" + m_centralSessions.value(user)));
        QCOMPARE(answer.status, status);
        if (!contains.isEmpty())
            QVERIFY2(answer.body.contains(contains), answer.body.left(1500).constData());
        if (!lacks.isEmpty())
            QVERIFY2(!answer.body.contains(lacks), answer.body.left(1500).constData());
        const QMutexLocker lock(&m_central.reports.mutex);
        // A request builds at most once: built is either empty or holds exactly one entry.
        QCOMPARE(m_central.reports.built, built.isEmpty() ? QStringList() : QStringList{built});
    }

    // The office sees every store only while the chain's list can be read; a failed read is not kept.
    void storesThatCannotBeReadAreAskedAgain()
    {
        // A server of its own, so its loader's count starts at zero.
        Server server;
        std::atomic<int> reads = 0;
        QVERIFY(server.start(ServerLimits{}, {}, {}, [&reads]() -> std::optional<QStringList> {
            // The first read fails, every later one succeeds.
            if (++reads == 1)
                return std::nullopt;
            return QStringList{u"TP01"_s};
        }));
        const QByteArray cookie = "zelmora_session=" + signInAt(server.http.port(), "HQ");
        const QByteArray target = "/reports/daily?date=2024-05-30&store=TP01";
        const Answer down = send(server.http.port(), get(target, cookie));
        // The failed read gives 503 with its text, and nothing is built.
        QCOMPARE(down.status, 503);
        QVERIFY(down.body.contains("目前無法讀取門市清單"));
        QCOMPARE(send(server.http.port(), get(target, cookie)).status, 200);
        QCOMPARE(send(server.http.port(), get(target, cookie)).status, 200);
        // Three requests but two reads: the failure was read again, and the success was kept for
        // the third.
        QCOMPARE(reads.load(), 2);
    }

    void storeDownloadIsNamedForItsStores()
    {
        const QByteArray cookie = "zelmora_session=" + m_centralSessions.value("TWO");
        const Answer one = send(m_central.http.port(), get("/reports/daily.csv?date=2024-05-30&store=KH02", cookie));
        // For one store its id sits between report name and date.
        QCOMPARE(one.header("content-disposition"), QByteArray("attachment; filename=\"daily-KH02-20240530.csv\""));
        const Answer chain = send(m_central.http.port(), get("/reports/monthly-h.txt?from=2024-05-01&to=2024-05-30&store=all", cookie));
        // All becomes "chain", and a range names both of its dates.
        QCOMPARE(chain.header("content-disposition"), QByteArray("attachment; filename=\"monthly-h-chain-20240501-20240530.txt\""));
        // The page's download links carry the store.
        const Answer page = send(m_central.http.port(), get("/reports/daily?date=2024-05-30&store=KH02", cookie));
        // The & is written as &amp; inside the attribute.
        QVERIFY2(page.body.contains("href=\"/reports/daily.csv?date=2024-05-30&amp;store=KH02\""), page.body.constData());
    }

    void sessionCookieFlagsAndNewTokenAtSignIn()
    {
        const Answer page = send(m_port, get("/login"));
        const QByteArray formCookie = page.cookies().value(0);
        // The form cookie is sent only to /login.
        QVERIFY(formCookie.endsWith("; Path=/login; HttpOnly; SameSite=Strict"));
        const QByteArray body = formBody({{"user", "DEMO"}, {"password", kPassword}, {"form_token", formTokenIn(page.body)}});
        // A token planted before sign-in is replaced, not adopted.
        const Answer answer = send(m_port, post("/login", "zelmora_form=" + cookieValue(formCookie) +
                                                              "; zelmora_session=planted", body));
        // A sign-in that succeeds is redirected to the index.
        QCOMPARE(answer.status, 303);
        QCOMPARE(answer.header("location"), QByteArray("/"));
        const QByteArray session = answer.cookies().value(0);
        QVERIFY2(session.startsWith("zelmora_session="), session.constData());
        QVERIFY(session.endsWith("; Path=/; HttpOnly; SameSite=Strict"));
        QVERIFY(!session.contains("Secure")); // plain HTTP on loopback
        // A new 43-character token, not the planted one.
        QCOMPARE(cookieValue(session).size(), 43);
        QVERIFY(cookieValue(session) != "planted");
        // The planted value opens nothing.
        QCOMPARE(send(m_port, get("/", "zelmora_session=planted")).status, 303);
        const Answer index = send(m_port, get("/", "zelmora_session=" + cookieValue(session)));
        QCOMPARE(index.status, 200);
        // The session token never shows in a page.
        QVERIFY(!index.body.contains(cookieValue(session)));
        // Each sign-in gets a token of its own.
        QVERIFY(signIn() != cookieValue(session));
    }

    void wrongPasswordAndUnknownUserGetTheSameAnswer()
    {
        // Each attempt fetches a fresh form, so each post has a matching cookie and token.
        const auto attempt = [&](const QByteArray &user, const QByteArray &password) {
            const Answer page = send(m_port, get("/login"));
            return send(m_port, post("/login", "zelmora_form=" + cookieValue(page.cookies().value(0)),
                                     formBody({{"user", user}, {"password", password}, {"form_token", formTokenIn(page.body)}})));
        };
        Answer wrong = attempt("DEMO", "wrong");
        Answer unknown = attempt("NOBODY", "wrong");
        // Both get 401.
        QCOMPARE(wrong.status, 401);
        QCOMPARE(unknown.status, 401);
        QVERIFY(wrong.body.contains("帳號或密碼錯誤"));
        // The pages differ only in the name typed back and the form token.
        wrong.body.replace(formTokenIn(wrong.body), "T");
        unknown.body.replace(formTokenIn(unknown.body), "T");
        // Once the token is removed and the typed names are swapped for U, the bytes are the same,
        // so the page does not tell whether the name exists.
        QCOMPARE(wrong.body.replace("DEMO", "U"), unknown.body.replace("NOBODY", "U"));
        for (const QByteArray &c : wrong.cookies() + unknown.cookies())
            QVERIFY(!c.startsWith("zelmora_session"));
        // The stored hash never shows in the page.
        QVERIFY(!wrong.body.contains("$argon2id$"));
    }

    void refusedGroupGetsTheRightsText()
    {
        int status = 0;
        // C01's password is right but the CASHIER group is refused: 403 and no session.
        QVERIFY(signIn("C01", &status).isEmpty());
        QCOMPARE(status, 403);
        // Signs in once more to read the page, since signIn returns only the cookie.
        const Answer page = send(m_port, get("/login"));
        const Answer answer = send(m_port, post("/login", "zelmora_form=" + cookieValue(page.cookies().value(0)),
                                                formBody({{"user", "C01"}, {"password", kPassword}, {"form_token", formTokenIn(page.body)}})));
        QVERIFY(answer.body.contains("無執行權限"));
    }

    void signOutNeedsItsTokenAndEndsTheSession()
    {
        const QByteArray session = signIn();
        const QByteArray cookie = "zelmora_session=" + session;
        const Answer index = send(m_port, get("/", cookie));
        // The index carries the form token that sign-out needs.
        const QByteArray token = formTokenIn(index.body);
        QCOMPARE(token.size(), 43);
        // A wrong token is refused and the session stays open.
        QCOMPARE(send(m_port, post("/logout", cookie, formBody({{"form_token", QByteArray(43, 'x')}}))).status, 403);
        QCOMPARE(send(m_port, get("/", cookie)).status, 200);
        const Answer out = send(m_port, post("/logout", cookie, formBody({{"form_token", token}})));
        QCOMPARE(out.status, 303);
        QCOMPARE(out.header("location"), QByteArray("/login"));
        // Sign-out clears the cookie with an empty value and Max-Age=0.
        QVERIFY(out.cookies().value(0).startsWith("zelmora_session=; Path=/; HttpOnly; SameSite=Strict"));
        QVERIFY(out.cookies().value(0).endsWith("Max-Age=0"));
        // The old cookie no longer opens the index.
        QCOMPARE(send(m_port, get("/", cookie)).status, 303);
    }

    void failedSignInsSlowDownPerAddress()
    {
        // From an address of its own, so the other cases are not slowed.
        const QString from = u"127.0.0.9"_s;
        int lastStatus = 0;
        QByteArray retryAfter;
        // A new name each time, so only the address ties the failures together; the loop stops at
        // the first 429.
        for (int i = 0; i < 5 && lastStatus != 429; ++i) {
            QTcpSocket pageSocket;
            const Answer page = exchange(pageSocket, m_port, get("/login"), from);
            QTcpSocket socket;
            const Answer answer = exchange(socket, m_port,
                                           post("/login", "zelmora_form=" + cookieValue(page.cookies().value(0)),
                                                formBody({{"user", "U" + QByteArray::number(i)}, {"password", "x"},
                                                          {"form_token", formTokenIn(page.body)}})),
                                           from);
            lastStatus = answer.status;
            retryAfter = answer.header("retry-after");
        }
        QCOMPARE(lastStatus, 429);
        // Retry-After gives the wait in whole seconds, at least one.
        QVERIFY(retryAfter.toInt() >= 1);
        // Another address is not slowed by it.
        int status = 0;
        QVERIFY(!signIn("DEMO", &status).isEmpty());
    }

    void idleConnectionsAreClosed()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(3000));
        // The headers are never finished; the 2 s idle timeout must close the connection, and 6 s
        // leaves room for slack.
        socket.write("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(socket.waitForDisconnected(6000));
    }

    void slowAndManyConnectionsDoNotStopOthers()
    {
        // Hold every connection one address may have, each sending a header line now and then.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // Two hundred connections from one address, far over the 8 it may have.
        for (int i = 0; i < 200; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(u"127.0.0.5"_s));
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            // A connection that does not connect within a second is not held.
            if (socket->waitForConnected(1000)) {
                socket->write("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n");
                socket->flush();
                held.push_back(std::move(socket));
            }
        }
        for (int round = 0; round < 3; ++round) {
            // Every half second a held connection sends a line, which keeps it inside the 2 s idle
            // timeout.
            std::this_thread::sleep_for(500ms);
            for (auto &socket : held) {
                if (socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write("X-a: b\r\n");
                    socket->flush();
                }
            }
            // From another address a whole request must still succeed while the held ones stay
            // open.
            const Answer answer = send(m_port, get("/login"), u"127.0.0.6"_s);
            QCOMPARE(answer.status, 200);
        }
        // Past the per-address limit the server closed the connections it took.
        int open = 0;
        for (auto &socket : held) {
            // A short wait lets the socket notice that the server closed it.
            socket->waitForReadyRead(50);
            open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
        // No more than the 8 allowed for one address are still open.
        QVERIFY2(open <= 8, qPrintable(QString::number(open)));
    }

    void tlsSessionCookieIsSecure()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt has no TLS backend here");
        QTemporaryDir dir;
        const QString cert = dir.filePath(u"cert.pem"_s);
        const QString key = dir.filePath(u"key.pem"_s);
        QProcess openssl;
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s,
                                     u"/CN=127.0.0.1"_s, u"-days"_s, u"2"_s, u"-keyout"_s, key, u"-out"_s, cert});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a test certificate here");
        QFile certFile(cert), keyFile(key);
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        Server server;
        QVERIFY(server.start(ServerLimits{}, certFile.readAll(), keyFile.readAll()));

        const auto tlsExchange = [&](const QByteArray &request) {
            QSslSocket socket;
            // The self-signed certificate cannot be verified, so this client does not check it.
            socket.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket.connectToHostEncrypted(u"127.0.0.1"_s, server.http.port());
            if (!socket.waitForEncrypted(5000))
                return Answer{};
            socket.write(request);
            QByteArray raw;
            while (socket.waitForReadyRead(3000))
                raw += socket.readAll();
            return parseAnswer(raw);
        };
        const Answer page = tlsExchange(get("/login"));
        QCOMPARE(page.status, 200);
        // Over TLS the form cookie carries Secure as well.
        QVERIFY(page.cookies().value(0).endsWith("; HttpOnly; SameSite=Strict; Secure"));
        // One year in seconds: 365 × 86400 = 31536000.
        QCOMPARE(page.header("strict-transport-security"), QByteArray("max-age=31536000"));
        const Answer answer = tlsExchange(post("/login", "zelmora_form=" + cookieValue(page.cookies().value(0)),
                                               formBody({{"user", "DEMO"}, {"password", kPassword}, {"form_token", formTokenIn(page.body)}})));
        QCOMPARE(answer.status, 303);
        QVERIFY(answer.cookies().value(0).endsWith("; Path=/; HttpOnly; SameSite=Strict; Secure"));
        // Plain HTTP on the TLS port gets no page.
        const Answer plain = send(server.http.port(), get("/login"));
        // Only a 200 is ruled out; the server may close or answer with an error.
        QVERIFY(plain.status != 200);
    }

    // zelmora-web started on a database that does not open says which one,
    // its password masked, on standard error and in its error log.
    void databaseThatDoesNotOpenIsNamedWithoutItsPassword_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("secret");
        // The password is the last field.
        QTest::newRow("PostgreSQL") << u"Provider=PostgreSQL;Server=127.0.0.1;Port=9;Database=sales;User ID=web;"
                                       "Password=s3cret-pg"_s << u"s3cret-pg"_s;
        // The quoted password holds a semicolon; if masking stopped there, "s3cr" would show, so
        // checking that part is enough.
        QTest::newRow("quoted, with a semicolon") << u"Provider=PostgreSQL;Server=127.0.0.1;Port=9;Database=sales;"
                                                     "Password=\"s3cr;et-q\";User ID=web"_s << u"s3cr"_s;
        // The PWD spelling must be masked too.
        QTest::newRow("ODBC's PWD") << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=9;"
                                       "Database=sales;UID=web;PWD=s3cret-odbc"_s << u"s3cret-odbc"_s;
    }

    void databaseThatDoesNotOpenIsNamedWithoutItsPassword()
    {
        QFETCH(QString, connection);
        QFETCH(QString, secret);
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ZELMORA_SETTINGS"_s, dir.filePath(u"settings.ini"_s));
        // Settings and state go to the temporary dir, so the error log lands under it at
        // zelmora/zelmora-web.ERR.
        environment.insert(u"XDG_STATE_HOME"_s, dir.path());
        QProcess web;
        web.setProcessEnvironment(environment);
        web.start(QStringLiteral(ZELMORA_WEB_PATH), {u"--listen"_s, u"127.0.0.1:9"_s, u"--users"_s,
                                                   dir.filePath(u"web-users"_s), u"--db"_s, connection});
        QVERIFY(web.waitForFinished(60000));
        // The program must end with code 1 when the database does not open.
        QCOMPARE(web.exitCode(), 1);
        const QString said = QString::fromUtf8(web.readAllStandardError());
        // The error names the connection string, with the password's value replaced by ****.
        QVERIFY2(said.contains(u"cannot open the database: Provider="_s) && said.contains(u"=****"_s), qPrintable(said));
        QVERIFY2(!said.contains(secret), qPrintable(said));
        QFile errorLog(dir.filePath(u"zelmora/zelmora-web.ERR"_s));
        // The log may not exist; when it does, it must not hold the password either.
        if (errorLog.open(QIODevice::ReadOnly))
            QVERIFY(!errorLog.readAll().contains(secret.toUtf8()));
    }
};

QTEST_MAIN(TestWebSecurity)
#include "tst_websecurity.moc"
