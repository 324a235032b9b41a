/*
 * Slows down failed sign-ins by keeping one record per case-folded user name and one per address
 * in a single table under a mutex. Failures are never removed by a timer: failuresNow takes off
 * one per quiet forgetOneAfter each time it is read. waitBefore gives the longer of the user's and
 * the address's waits. recordFailure adds to both records, and recordSuccess clears only the
 * user's.
 */
#include "SignInThrottle.h"

using namespace Qt::StringLiterals;

namespace zelmora::web {

namespace {

QString userKey(const QString &user)
{
    // With case folding, differently cased spellings of a name share one record.
    return u"u:"_s + user.toCaseFolded();
}

QString addressKey(const QString &address)
{
    return u"a:"_s + address;
}

} // namespace

int SignInThrottle::failuresNow(const Record &record, Clock::time_point now) const
{
    // This is integer division of durations. For example, 5 failures with the last one 150 s ago
    // and forgetOneAfter at 60 s give 150/60 = 2, so 3 remain.
    const auto forgotten = (now - record.last) / m_policy.forgetOneAfter;
    return int(std::max<qint64>(0, record.failures - qint64(forgotten)));
}

std::chrono::seconds SignInThrottle::wait(const QString &key, std::chrono::seconds cap, Clock::time_point now) const
{
    const auto it = m_records.constFind(key);
    if (it == m_records.cend())
        return {};
    const int over = failuresNow(*it, now) - m_policy.freeFailures;
    if (over < 0)
        return {};
    // The wait doubles per failure over the free ones: over 0 gives 1 s and over 5 gives 32 s,
    // which userCap cuts to 30. The shift stops at 20 so it cannot overflow. The wait runs from
    // the last failure.
    const std::chrono::seconds delay = std::min(cap, std::chrono::seconds(qint64(1) << std::min(over, 20)));
    const auto left = std::chrono::ceil<std::chrono::seconds>(it->last + delay - now);
    return std::max(left, std::chrono::seconds{});
}

std::chrono::seconds SignInThrottle::waitBefore(const QString &user, const QString &address, Clock::time_point now)
{
    const QMutexLocker lock(&m_mutex);
    return std::max(wait(userKey(user), m_policy.userCap, now), wait(addressKey(address), m_policy.addressCap, now));
}

void SignInThrottle::fail(const QString &key, Clock::time_point now)
{
    Record &record = m_records[key];
    // Decay is applied before counting this failure, so failures that have worn off do not add to
    // the new wait.
    record.failures = failuresNow(record, now) + 1;
    record.last = now;
}

void SignInThrottle::recordFailure(const QString &user, const QString &address, Clock::time_point now)
{
    const QMutexLocker lock(&m_mutex);
    // Guessed user names must not grow the table without end: forget whatever has worn off.
    if (m_records.size() >= m_policy.capacity)
        m_records.removeIf([&](const auto &it) { return failuresNow(it.value(), now) == 0; });
    // If the table is still full, all user-name records go and the address records stay, so the
    // limit per address still holds.
    if (m_records.size() >= m_policy.capacity)
        m_records.removeIf([](const auto &it) { return it.key().startsWith(u"u:"_s); });
    fail(userKey(user), now);
    fail(addressKey(address), now);
}

void SignInThrottle::recordSuccess(const QString &user)
{
    const QMutexLocker lock(&m_mutex);
    // A user record's wait is cleared here, but the address keeps its count.
    m_records.remove(userKey(user));
}

} // namespace zelmora::web
