#pragma once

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
    QString report; ///< a report kind's name: daily, shift, monthly-f, …, hourly, compare
    QDate date;     ///< daily and shift
    QString shift;  ///< shift
    QDate from, to; ///< the ranged reports
    QString format; ///< csv, json, pdf, txt, or svg for the chart alone
};

struct ReportResult
{
    enum class Status { Written, NoData, Refused, Failed };
    Status status = Status::Failed;
    QByteArray bytes;
    /// Why, for NoData and Refused: the batch program's own line, which names
    /// no secret (a date the Calendar setting cannot show, a day without checks).
    QString reason;
};

/// Builds reports. Each call has a database connection and report context of
/// its own, so calls on several threads do not wait for each other.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual ReportResult build(const ReportRequest &request) = 0;
};

/// Runs zelmora-report for each report, so that a download is byte for byte
/// what the batch program writes and every report runs in a process of its own.
class BatchProgramReports : public ReportSource
{
public:
    /// program: the zelmora-report to run; dbAndIni: the --db and --ini it is given.
    BatchProgramReports(QString program, QStringList dbAndIni, int timeoutSeconds = 300);
    ReportResult build(const ReportRequest &request) override;

    /// The arguments after the program name for a request (the output to "-"
    /// or, for PDF, to pdfPath).
    QStringList arguments(const ReportRequest &request, const QString &pdfPath) const;

private:
    QString m_program;
    QStringList m_dbAndIni;
    int m_timeoutSeconds;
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
