/*
 * Keeps built reports under a mutex, keyed by every field of the request. The first caller for a
 * key puts a shared future in the entry and builds outside the lock. Callers arriving meanwhile
 * get the kept result or wait on that future. buildAndKeep then stores the result and clears the
 * future, or drops the entry on failure, and fulfils the promise in both cases.
 */
#include "ReportSource.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace zelmora::web {

SharedReports::SharedReports(ReportSource &source, std::chrono::seconds keepFor, qsizetype capacity)
    : m_source(source), m_keepFor(keepFor), m_capacity(capacity)
{
}

// The fields are joined with |; stores become all or their ids joined with commas.
ReportResult SharedReports::build(const ReportRequest &request)
{
    // The stores are in the key: one user's store never reaches a user of another.
    const QString key = QStringList{request.report, request.date.toString(Qt::ISODate), request.shift,
                                    request.from.toString(Qt::ISODate), request.to.toString(Qt::ISODate),
                                    request.format, request.stores.all ? u"all"_s : request.stores.ids.join(u',')}
                            .join(u'|');
    const auto now = Clock::now();
    QMutexLocker lock(&m_mutex);
    // Only a new key can overflow the map. Entries that are not building and have reached keepFor
    // are evicted first.
    if (!m_entries.contains(key) && m_entries.size() >= m_capacity) {
        m_entries.removeIf([&](const auto &it) {
            return !it.value().building.valid() && now - it.value().builtAt >= m_keepFor;
        });
        // Still full of reports in use: this one is built alone rather than kept.
        if (m_entries.size() >= m_capacity) {
            lock.unlock();
            return m_source.build(request);
        }
    }
    // A new key gets a default entry: no kept result, no build running.
    Entry &entry = m_entries[key];
    const auto age = now - entry.builtAt;
    if (entry.kept && age < m_keepFor)
        return *entry.kept;
    if (entry.building.valid()) {
        // With keepFor at 5 seconds, a result 7 seconds old is served while a rebuild runs; at 11
        // seconds the caller waits for the rebuild.
        if (entry.kept && age < 2 * m_keepFor)
            return *entry.kept;
        const std::shared_future<ReportResult> building = entry.building;
        lock.unlock();
        return building.get();
    }
    // The future is stored before the lock is released, so later callers wait on this build rather
    // than starting their own.
    std::promise<ReportResult> promise;
    entry.building = promise.get_future().share();
    lock.unlock();
    return buildAndKeep(key, request, promise);
}

ReportResult SharedReports::buildAndKeep(const QString &key, const ReportRequest &request,
                                         std::promise<ReportResult> &promise)
{
    ReportResult result;
    try {
        result = m_source.build(request);
    } catch (...) {
        // An exception yields a default result, whose status is Failed, so the promise is still
        // set and waiters do not hang.
        result = {};
    }
    {
        const QMutexLocker lock(&m_mutex);
        // A failure is not kept: the next request tries again.
        if (result.status == ReportResult::Status::Failed) {
            // Waiters still receive the failed result through the promise.
            m_entries.remove(key);
        } else {
            Entry &entry = m_entries[key];
            entry.kept = result;
            entry.builtAt = Clock::now();
            entry.building = {};
        }
    }
    promise.set_value(result);
    return result;
}

} // namespace zelmora::web
