// A loopback link with a delay, for measuring reports as a workstation on a
// LAN or VPN would see them:
//
//   delay_proxy --to PORT [--delay-ms 5] [--limit-s 900]
//
// Listens on 127.0.0.1 at a free port, writes "listening 127.0.0.1:N" on
// standard output, and forwards every connection to 127.0.0.1:PORT, holding
// each direction's bytes for the delay (so a round trip costs twice that).
// It ends by itself after the time limit, or as soon as its standard input is
// closed, so that it never outlives the benchmark that started it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One direction of a link: bytes read from one socket are written to the
// other once the delay has passed since they arrived, in order.
class DelayedPipe : public QObject
{
public:
    DelayedPipe(QTcpSocket *from, QTcpSocket *to, int delayMs, QObject *parent)
        : QObject(parent), m_from(from), m_to(to), m_delayMs(delayMs)
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &DelayedPipe::deliver);
        connect(from, &QTcpSocket::readyRead, this, &DelayedPipe::take);
    }

    bool idle() const { return m_queue.empty(); }

private:
    struct Chunk
    {
        qint64 dueMs;
        QByteArray bytes;
    };

    void take()
    {
        const QByteArray bytes = m_from->readAll();
        if (bytes.isEmpty())
            return;
        m_queue.push_back({m_clock.elapsed() + m_delayMs, bytes});
        if (!m_timer.isActive())
            arm();
    }

    void deliver()
    {
        // The far side may still be connecting: its bytes wait.
        if (m_to->state() == QAbstractSocket::ConnectedState) {
            const qint64 now = m_clock.elapsed();
            while (!m_queue.empty() && m_queue.front().dueMs <= now) {
                m_to->write(m_queue.front().bytes);
                m_queue.pop_front();
            }
            m_to->flush();
        }
        if (!m_queue.empty())
            arm();
        else if (m_from->state() == QAbstractSocket::UnconnectedState)
            m_to->disconnectFromHost();
    }

    void arm() { m_timer.start(int(std::max<qint64>(1, m_queue.front().dueMs - m_clock.elapsed()))); }

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    int m_delayMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Chunk> m_queue;
};

// A client connection and its connection to the server, with a delayed pipe each way.
void link(QTcpSocket *client, quint16 serverPort, int delayMs)
{
    auto *server = new QTcpSocket(client);
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *up = new DelayedPipe(client, server, delayMs, client);
    auto *down = new DelayedPipe(server, client, delayMs, client);
    const auto closeWhenDrained = [](QTcpSocket *other, DelayedPipe *pipe) {
        if (pipe->idle())
            other->disconnectFromHost();
    };
    QObject::connect(client, &QTcpSocket::disconnected, client,
                     [=] { closeWhenDrained(server, up); });
    QObject::connect(server, &QTcpSocket::disconnected, client, [=] {
        closeWhenDrained(client, down);
    });
    QObject::connect(client, &QTcpSocket::disconnected, client, [=] {
        if (server->state() == QAbstractSocket::UnconnectedState)
            client->deleteLater();
    });
    QObject::connect(server, &QTcpSocket::disconnected, client, [=] {
        if (client->state() == QAbstractSocket::UnconnectedState)
            client->deleteLater();
    });
    server->connectToHost(QHostAddress::LocalHost, serverPort);
}

int usage()
{
    std::fprintf(stderr, "usage: delay_proxy --to PORT [--delay-ms 5] [--limit-s 900]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype i = arguments.indexOf(name);
        return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1).toInt() : fallback;
    };
    const int serverPort = option(u"--to"_s, 0);
    const int delayMs = option(u"--delay-ms"_s, 5);
    const int limitS = option(u"--limit-s"_s, 900);
    if (serverPort <= 0 || serverPort > 65535 || delayMs < 0 || limitS <= 0)
        return usage();

    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "delay_proxy: %s\n", listener.errorString().toUtf8().constData());
        return 1;
    }
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket *client = listener.nextPendingConnection())
            link(client, quint16(serverPort), delayMs);
    });

    QTimer::singleShot(limitS * 1000, &application, &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });

    std::printf("listening 127.0.0.1:%u\n", unsigned(listener.serverPort()));
    std::fflush(stdout);
    return application.exec();
}
