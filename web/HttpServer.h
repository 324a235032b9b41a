#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace zelmora::web {

/// One request as the handler sees it: method, path and query decoded by the
/// library, headers with lower-case names, the body (at most the body limit).
struct HttpRequest
{
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;
    bool tls = false;

    /// The header's value; empty when absent.
    QByteArray header(const QByteArray &lowerName) const;
    /// How many times the header was sent.
    int headerCount(const QByteArray &lowerName) const;
    /// The cookie's value; empty when absent.
    QByteArray cookie(const QByteArray &name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append({name, value}); }
};

/// What the server allows a client; the defaults are the installed ones.
struct ServerLimits
{
    /// Request line and headers together.
    int headerBytes = 16 * 1024;
    int bodyBytes = 4 * 1024;
    /// A connection that sends nothing for this long is closed.
    int idleTimeoutSeconds = 15;
    int connections = 512;
    int connectionsPerAddress = 16;
    /// Threads that build answers that take long (reports, sign-in); each
    /// has its own database work, so a year-long report holds up no other.
    int workers = 4;
};

/// The requests a server answers. handle() is called on a worker thread for
/// the requests takesLong() names, on the network thread for the others.
struct HttpHandler
{
    std::function<HttpResponse(const HttpRequest &)> handle;
    std::function<bool(const HttpRequest &)> takesLong;
};

/// An HTTP/1.1 server on libmicrohttpd with the limits above, TLS through
/// GnuTLS when a certificate and key are given.
class HttpServer
{
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    struct Listen
    {
        QHostAddress address;
        quint16 port = 0; ///< 0 takes a free port; port() then tells which
        QByteArray tlsCertificate, tlsKey; ///< PEM; both empty for plain HTTP
    };
    /// Starts serving; false with the reason in error.
    bool start(const Listen &listen, const ServerLimits &limits, HttpHandler handler, QString *error);
    /// Waits for the answers being built, then closes every connection.
    void stop();
    quint16 port() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zelmora::web
