#pragma once

#include "HttpServer.h"
#include "Pages.h"
#include "ReportSource.h"
#include "Sessions.h"
#include "SignInThrottle.h"
#include "rights/WebUsers.h"

#include <QMutex>
#include <QSemaphore>

#include <chrono>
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
    /// How the forms read and show dates: the installation's calendar.
    db::DateStyle dates;
};

/// The rights check of a signed-in user: empty when the group may use the
/// program, else the refusal text to show.
using RightsCheck = std::function<std::optional<QString>(const QString &user, const QString &group)>;
/// The users file as it is now (read at each sign-in and report); empty when it cannot be read.
using UsersLoader = std::function<std::optional<rights::WebUsers>()>;
/// The store ids of a chain's central database; empty when they cannot be read.
using StoresLoader = std::function<std::optional<QStringList>()>;

/// The web front: every page, download and form, with the checks that come
/// before them (host name, session, anti-forgery token, sign-in slowing).
class WebApp
{
public:
    /// stores: given when the database is a chain's central one; each report
    /// then names a store, or several for the chain's, of the user's stores.
    WebApp(WebSettings settings, UsersLoader users, RightsCheck rights, ReportSource &reports,
           StoresLoader stores = {});

    HttpResponse handle(const HttpRequest &request);
    /// Sign-in and reports are built on a worker.
    static bool takesLong(const HttpRequest &request);
    HttpHandler handler();

    SessionStore &sessions() { return m_sessions; }

private:
    /// The stores a user may see: every store of the central database, or these.
    struct UserStores
    {
        QStringList ids;
        bool all = false;
    };
    /// Read from the users file at each request, so that stores taken away
    /// count at once; empty when the file or the stores cannot be read.
    std::optional<UserStores> storesOf(const QString &user);
    std::optional<QStringList> knownStores();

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
    StoresLoader m_stores;
    /// The central database's stores, read again after a while.
    QMutex m_knownMutex;
    std::optional<QStringList> m_known;
    std::chrono::steady_clock::time_point m_knownAt;
    SessionStore m_sessions;
    SignInThrottle m_throttle;
    /// Each Argon2id check takes 64 MiB: a burst of sign-ins must not take the machine's memory.
    QSemaphore m_hashing{2};
};

/// The host name of a Host header value ("name:port", "[v6]:port"), lower case.
QString hostNameOf(const QByteArray &hostHeader);

} // namespace zelmora::web
