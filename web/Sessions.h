#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <optional>

namespace zelmora::web {

/// A random 256-bit token, base64url without padding (43 characters).
QByteArray newToken();
/// Compares in a time that does not depend on where the two differ.
bool sameToken(const QByteArray &a, const QByteArray &b);

struct Session
{
    QString user;
    QString group;
    /// The anti-forgery token of this session's forms.
    QByteArray formToken;
};

/// Signed-in sessions by token, forgotten after an idle time. Thread-safe.
class SessionStore
{
public:
    using Clock = std::chrono::steady_clock;
    explicit SessionStore(std::chrono::seconds idleTimeout, qsizetype capacity = 4096);

    /// Starts a session; the token goes into the cookie and nowhere else.
    QByteArray open(const QString &user, const QString &group, Clock::time_point now = Clock::now());
    /// The session of the token, its idle time restarted; empty when there is
    /// none or it has been idle too long.
    std::optional<Session> find(const QByteArray &token, Clock::time_point now = Clock::now());
    void close(const QByteArray &token);
    std::chrono::seconds idleTimeout() const { return m_idleTimeout; }

private:
    struct Entry
    {
        Session session;
        Clock::time_point lastSeen;
    };
    void dropIdle(Clock::time_point now);

    const std::chrono::seconds m_idleTimeout;
    const qsizetype m_capacity;
    QMutex m_mutex;
    QHash<QByteArray, Entry> m_sessions;
};

} // namespace zelmora::web
