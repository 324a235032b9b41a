/*
 * Serves HTTP through libmicrohttpd, gathering each request's method, path, headers, query and
 * body into an HttpRequest and turning the handler's HttpResponse back into a library response.
 * The library's internal polling thread calls answer several times per request, and an Exchange
 * kept in the per-connection context carries the request across those calls until completed
 * deletes it. Requests the handler reports as taking long are suspended, queued in waiting and
 * built by a QThreadPool worker, which stores the response and resumes the connection. The next
 * call on the polling thread then sends that response. start must succeed before port means
 * anything, and stop drains the workers before stopping the daemon.
 */
#include "HttpServer.h"

#include <QThreadPool>

#include <microhttpd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <tuple>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace zelmora::web {

// Compares names exactly; collectHeader stores them lowercased, so callers pass lowercase. The
// first match wins, and a missing header gives an empty value, the same as an empty one.
QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

// Counts every header with this name, so a caller can tell a repeated header from a single one.
int HttpRequest::headerCount(const QByteArray &lowerName) const
{
    int count = 0;
    for (const auto &entry : headers)
        count += entry.first == lowerName ? 1 : 0;
    return count;
}

// Looks through every Cookie header, splits it on ';' and trims each pair; eq > 0 skips pairs with
// no name. For "a=1; b=x=y", asking for "b" gives "x=y", since only the first '=' splits.
QByteArray HttpRequest::cookie(const QByteArray &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName != "cookie")
            continue;
        for (const QByteArray &pair : value.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            const qsizetype eq = trimmed.indexOf('=');
            if (eq > 0 && trimmed.left(eq) == name)
                return trimmed.mid(eq + 1);
        }
    }
    return {};
}

namespace {

// One request's state across the library's calls for it.
struct Exchange
{
    // Receiving lasts until the request is handled or queued, Building while a worker runs the
    // handler, and Answered once the response is stored. The state is atomic because a worker
    // writes it and the polling thread reads it.
    enum class State { Receiving, Building, Answered };
    std::atomic<State> state = State::Receiving;
    HttpRequest request;
    HttpResponse response;
    // A running size of the request line and headers, checked against limits.headerBytes.
    qsizetype headerBytes = 0;
};

MHD_Result collectHeader(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *exchange = static_cast<Exchange *>(cls);
    const QByteArray name = QByteArray(key).toLower();
    const QByteArray text(value ? value : "");
    // For "Host: a" this adds 4 + 1 + 4 = 9; the lowercased name lets header() match however the
    // client wrote it.
    exchange->headerBytes += name.size() + text.size() + 4;
    exchange->request.headers.append({name, text});
    return MHD_YES;
}

// Query keys keep their case, and a key without a value gets an empty one.
MHD_Result collectQuery(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    static_cast<Exchange *>(cls)->request.query.append({QByteArray(key), QByteArray(value ? value : "")});
    return MHD_YES;
}

QHostAddress peerOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // A null QHostAddress when the library gives no client address.
    return info && info->client_addr ? QHostAddress(info->client_addr) : QHostAddress();
}

HttpResponse plainError(int status, const QByteArray &text)
{
    return {status, "text/plain; charset=utf-8", text + '\n', {}};
}

} // namespace

struct HttpServer::Private
{
    MHD_Daemon *daemon = nullptr;
    HttpHandler handler;
    ServerLimits limits;
    bool tls = false;
    QThreadPool workers;
    // The requests waiting for a worker. QThreadPool hands its tasks over
    // under a lock inside Qt, unseen by ThreadSanitizer, so a worker takes
    // its request from here, under one it sees.
    std::mutex waitingMutex;
    std::deque<std::pair<MHD_Connection *, Exchange *>> waiting;
    quint16 port = 0;

    static MHD_Result answer(void *cls, MHD_Connection *connection, const char *url, const char *method,
                             const char *, const char *uploadData, size_t *uploadSize, void **context);
    // The library calls this when a request ends, whether answered or dropped, so each Exchange is
    // freed once and the context cleared.
    static void completed(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
    {
        delete static_cast<Exchange *>(*context);
        *context = nullptr;
    }
    MHD_Result send(MHD_Connection *connection, const HttpResponse &response);
    /// On a worker: answers the request that has waited longest.
    void buildNext();
};

MHD_Result HttpServer::Private::send(MHD_Connection *connection, const HttpResponse &r)
{
    // MHD_RESPMEM_MUST_COPY lets the library copy the body, so the response can be destroyed right
    // after it is queued.
    MHD_Response *response = MHD_create_response_from_buffer(size_t(r.body.size()), const_cast<char *>(r.body.constData()),
                                                              MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    if (!r.contentType.isEmpty())
        MHD_add_response_header(response, "Content-Type", r.contentType.constData());
    for (const auto &[name, value] : r.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    // MHD_NO from creating or queuing the response makes the library close the connection.
    const MHD_Result queued = MHD_queue_response(connection, unsigned(r.status), response);
    MHD_destroy_response(response);
    return queued;
}

// Called with no context when the headers arrive, then once per body chunk, then with *uploadSize
// zero when the body is complete, and again after a resume.
MHD_Result HttpServer::Private::answer(void *cls, MHD_Connection *connection, const char *url, const char *method,
                                       const char *, const char *uploadData, size_t *uploadSize, void **context)
{
    auto *self = static_cast<Private *>(cls);
    auto *exchange = static_cast<Exchange *>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        HttpRequest &request = exchange->request;
        request.method = method;
        request.path = url;
        request.tls = self->tls;
        request.peer = peerOf(connection);
        // The header count starts from the method and path plus a fixed 12, then collectHeader
        // adds each header.
        exchange->headerBytes = request.method.size() + request.path.size() + 12;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, exchange);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectQuery, exchange);
        // Answered before the body is read; the library then closes the connection.
        if (request.header("content-length").toLongLong() > self->limits.bodyBytes)
            return self->send(connection, plainError(413, "Request body too large"));
        // MHD_YES goes on to receive the body.
        return MHD_YES;
    }
    // Setting *uploadSize to zero tells the library the whole chunk was taken.
    if (*uploadSize) {
        // A body that did not say its length and runs past the limit ends the connection.
        if (exchange->request.body.size() + qsizetype(*uploadSize) > self->limits.bodyBytes)
            return MHD_NO;
        exchange->request.body.append(uploadData, qsizetype(*uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    // After a resume the library calls again, and the stored response is sent then; a call while
    // still Building just waits.
    switch (exchange->state.load()) {
    case Exchange::State::Answered:
        return self->send(connection, exchange->response);
    case Exchange::State::Building:
        return MHD_YES;
    case Exchange::State::Receiving:
        break;
    }
    // The header limit is checked on the final call, before the handler sees the request.
    if (exchange->headerBytes > self->limits.headerBytes)
        return self->send(connection, plainError(431, "Request header fields too large"));
    // Quick requests are answered right here on the polling thread.
    if (!self->handler.takesLong(exchange->request))
        return self->send(connection, self->handler.handle(exchange->request));

    // The state is set to Building before suspending and queueing, so any later call waits instead
    // of handling the request twice.
    exchange->state = Exchange::State::Building;
    MHD_suspend_connection(connection);
    {
        const std::lock_guard lock(self->waitingMutex);
        self->waiting.emplace_back(connection, exchange);
    }
    // Each task started matches one queued entry, so the front exists when a worker looks. The
    // worker takes the oldest entry, which need not be this one.
    self->workers.start([self] { self->buildNext(); });
    return MHD_YES;
}

void HttpServer::Private::buildNext()
{
    MHD_Connection *connection = nullptr;
    Exchange *exchange = nullptr;
    {
        const std::lock_guard lock(waitingMutex);
        std::tie(connection, exchange) = waiting.front();
        waiting.pop_front();
    }
    try {
        // An exception from the handler becomes a 500, so the connection is still resumed and
        // answered.
        exchange->response = handler.handle(exchange->request);
    } catch (...) {
        exchange->response = plainError(500, "Internal server error");
    }
    // The state becomes Answered before the resume, so the call that follows the resume sends the
    // stored response.
    exchange->state = Exchange::State::Answered;
    MHD_resume_connection(connection);
}

HttpServer::HttpServer() : d(std::make_unique<Private>()) {}

HttpServer::~HttpServer()
{
    stop();
}

// error is dereferenced on failure, so it must not be null. limits.workers caps the threads that
// build slow requests.
bool HttpServer::start(const Listen &listen, const ServerLimits &limits, HttpHandler handler, QString *error)
{
    d->handler = std::move(handler);
    d->limits = limits;
    d->tls = !listen.tlsCertificate.isEmpty();
    d->workers.setMaxThreadCount(limits.workers);

    sockaddr_storage address{};
    // MHD_ALLOW_SUSPEND_RESUME is needed for the suspend in answer.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME;
    if (listen.address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(listen.port);
        const Q_IPV6ADDR bytes = listen.address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        flags |= MHD_USE_IPv6;
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(listen.port);
        in4->sin_addr.s_addr = htonl(listen.address.toIPv4Address());
    }
    if (d->tls)
        flags |= MHD_USE_TLS;

    // Room for the request line and headers, and for the answer's headers besides.
    const size_t memory = size_t(limits.headerBytes) + 16 * 1024;
    QList<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_CONNECTION_LIMIT, limits.connections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.connectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(memory), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Private::completed), nullptr},
    };
    if (d->tls) {
        options.append({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char *>(listen.tlsCertificate.constData())});
        options.append({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(listen.tlsKey.constData())});
        // Only TLS 1.3 and 1.2 are offered.
        options.append({MHD_OPTION_HTTPS_PRIORITIES, 0,
                        const_cast<char *>("NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2")});
    }
    options.append({MHD_OPTION_END, 0, nullptr});

    // The port is passed both here and in MHD_OPTION_SOCK_ADDR, and the socket address decides
    // where the server binds.
    d->daemon = MHD_start_daemon(flags, listen.port, nullptr, nullptr, &Private::answer, d.get(),
                                 MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!d->daemon) {
        *error = d->tls ? u"cannot listen on %1 port %2 (address in use, or the TLS certificate or key is unusable)"_s
                              .arg(listen.address.toString())
                              .arg(listen.port)
                        : u"cannot listen on %1 port %2 (address in use or not this machine's)"_s
                              .arg(listen.address.toString())
                              .arg(listen.port);
        return false;
    }
    // Asking the library for the bound port gives the real port when listen.port is 0.
    const MHD_DaemonInfo *info = MHD_get_daemon_info(d->daemon, MHD_DAEMON_INFO_BIND_PORT);
    d->port = info ? info->port : listen.port;
    return true;
}

void HttpServer::stop()
{
    // A second call, or one made after a failed start, does nothing; the destructor relies on
    // this.
    if (!d->daemon)
        return;
    // Suspended connections must be resumed before the daemon may stop.
    d->workers.waitForDone();
    MHD_stop_daemon(d->daemon);
    d->daemon = nullptr;
}

quint16 HttpServer::port() const
{
    // This is 0 until start succeeds.
    return d->port;
}

} // namespace zelmora::web
