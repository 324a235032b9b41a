#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>

namespace zelmora::web {

/// Slows failed sign-ins down per user name and per address. A few failures
/// cost nothing; after them each failure doubles the wait before the next try,
/// up to a cap, and every quiet minute forgets one failure, so nobody is ever
/// locked out for good (which an attacker could use against the owner).
class SignInThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    struct Policy
    {
        int freeFailures = 3;
        std::chrono::seconds userCap{30};
        std::chrono::seconds addressCap{300};
        std::chrono::seconds forgetOneAfter{60};
        qsizetype capacity = 20000;
    };
    explicit SignInThrottle(Policy policy) : m_policy(policy) {}
    SignInThrottle() : SignInThrottle(Policy{}) {}

    /// How long the user at the address must still wait before a try; zero when it may try now.
    std::chrono::seconds waitBefore(const QString &user, const QString &address, Clock::time_point now = Clock::now());
    void recordFailure(const QString &user, const QString &address, Clock::time_point now = Clock::now());
    /// A sign-in that went through clears the user's failures, not the address's.
    void recordSuccess(const QString &user);

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point last;
    };
    int failuresNow(const Record &record, Clock::time_point now) const;
    std::chrono::seconds wait(const QString &key, std::chrono::seconds cap, Clock::time_point now) const;
    void fail(const QString &key, Clock::time_point now);

    const Policy m_policy;
    QMutex m_mutex;
    QHash<QString, Record> m_records;
};

} // namespace zelmora::web
