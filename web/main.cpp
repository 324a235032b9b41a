/*
 * Starts the read-only web report server, taking each option from its flag or else from the
 * Zelmora/Web settings. It checks the listen address, the TLS files and the session and
 * report-keeping limits, then opens the store's database read-only and loads the web users file,
 * all before anything is served. It then blocks SIGINT and SIGTERM, starts the report workers and
 * their sharing layer, and builds the WebApp with loaders that reread the users file and check
 * group rights against the menu database on each call. Its handler goes to the HTTP server, and
 * the main thread waits in sigwait until a stop signal.
 */
#include "HttpServer.h"
#include "ReportSource.h"
#include "ReportWorkers.h"
#include "WebApp.h"
#include "rights/WebUsers.h"

#include "base/CommandLine.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "rights/Rights.h"
#include "startup/ReadOnlySession.h"
#include "startup/RightsCheck.h"

#include <QFile>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <pthread.h>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Writes one line to stderr with the program name in front, UTF-8 encoded.
void say(const QString &line)
{
    std::fprintf(stderr, "zelmora-web: %s\n", line.toUtf8().constData());
}

// Reads a key from the Zelmora/Web section of the settings store, the fallback for each option not
// given as a flag.
QString webSetting(const QString &key)
{
    return settings::get(u"Zelmora"_s, u"Web"_s, key);
}

// The accepted flags; the same list builds the --help text in usage().
const QList<cmdline::Option> kOptions = {
    {u"listen"_s, u"ADDR:PORT"_s, u"address and port to listen on (default 127.0.0.1:8080)"_s},
    {u"host-name"_s, u"NAME"_s, u"a name browsers reach the server by (more than once for several)"_s},
    {u"db"_s, u"CONN"_s, u"the store's database: an SQLite file or a connection string"_s},
    {u"ini"_s, u"FILE"_s, u"the settings file"_s},
    {u"menu-db"_s, u"CONN"_s, u"the menu database with the suite's users and rights"_s},
    {u"users"_s, u"FILE"_s, u"the web users file (default DAT/web-users)"_s},
    {u"tls-cert"_s, u"FILE"_s, u"TLS certificate chain (PEM)"_s},
    {u"tls-key"_s, u"FILE"_s, u"TLS private key (PEM)"_s},
    {u"allow-plain-http"_s, {}, u"listen without TLS on an address other than loopback"_s},
    {u"session-minutes"_s, u"N"_s, u"minutes a session may stay idle (default 30; a fraction for seconds)"_s},
    {u"keep-reports"_s, u"N"_s,
     u"seconds a built report is served again to anyone who asks (default 10; 0 builds each, sharing only "
     u"reports being built)"_s},
};

// The help and version flags are not in kOptions, so their lines are appended by hand.
QString usage()
{
    QString text = u"Usage: zelmora-web [OPTIONS]\n"
                   u"Serves the Zelmora sales reports read-only to browsers, signed in.\n\nOptions:\n"_s;
    for (const cmdline::Option &option : kOptions)
        text += cmdline::helpEntry(option);
    return text + u"  -h, --help          show this help\n      --version       show the version\n"_s;
}

// The flag's value, else the setting's.
QString option(const cmdline::Arguments &args, const QString &name, const QString &key)
{
    // isSet decides, not emptiness, so a flag given with an empty value still wins over the
    // setting.
    return args.isSet(name) ? args.value(name) : webSetting(key);
}

// Splits at the last colon so that IPv6 colons stay in the host: "[::1]:8080" gives host "::1" and
// port 8080, while ":8080" or text without a colon fails at once.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // QHostAddress takes only numeric addresses, so the one name accepted is mapped by hand.
    if (host == u"localhost"_s)
        host = u"127.0.0.1"_s;
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    *port = quint16(number);
    // The port is written even when invalid, but the result is then false: "70000" parses yet
    // fails the range check, as does 0.
    return address->setAddress(host) && ok && number > 0 && number < 65536;
}

// Fails on a file that cannot be opened or is empty; the contents are not checked as PEM here.
bool readPem(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return !bytes->isEmpty();
}

// The window program's rights check for the program id of the window program.
std::optional<QString> checkRights(const QString &menuConnection, const QString &appId, const QString &user,
                                   const QString &group)
{
    // Any exception while opening or looking up becomes a refusal text, so a failed rights check
    // never lets the group in.
    try {
        std::shared_ptr<db::Connection> menu;
        // A new menu connection is opened on each call, not kept between checks.
        if (!db::openConnection(menuConnection, menu))
            return u"無法連線到選單資料庫，請聯絡系統管理員"_s;
        const rights::GroupRights granted =
            rights::lookUpGroupRights(*menu, user, group, appId, u"ZELMORA"_s);
        if (granted.granted)
            return std::nullopt;
        // Without a message catalogue the suite's texts are empty; the page still says why.
        const QString refusal = startup::refusalText(granted.refusal);
        return refusal.isEmpty() ? u"沒有使用本程式的權限"_s : refusal;
    } catch (...) {
        return u"無法檢查權限，請聯絡系統管理員"_s;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    startup::quietMissingRuntimeDir();
    // Pages are laid out with real font metrics, which needs a GUI application;
    // the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"zelmora-web"_s);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name before parsing.
    arguments.removeFirst();
    const cmdline::ParseResult read = cmdline::parse(arguments, kOptions);
    if (!read.args) {
        say(read.error);
        std::fputs("Try 'zelmora-web --help'.\n", stderr);
        // Bad options end with status 2, while files, databases or a server that cannot be used
        // end with status 1.
        return 2;
    }
    const cmdline::Arguments &args = *read.args;
    if (args.help || args.version) {
        std::fputs((args.help ? usage() : cmdline::versionLine(u"zelmora-web"_s)).toUtf8().constData(), stdout);
        return 0;
    }
    if (!args.positional.isEmpty()) {
        say(u"unexpected argument "_s + args.positional.first());
        return 2;
    }

    QHostAddress address;
    quint16 port = 0;
    const QString listen = option(args, u"listen"_s, u"Listen"_s);
    // With neither the flag nor the setting, the server listens on loopback port 8080.
    if (!parseListen(listen.isEmpty() ? u"127.0.0.1:8080"_s : listen, &address, &port)) {
        say(u"--listen: %1 is not ADDRESS:PORT (for example 127.0.0.1:8080 or [::1]:8080)"_s.arg(listen));
        return 2;
    }
    const QString certPath = option(args, u"tls-cert"_s, u"TlsCert"_s);
    const QString keyPath = option(args, u"tls-key"_s, u"TlsKey"_s);
    // The TLS fields stay empty until readPem fills them, and their emptiness later decides TLS.
    web::HttpServer::Listen where{address, port, {}, {}};
    // A certificate without a key, or a key without a certificate, is refused.
    if (certPath.isEmpty() != keyPath.isEmpty()) {
        say(u"--tls-cert and --tls-key go together"_s);
        return 2;
    }
    if (!certPath.isEmpty()
        && (!readPem(certPath, &where.tlsCertificate) || !readPem(keyPath, &where.tlsKey))) {
        say(u"cannot read the TLS certificate %1 or key %2"_s.arg(certPath, keyPath));
        return 1;
    }
    const bool tls = !where.tlsCertificate.isEmpty();
    // Plain HTTP needs no flag on a loopback address, only on others.
    if (!tls && !address.isLoopback() && !args.isSet(u"allow-plain-http"_s)) {
        say(u"refusing to serve passwords in plain HTTP on %1: give --tls-cert and --tls-key, "
            "or --allow-plain-http behind a TLS proxy or VPN"_s.arg(address.toString()));
        return 2;
    }
    double sessionMinutes = 30;
    if (const QString minutes = option(args, u"session-minutes"_s, u"SessionMinutes"_s); !minutes.isEmpty()) {
        bool ok = false;
        sessionMinutes = minutes.toDouble(&ok);
        // A fraction of a minute is allowed: 0.05 becomes qRound64(0.05 * 60) = 3 seconds below,
        // and 1440 becomes 86400.
        if (!ok || sessionMinutes < 0.05 || sessionMinutes > 24 * 60) {
            say(u"--session-minutes: a number from 0.05 (3 seconds) to 1440"_s);
            return 2;
        }
    }

    int keepSeconds = 10;
    if (const QString seconds = option(args, u"keep-reports"_s, u"KeepReportsSeconds"_s); !seconds.isEmpty()) {
        bool ok = false;
        keepSeconds = seconds.toInt(&ok);
        // 0 is allowed: each request then builds its own report, as the option's help says.
        if (!ok || keepSeconds < 0 || keepSeconds > 3600) {
            say(u"--keep-reports: a whole number of seconds from 0 to 3600"_s);
            return 2;
        }
    }

    // The store's database as the batch program opens it, read-only: checked now, not at the first page.
    startup::ReadOnlySession session;
    QStringList notices;
    bool central = false;
    // The notices are printed even when a problem follows, before the problem itself.
    const QString problem = web::startReportSession(session, args.value(u"db"_s), args.value(u"ini"_s), &notices, &central);
    for (const QString &notice : std::as_const(notices))
        say(notice);
    if (!problem.isEmpty()) {
        say(problem);
        return 1;
    }

    QString menuConnection = option(args, u"menu-db"_s, u"IDMenuCntStr"_s);
    // Without a separate menu database, the rights are read from the installation's own
    // connection.
    if (menuConnection.isEmpty())
        menuConnection = session.installation().connectionString;

    // The suite's application id, under which the rights rows are kept, as the window program reads it.
    const QString appId = settings::get(u"SYS"_s, u"ID"_s, u"APID"_s);
    if (appId.isEmpty()) {
        say(u"no application id in the settings store (SYS/ID/APID): set it with "
            "zelmora-report settings set SYS ID APID ID"_s);
        return 1;
    }

    const QString usersPath = [&] {
        const QString path = option(args, u"users"_s, u"Users"_s);
        return path.isEmpty() ? rights::defaultUsersFile() : path;
    }();
    QString error;
    const std::optional<rights::WebUsers> users = rights::WebUsers::load(usersPath, &error);
    if (!users) {
        say(error);
        return 1;
    }
    // An empty users file is not fatal, only reported; when the database is central the hint also
    // names the stores option.
    if (users->users().isEmpty())
        say(u"no web users in %1 yet: add one with zelmora-report web-user set USER --group GROUP%2"_s.arg(
            usersPath, central ? u" --stores S1,S2|all"_s : QString()));

    // Signals are taken by this thread alone, in sigwait below, the
    // report workers started next included.
    sigset_t stopSignals;
    // The mask is set before the workers and the server start; threads inherit it, so the stop
    // signals stay pending for sigwait instead of reaching some other thread.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a client that has closed its socket then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Read by the reports on several threads from here on: nothing may wait for a user.
    static QuietUi serverUi;
    setUi(&serverUi);
    // Each worker opens its own connection through the session, which is declared earlier and
    // therefore outlives the workers.
    web::ReportWorkers workers(session.reportContext(), [&session] { return session.openAnotherConnection(); },
                               web::ServerLimits{}.workers);
    web::SharedReports reports(workers, std::chrono::seconds(keepSeconds));

    web::WebSettings settings;
    settings.idleTimeout = std::chrono::seconds(qRound64(sessionMinutes * 60));
    settings.dates = session.reportContext().dates;
    // Host names given as flags replace the setting's list rather than adding to it.
    QStringList names = args.values(u"host-name"_s);
    if (names.isEmpty())
        names = webSetting(u"HostNames"_s).split(u',', Qt::SkipEmptyParts);
    for (const QString &name : std::as_const(names))
        settings.hostNames.append(name.trimmed().toLower());
    settings.hostNames.append(address.toString().toLower());
    if (address.isLoopback())
        settings.hostNames << u"localhost"_s << u"127.0.0.1"_s << u"::1"_s;
    settings.hostNames.removeDuplicates();

    web::WebApp webApp(
        settings, [usersPath] {
            QString loadError;
            std::optional<rights::WebUsers> current = rights::WebUsers::load(usersPath, &loadError);
            if (!current)
                say(loadError);
            return current;
        },
        [menuConnection, appId](const QString &user, const QString &group) {
            return checkRights(menuConnection, appId, user, group);
        },
        reports, central ? web::StoresLoader([&workers] { return workers.storeIds(); }) : web::StoresLoader());

    web::HttpServer server;
    // The handler refers to webApp, which is declared before the server and so is destroyed after
    // it.
    if (!server.start(where, web::ServerLimits{}, webApp.handler(), &error)) {
        say(error);
        return 1;
    }
    // An IPv6 address is bracketed so that the printed URL keeps its port apart.
    const QString shownHost = address.protocol() == QAbstractSocket::IPv6Protocol ? u"["_s + address.toString() + u"]"_s
                                                                                  : address.toString();
    if (central)
        say(u"a chain's central database: each web user sees the stores web-user set --stores gave them"_s);
    say(u"serving on %1://%2:%3/ (%4); host names %5"_s.arg(
        tls ? u"https"_s : u"http"_s, shownHost, QString::number(server.port()),
        tls ? u"TLS"_s
            : address.isLoopback() ? u"plain HTTP, loopback only"_s
                                   : u"PLAIN HTTP on the network: passwords travel unencrypted"_s,
        settings.hostNames.join(u", "_s)));

    int received = 0;
    // The Qt event loop is never run; this thread only waits here for SIGINT or SIGTERM, then
    // stops the server.
    sigwait(&stopSignals, &received);
    say(u"stopping"_s);
    server.stop();
    return 0;
}
