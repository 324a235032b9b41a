/*
 * Serves the report site over HTTP. handle turns away any Host the settings do not name, route
 * dispatches by path and method, and every response gets the security headers. Sign-in checks a
 * form token held in both a cookie and a field, consults the throttle, and verifies the password
 * under a semaphore. It then opens a session whose cookie gates the index and report pages. report
 * reads the report name and format from the path, works out which stores the user may see, checks
 * the query form, has the ReportSource build the report, and serves the result as a page or a
 * download.
 */
#include "WebApp.h"

#include "db/Dates.h"

#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace zelmora::web {

namespace {

const QByteArray kSessionCookie = "zelmora_session";
// This cookie is scoped to /login and expired after a successful sign-in.
const QByteArray kFormCookie = "zelmora_form";
// Beyond this a report is a burden on the store's database rather than a question.
constexpr qint64 kLongestRangeDays = 366;
// A list of every store of a large chain fits; a longer store field is no one's.
constexpr qsizetype kLongestStoreField = 4096;
// A store the office adds shows in the store field after this long.
constexpr std::chrono::seconds kStoresKeptFor{30};

const QByteArray kHtml = "text/html; charset=utf-8";

HttpResponse redirect(const QByteArray &to)
{
    // A 303 makes the browser follow with a GET, including after a POST.
    return {303, kHtml, {}, {{"Location", to}}};
}

HttpResponse plain(int status, const QString &text)
{
    return {status, "text/plain; charset=utf-8", text.toUtf8() + '\n', {}};
}

// The form fields of a urlencoded body; empty when a field comes twice.
std::optional<QHash<QString, QString>> formFields(const QByteArray &body)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // A pair without '=' is a name with an empty value: "a=1&b" gives a = "1" and b = "".
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // '+' becomes a space before percent-decoding, so a plus sent as %2B survives as '+'.
        name.replace('+', ' ');
        value.replace('+', ' ');
        const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(name));
        // Duplicates are compared after decoding, so "a=1&%61=2" counts as a repeated field.
        if (fields.contains(key))
            return std::nullopt;
        fields.insert(key, QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

std::optional<QHash<QString, QString>> queryFields(const HttpRequest &request)
{
    QHash<QString, QString> fields;
    for (const auto &[name, value] : request.query) {
        const QString key = QString::fromUtf8(name);
        if (fields.contains(key))
            return std::nullopt;
        fields.insert(key, QString::fromUtf8(value));
    }
    return fields;
}

// Reads a date field; the message says what is wrong, empty when it is right.
QString readDateField(const QString &label, const QString &typed, const db::DateStyle &dates, QDate *date)
{
    if (typed.trimmed().isEmpty())
        return u"請輸入%1"_s.arg(label);
    *date = typed.size() <= 20 ? db::readDate(typed.trimmed(), dates) : QDate();
    if (!date->isValid())
        return u"%1「%2」不是有效的日期，請寫成 YYYY-MM-DD"_s.arg(label, typed.left(20));
    return {};
}

QString readReportForm(const ReportKind &kind, const QHash<QString, QString> &fields, const db::DateStyle &dates,
                       ReportForm *form)
{
    form->date = fields.value(u"date"_s);
    form->shift = fields.value(u"shift"_s);
    form->from = fields.value(u"from"_s);
    form->to = fields.value(u"to"_s);
    // A ranged kind reads from and to and ignores date; the others read date and, if they take
    // one, a shift.
    if (kind.ranged()) {
        if (QString problem = readDateField(u"起日"_s, form->from, dates, &form->readFrom); !problem.isEmpty())
            return problem;
        if (QString problem = readDateField(u"迄日"_s, form->to, dates, &form->readTo); !problem.isEmpty())
            return problem;
        if (form->readTo < form->readFrom)
            return u"迄日 %1 早於起日 %2"_s.arg(db::displayDate(form->readTo, dates), db::displayDate(form->readFrom, dates));
        // daysTo may be at most 365, which is 366 days counting both ends.
        if (form->readFrom.daysTo(form->readTo) >= kLongestRangeDays)
            return u"期間最長 %1 天"_s.arg(kLongestRangeDays);
        return {};
    }
    if (QString problem = readDateField(u"營業日"_s, form->date, dates, &form->readDate); !problem.isEmpty())
        return problem;
    if (kind.takesShift) {
        // Compiled once. The shift is checked and then stored trimmed.
        static const QRegularExpression shiftId(u"^[0-9A-Za-z]{1,10}$"_s);
        if (form->shift.trimmed().isEmpty())
            return u"請輸入班別"_s;
        if (!shiftId.match(form->shift.trimmed()).hasMatch())
            return u"班別「%1」不是有效的班別代號"_s.arg(form->shift.left(10));
        form->shift = form->shift.trimmed();
    }
    return {};
}

// status is the HTTP status for a refusal; an empty problem means the choice is accepted.
struct StoreAnswer
{
    chain::StoreChoice choice;
    int status = 200;
    QString problem;
};

// The stores the store field asks for, checked against the user's; a
// refusal names no store, so that it tells nothing of the stores the user may not see.
StoreAnswer chooseStores(const ReportKind &kind, const QString &typed, const QStringList &mine, bool maySeeAll)
{
    StoreAnswer answer;
    if (typed.isEmpty()) {
        // An empty field is accepted only when the user has exactly one store, which is then the
        // choice.
        if (mine.size() != 1)
            return {{}, 400, u"請選擇門市"_s};
        answer.choice.ids = mine;
    } else if (typed == kAllStores) {
        // A user who may not see all stores and asks for all gets their own list instead.
        answer.choice.all = maySeeAll;
        answer.choice.ids = maySeeAll ? QStringList() : mine;
    } else {
        const std::optional<chain::StoreChoice> asked =
            typed.size() <= kLongestStoreField ? chain::readStoreChoice(typed, nullptr) : std::nullopt;
        if (!asked)
            return {{}, 400, u"門市參數無效"_s};
        for (const QString &id : asked->ids) {
            // Any one store the user does not have refuses the whole request with 403.
            if (!mine.contains(id))
                return {{}, 403, u"沒有查看這家門市的權限"_s};
        }
        answer.choice = *asked;
    }
    // This also catches an "all" choice, so a kind without a chain report takes exactly one store.
    if (!answer.choice.single() && !kind.chain)
        return {{}, 400, u"%1一次只能查看一家門市，請選擇一家門市"_s.arg(kind.title)};
    return answer;
}

// The part of a download's file name that says whose report it is.
QString storesInFileName(const chain::StoreChoice &stores)
{
    // A single store "S01" gives "S01-", several or all give "chain-", and no store choice gives
    // nothing.
    if (stores.single())
        return stores.ids.first() + u'-';
    return stores.all || !stores.ids.isEmpty() ? u"chain-"_s : QString();
}

QByteArray contentTypeOf(const QString &format)
{
    if (format == u"csv"_s)
        return "text/csv; charset=utf-8";
    if (format == u"json"_s)
        return "application/json";
    if (format == u"pdf"_s)
        return "application/pdf";
    // txt, and any other format, is served as plain text.
    return "text/plain; charset=utf-8";
}

void addSecurityHeaders(HttpResponse &response, bool tls)
{
    // No scripts are allowed at all, and styles and images only from this origin.
    response.addHeader("Content-Security-Policy",
                             "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                             "frame-ancestors 'none'; base-uri 'none'");
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("Referrer-Policy", "no-referrer");
    response.addHeader("X-Frame-Options", "DENY");
    response.addHeader("Cross-Origin-Opener-Policy", "same-origin");
    response.addHeader("Cross-Origin-Resource-Policy", "same-origin");
    // A Cache-Control set by the route, such as the style sheet's max-age, is kept; any other
    // response gets no-store.
    bool cacheSet = false;
    for (const auto &header : response.headers)
        cacheSet = cacheSet || header.first == "Cache-Control";
    if (!cacheSet)
        response.addHeader("Cache-Control", "no-store");
    // The value is in seconds. This header is sent only over TLS, since browsers ignore it on
    // plain HTTP.
    if (tls)
        response.addHeader("Strict-Transport-Security", "max-age=31536000");
}

} // namespace

QString hostNameOf(const QByteArray &hostHeader)
{
    QString host = QString::fromLatin1(hostHeader).trimmed().toLower();
    // "[::1]:8080" gives "::1". A bracket with no closing bracket gives an empty name, which
    // matches no configured host.
    if (host.startsWith(u'[')) {
        const qsizetype end = host.indexOf(u']');
        return end < 0 ? QString() : host.mid(1, end - 1);
    }
    // The port is cut only when there is exactly one colon: "shop.local:8080" gives "shop.local",
    // and a bare IPv6 "::1" stays whole.
    if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0 && host.count(u':') == 1)
        host.truncate(colon);
    return host;
}

WebApp::WebApp(WebSettings settings, UsersLoader users, RightsCheck rights, ReportSource &reports,
               StoresLoader stores)
    : m_settings(std::move(settings)), m_users(std::move(users)), m_rights(std::move(rights)), m_reports(reports),
      m_stores(std::move(stores)), m_sessions(m_settings.idleTimeout)
{
}

std::optional<QStringList> WebApp::knownStores()
{
    // With the lock, concurrent requests call m_stores once per expiry, not each.
    const QMutexLocker lock(&m_knownMutex);
    const auto now = std::chrono::steady_clock::now();
    // A list that was read is reused for kStoresKeptFor before it is asked for again.
    if (!m_known || now - m_knownAt >= kStoresKeptFor) {
        // A list that cannot be read now is asked for again at the next request.
        const std::optional<QStringList> read = m_stores();
        if (!read)
            return std::nullopt;
        m_known = read;
        m_knownAt = now;
    }
    return m_known;
}

std::optional<WebApp::UserStores> WebApp::storesOf(const QString &user)
{
    // The users are loaded again on each call, so changed grants apply on the next request.
    const std::optional<rights::WebUsers> users = m_users();
    if (!users)
        return std::nullopt;
    const rights::WebUser *found = users->find(user);
    // No entry, or one that is no list of store ids: no store.
    const std::optional<chain::StoreChoice> granted =
        found ? chain::readStoreChoice(found->stores, nullptr) : std::nullopt;
    if (!granted)
        return UserStores{};
    if (!granted->all)
        return UserStores{granted->ids, false};
    const std::optional<QStringList> known = knownStores();
    if (!known)
        return std::nullopt;
    return UserStores{*known, true};
}

bool WebApp::takesLong(const HttpRequest &request)
{
    // These are the requests that can take long: report pages, and posted sign-ins, which hash a
    // password.
    return request.path.startsWith("/reports/") || (request.method == "POST" && request.path == "/login");
}

HttpHandler WebApp::handler()
{
    return {[this](const HttpRequest &request) { return handle(request); }, &WebApp::takesLong};
}

HttpResponse WebApp::handle(const HttpRequest &request)
{
    HttpResponse response;
    // A name the server is not configured for is a page of another site
    // reaching this one through its DNS (rebinding): answered with nothing of ours.
    if (request.headerCount("host") != 1 || !m_settings.hostNames.contains(hostNameOf(request.header("host"))))
        response = plain(421, u"Misdirected request: unknown host name"_s);
    else
        response = route(request);
    // The headers go on every response, including the 421 and error pages.
    addSecurityHeaders(response, request.tls);
    return response;
}

QByteArray WebApp::cookie(const QByteArray &name, const QByteArray &value, const QByteArray &path, bool tls,
                          bool expire) const
{
    // HttpOnly keeps the cookie from scripts; SameSite=Strict keeps it off requests started from
    // other sites.
    QByteArray text = name + '=' + value + "; Path=" + path + "; HttpOnly; SameSite=Strict";
    if (tls)
        text += "; Secure";
    // Max-Age=0 makes the browser delete the cookie.
    if (expire)
        text += "; Max-Age=0";
    return text;
}

HttpResponse WebApp::page(int status, const PageFrame &frame, const QString &body) const
{
    return {status, kHtml, renderPage(frame, body), {}};
}

HttpResponse WebApp::route(const HttpRequest &request)
{
    // HEAD is answered like GET.
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    if (request.path == "/style.css") {
        if (!get)
            return {405, {}, {}, {{"Allow", "GET, HEAD"}}};
        return {200, "text/css; charset=utf-8", styleSheet(), {{"Cache-Control", "max-age=3600"}}};
    }
    if (request.path == "/login") {
        if (post)
            return signIn(request);
        if (!get)
            return {405, {}, {}, {{"Allow", "GET, HEAD, POST"}}};
        return signInPage(request, 200, {}, {});
    }
    if (request.path == "/logout") {
        if (!post)
            return {405, {}, {}, {{"Allow", "POST"}}};
        return signOut(request);
    }
    // Unknown paths get 404 before any session check, so they do not redirect to sign-in.
    const bool known = request.path == "/" || request.path.startsWith("/reports/");
    if (!known)
        return plain(404, u"找不到這個網址"_s);
    if (!get)
        return {405, {}, {}, {{"Allow", "GET, HEAD"}}};

    const QByteArray token = request.cookie(kSessionCookie);
    // find also restarts the session's idle time.
    const std::optional<Session> session = token.isEmpty() ? std::nullopt : m_sessions.find(token);
    if (!session)
        return redirect("/login");
    if (request.path == "/")
        return page(200, {u"報表"_s, session->user, session->formToken}, indexBody());
    return report(request, *session);
}

HttpResponse WebApp::signInPage(const HttpRequest &request, int status, const QString &user, const QString &message)
{
    // The form's token is also in a cookie that another site's page cannot
    // set or read: a post whose two tokens differ did not come from our form.
    QByteArray formToken = request.cookie(kFormCookie);
    // An existing 43-character cookie, the length newToken gives, is reused. An open sign-in tab
    // then keeps a matching token when the page is shown again.
    const bool fresh = formToken.size() != 43;
    if (fresh)
        formToken = newToken();
    HttpResponse response = page(status, {u"登入"_s, {}, {}}, signInBody(formToken, user, message));
    if (fresh)
        response.addHeader("Set-Cookie", cookie(kFormCookie, formToken, "/login", request.tls));
    return response;
}

HttpResponse WebApp::signIn(const HttpRequest &request)
{
    const std::optional<QHash<QString, QString>> fields = formFields(request.body);
    if (!fields)
        return signInPage(request, 400, {}, u"表單欄位重複"_s);
    const QString user = fields->value(u"user"_s).trimmed();
    const QByteArray password = fields->value(u"password"_s).toUtf8();
    // A request without the form cookie fails here, since sameToken refuses an empty token.
    if (!sameToken(request.cookie(kFormCookie), fields->value(u"form_token"_s).toLatin1()))
        return signInPage(request, 403, user, u"登入表單已過期，請再登入一次"_s);
    // Malformed input is turned away before the throttle and the hash, with the same message as a
    // wrong password.
    if (user.isEmpty() || password.isEmpty() || password.size() > rights::kMaxPasswordLength || !rights::nameProblem(user).isEmpty())
        return signInPage(request, 401, user, u"帳號或密碼錯誤"_s);

    const QString address = request.peer.toString();
    // A request that must still wait is refused without checking the password, and the refusal
    // does not count as a failure.
    if (const auto wait = m_throttle.waitBefore(user, address); wait.count() > 0) {
        HttpResponse response = signInPage(request, 429, user, u"登入失敗太多次，請 %1 秒後再試"_s.arg(wait.count()));
        response.addHeader("Retry-After", QByteArray::number(qint64(wait.count())));
        return response;
    }

    const std::optional<rights::WebUsers> users = m_users();
    if (!users)
        return signInPage(request, 503, user, u"目前無法登入，請稍後再試"_s);
    const rights::WebUser *found = users->find(user);
    bool match = false;
    {
        // The semaphore limits how many password hashes run at once; the releaser gives the slot
        // back even if verifyPassword throws.
        m_hashing.acquire();
        const QSemaphoreReleaser release(m_hashing);
        // An unknown user costs a check of a stand-in hash: the same answer, in the same time.
        match = rights::verifyPassword(found ? found->passwordHash : QByteArray(), password) && found;
    }
    // A wrong password counts against both the user name and the address.
    if (!match) {
        m_throttle.recordFailure(user, address);
        return signInPage(request, 401, user, u"帳號或密碼錯誤"_s);
    }
    // The user's failures are cleared before the rights check, so a user m_rights refuses still
    // starts afresh.
    m_throttle.recordSuccess(user);

    if (const std::optional<QString> refusal = m_rights(found->name, found->group))
        return signInPage(request, 403, user, *refusal);

    // A new token at each sign-in, so a token planted before it is worth nothing.
    if (const QByteArray old = request.cookie(kSessionCookie); !old.isEmpty())
        m_sessions.close(old);
    // The session takes the stored name, not the spelling that was typed.
    const QByteArray token = m_sessions.open(found->name, found->group);
    HttpResponse response = redirect("/");
    response.addHeader("Set-Cookie", cookie(kSessionCookie, token, "/", request.tls));
    // The form cookie is expired, so the next sign-in page sets a fresh one.
    response.addHeader("Set-Cookie", cookie(kFormCookie, {}, "/login", request.tls, true));
    return response;
}

HttpResponse WebApp::signOut(const HttpRequest &request)
{
    const QByteArray token = request.cookie(kSessionCookie);
    const std::optional<Session> session = token.isEmpty() ? std::nullopt : m_sessions.find(token);
    if (!session)
        return redirect("/login");
    const std::optional<QHash<QString, QString>> fields = formFields(request.body);
    // A sign-out form carries the session's form token, not the sign-in cookie's.
    if (!fields || !sameToken(session->formToken, fields->value(u"form_token"_s).toLatin1()))
        return plain(403, u"登出表單已過期，請重新整理頁面後再登出"_s);
    m_sessions.close(token);
    HttpResponse response = redirect("/login");
    response.addHeader("Set-Cookie", cookie(kSessionCookie, {}, "/", request.tls, true));
    return response;
}

HttpResponse WebApp::report(const HttpRequest &request, const Session &session)
{
    // "daily.pdf" gives name "daily" and format "pdf". Splitting at the first dot means "a.b.c"
    // yields format "b.c", which no setting lists.
    QString name = QString::fromUtf8(request.path.mid(int(qstrlen("/reports/"))));
    QString format;
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        format = name.mid(dot + 1);
        name.truncate(dot);
    }
    const ReportKind *kind = reports::findReportKind(name);
    const bool download = !format.isEmpty();
    // csv is served only for kinds with a table.
    if (!kind || (download && (!m_settings.formats.contains(format) || (format == u"csv"_s && !kind->hasTable))))
        return plain(404, u"找不到這個網址"_s);

    const PageFrame frame{kind->title, session.user, session.formToken};
    // These are the formats offered on the page, without csv when the kind has no table.
    QStringList formats = m_settings.formats;
    if (!kind->hasTable)
        formats.removeAll(u"csv"_s);

    ReportBody body;
    body.dates = m_settings.dates;
    ReportForm form;
    // The form as typed but for the store, which is set once it is one the user may see.
    const auto refuse = [&](int status, const QString &message) {
        body.message = message;
        // A download is refused as plain text and a page with the form as typed.
        return download ? plain(status, message) : page(status, frame, reportBody(*kind, form, body));
    };
    std::optional<UserStores> mine;
    // Without a stores loader there is no store field, and stores stays empty.
    if (m_stores) {
        mine = storesOf(session.user);
        if (!mine)
            return download ? plain(503, u"目前無法讀取門市清單，請稍後再試"_s)
                            : page(503, frame, u"<p class=\"error\" id=\"message\">目前無法讀取門市清單，請稍後再試</p>"_s);
        if (mine->ids.isEmpty()) {
            const QString none = u"這個帳號沒有可查看的門市，請系統管理員以 zelmora-report web-user set 的 --stores 設定"_s;
            return download ? plain(403, none) : page(403, frame, u"<p class=\"error\" id=\"message\">"_s + none + u"</p>"_s);
        }
        // The store field offers a choice only when the user has more than one store.
        body.stores = StoreField{mine->ids, mine->ids.size() > 1};
    }

    const std::optional<QHash<QString, QString>> fields = queryFields(request);
    if (!fields)
        return refuse(400, u"參數重複"_s);
    // A page without a query shows the empty form; a download always needs its fields.
    if (!download && fields->isEmpty())
        return page(200, frame, reportBody(*kind, form, body));
    if (const QString problem = readReportForm(*kind, *fields, m_settings.dates, &form); !problem.isEmpty())
        return refuse(400, problem);
    chain::StoreChoice stores;
    if (mine) {
        const StoreAnswer answer = chooseStores(*kind, fields->value(u"store"_s), mine->ids, mine->all);
        if (!answer.problem.isEmpty())
            return refuse(answer.status, answer.problem);
        stores = answer.choice;
        // The typed store is put back in the form only once it has been accepted.
        form.store = fields->value(u"store"_s);
    }

    const ReportResult result = m_reports.build(
        {kind->id, form.readDate, form.shift, form.readFrom, form.readTo, download ? format : u"html"_s, stores});
    using Status = ReportResult::Status;
    if (result.status != Status::Written) {
        // NoData maps to 404, Refused to 400 and Failed to 500.
        const int status = result.status == Status::NoData ? 404 : result.status == Status::Refused ? 400 : 500;
        body.message = result.status == Status::Failed ? u"報表無法產生，請稍後再試或查看錯誤記錄"_s : result.reason;
        // NoData's message is replaced by one that names the dates asked for.
        if (result.status == Status::NoData)
            body.message = kind->ranged() ? u"%1 至 %2 沒有帳單資料"_s.arg(db::displayDate(form.readFrom, m_settings.dates),
                                                                          db::displayDate(form.readTo, m_settings.dates))
                                        : u"%1 沒有帳單資料"_s.arg(db::displayDate(form.readDate, m_settings.dates));
        return refuse(status, body.message);
    }
    if (download) {
        // For example, "sales-S01-" followed by the from and to dates as yyyyMMdd and ".csv".
        const QString fileName = kind->id + u'-' + storesInFileName(stores)
                                 + (kind->ranged() ? form.readFrom.toString(u"yyyyMMdd"_s) + u'-'
                                                       + form.readTo.toString(u"yyyyMMdd"_s)
                                                 : form.readDate.toString(u"yyyyMMdd"_s))
                                 + u'.' + format;
        return {200, contentTypeOf(format), result.bytes,
                {{"Content-Disposition", "attachment; filename=\"" + fileName.toLatin1() + '"'}}};
    }
    // For a page the bytes are the report's HTML, rendered in UTF-8.
    body.report = QString::fromUtf8(result.bytes);
    body.formats = formats;
    // These are the chain report's lines about stores that are behind, shown with the report.
    body.behind = result.behind;
    return page(200, frame, reportBody(*kind, form, body));
}

} // namespace zelmora::web
