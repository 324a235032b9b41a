#pragma once

#include "chain/StoreIds.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <future>
#include <optional>

namespace zelmora::web {

/// One report as a request names it.
struct ReportRequest
{
    QString report; ///< a registered report's id
    QDate date;     ///< daily and shift
    QString shift;  ///< shift
    QDate from, to; ///< the ranged reports
    QString format; ///< csv, json, pdf, txt, or html for the page
    /// On a chain's central database: one store's own report, or the chain's
    /// over several; none on a store's own database.
    chain::StoreChoice stores;
};

struct ReportResult
{
    enum class Status { Written, NoData, Refused, Failed };
    Status status = Status::Failed;
    QByteArray bytes;
    /// Why, for NoData and Refused: the report's own words, which name no
    /// secret (a date the Calendar setting cannot show, a day without checks).
    QString reason;
    /// A chain's report written: the lines naming the stores that have not
    /// synced the range to its end ("A 資料至 2025/01/17").
    QStringList behind;
};

/// Builds reports. Each call has a database connection and report context of
/// its own, so calls on several threads do not wait for each other.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual ReportResult build(const ReportRequest &request) = 0;
};

} // namespace zelmora::web

namespace zelmora::web {

/// Keeps each built report for a few seconds and builds a report that several
/// clients ask for at once only once: a page that fifty phones reload costs
/// the database one report. While a kept report is built again, the others
/// asking for it get the kept one if it is not older than twice the keeping
/// time. Bounded in entries; thread-safe.
class SharedReports : public ReportSource
{
public:
    SharedReports(ReportSource &source, std::chrono::seconds keepFor, qsizetype capacity = 64);
    ReportResult build(const ReportRequest &request) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry
    {
        std::shared_future<ReportResult> building; ///< valid while a build runs
        std::optional<ReportResult> kept;
        Clock::time_point builtAt;
    };
    ReportResult buildAndKeep(const QString &key, const ReportRequest &request, std::promise<ReportResult> &promise);

    ReportSource &m_source;
    const std::chrono::seconds m_keepFor;
    const qsizetype m_capacity;
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

} // namespace zelmora::web
