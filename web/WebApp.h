#pragma once

#include "HttpServer.h"
#include "Pages.h"
#include "ReportSource.h"
#include "Sessions.h"
#include "SignInThrottle.h"
#include "rights/WebUsers.h"

#include <QSemaphore>

#include <functional>
#include <optional>

namespace zelmora::web {

struct WebSettings
{
    /// The names the Host header may carry (lower case, without port).
    QStringList hostNames;
    std::chrono::seconds idleTimeout{30 * 60};
    /// The download formats, each as the batch program writes it.
    QStringList formats = {QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("pdf"), QStringLiteral("txt")};
};

/// The rights check of a signed-in user: empty when the group may use the
/// program, else the refusal text to show.
using RightsCheck = std::function<std::optional<QString>(const QString &user, const QString &group)>;
/// The users file as it is now (read at each sign-in); empty when it cannot be read.
using UsersLoader = std::function<std::optional<rights::WebUsers>()>;

/// The web front: every page, download and form, with the checks that come
/// before them (host name, session, anti-forgery token, sign-in slowing).
class WebApp
{
public:
    WebApp(WebSettings settings, UsersLoader users, RightsCheck rights, ReportSource &reports);

    HttpResponse handle(const HttpRequest &request);
    /// Sign-in and reports are built on a worker.
    static bool takesLong(const HttpRequest &request);
    HttpHandler handler();

    SessionStore &sessions() { return m_sessions; }

private:
    HttpResponse route(const HttpRequest &request);
    HttpResponse signInPage(const HttpRequest &request, int status, const QString &user, const QString &message);
    HttpResponse signIn(const HttpRequest &request);
    HttpResponse signOut(const HttpRequest &request);
    HttpResponse report(const HttpRequest &request, const Session &session);
    HttpResponse page(int status, const PageFrame &frame, const QString &body) const;
    QByteArray cookie(const QByteArray &name, const QByteArray &value, const QByteArray &path,
                      bool tls, bool expire = false) const;

    WebSettings m_settings;
    UsersLoader m_users;
    RightsCheck m_rights;
    ReportSource &m_reports;
    SessionStore m_sessions;
    SignInThrottle m_throttle;
    /// Each Argon2id check takes 64 MiB: a burst of sign-ins must not take the machine's memory.
    QSemaphore m_hashing{2};
};

/// The host name of a Host header value ("name:port", "[v6]:port"), lower case.
QString hostNameOf(const QByteArray &hostHeader);

} // namespace zelmora::web
