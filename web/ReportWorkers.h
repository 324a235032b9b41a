#pragma once

#include "ReportSource.h"

#include "reports/ReportContext.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zelmora::db {
class Connection;
}

namespace zelmora::startup {
class ReadOnlySession;
}

namespace zelmora::web {

/// Starts the session the reports are built on, as ReadOnlySession::start.
/// On a chain's central database, which central tells, no store's parameters
/// are read: each store's report reads its own.
QString startReportSession(startup::ReadOnlySession &session, const QString &db, const QString &ini,
                           QStringList *notices, bool *central);

/// Runs the report a request names on the context and gives it in the
/// request's format: the download's bytes as the batch program writes them
/// (csv, json, pdf, txt) or the page's HTML (html). A report the context's
/// calendar cannot show the dates of is refused. On a chain's central
/// database, one store's report is built with the store's context, as the
/// batch program's --store ID builds it (refused past the store's last synced
/// day), and several stores' is the chain's report, with the stores behind.
ReportResult buildReport(const reports::ReportContext &context, const ReportRequest &request);

/// Builds reports in this process on a few threads of its own, each with its
/// own database connection and report context, so that a long report holds
/// up only the thread it runs on.
class ReportWorkers : public ReportSource
{
public:
    /// Opens a worker's connection; called on that worker's thread, again
    /// for the next report after one failed. Throws when it cannot.
    using ConnectionOpener = std::function<std::shared_ptr<db::Connection>()>;

    /// context: what every report reads but the connection, which each worker
    /// opens with open; workers: how many reports run at once.
    ReportWorkers(reports::ReportContext context, ConnectionOpener open, int workers);
    /// Lets the reports being built finish, then stops the workers.
    ~ReportWorkers() override;
    ReportWorkers(const ReportWorkers &) = delete;
    ReportWorkers &operator=(const ReportWorkers &) = delete;

    ReportResult build(const ReportRequest &request) override;
    /// The store ids of a chain's central database; empty when they cannot be read.
    std::optional<QStringList> storeIds();

private:
    /// Runs task on a worker, with its context; false when the task did not
    /// run to its end (the workers stop, the connection could not be opened,
    /// it threw) or said it failed, after which the worker opens its
    /// connection again for the next.
    bool run(std::function<bool(const reports::ReportContext &)> task);
    struct Job;
    void work();

    const reports::ReportContext m_context;
    const ConnectionOpener m_open;
    // The standard ones: a QWaitCondition gives its QMutex up inside Qt,
    // unseen by ThreadSanitizer, which then takes the queue for raced.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job *> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace zelmora::web
