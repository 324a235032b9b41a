/*
 * Issues random tokens and keeps signed-in sessions in a hash keyed by the cookie token, each with
 * the time it was last seen. open evicts only when the store is full: first the idle entries, then
 * the longest-idle one. find expires an idle entry when it is looked up and otherwise restarts its
 * idle clock. Each public method holds the mutex, and dropIdle relies on open already holding it.
 */
#include "Sessions.h"

#include <sodium.h>

namespace zelmora::web {

QByteArray newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // 32 random bytes encode as base64url without padding to 43 characters, the length WebApp
    // checks the form cookie against.
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool sameToken(const QByteArray &a, const QByteArray &b)
{
    // An empty a never matches, so a missing cookie and a missing field are not equal. Sizes are
    // compared first because sodium_memcmp reads size bytes of both buffers.
    return !a.isEmpty() && a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

SessionStore::SessionStore(std::chrono::seconds idleTimeout, qsizetype capacity)
    : m_idleTimeout(idleTimeout), m_capacity(capacity)
{
}

void SessionStore::dropIdle(Clock::time_point now)
{
    // The >= matches find, so an entry idle for exactly the timeout is gone either way.
    m_sessions.removeIf([&](const auto &it) { return now - it.value().lastSeen >= m_idleTimeout; });
}

QByteArray SessionStore::open(const QString &user, const QString &group, Clock::time_point now)
{
    const QMutexLocker lock(&m_mutex);
    if (m_sessions.size() >= m_capacity) {
        dropIdle(now);
        // Still full: the longest idle one goes, rather than refusing the owner.
        if (m_sessions.size() >= m_capacity) {
            // This linear scan runs only when the store is full after idle entries are dropped.
            auto oldest = m_sessions.begin();
            for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
                if (it->lastSeen < oldest->lastSeen)
                    oldest = it;
            }
            m_sessions.erase(oldest);
        }
    }
    const QByteArray token = newToken();
    // Each session gets a second, separate token for its forms, so the cookie token never appears
    // in a page.
    m_sessions.insert(token, {{user, group, newToken()}, now});
    return token;
}

std::optional<Session> SessionStore::find(const QByteArray &token, Clock::time_point now)
{
    const QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    // With a 1800 s timeout, an entry last seen 1800 s ago is erased and nothing is returned.
    if (now - it->lastSeen >= m_idleTimeout) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastSeen = now;
    return it->session;
}

void SessionStore::close(const QByteArray &token)
{
    const QMutexLocker lock(&m_mutex);
    m_sessions.remove(token);
}

} // namespace zelmora::web
