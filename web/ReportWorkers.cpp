#include "ReportWorkers.h"

#include "Pages.h"

#include "base/Error.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/Devices.h"
#include "output/Renderers.h"
#include "output/ReportExport.h"
#include "output/ReportTarget.h"
#include "reports/DailyReport.h"
#include "reports/HourlyReport.h"
#include "reports/MonthlyReport.h"
#include "reports/PeriodComparison.h"
#include "reports/ShiftReport.h"
#include "startup/Logs.h"

#include <future>

using namespace Qt::StringLiterals;

namespace zelmora::web {

namespace {

// Under a two-digit-year calendar 1999/12/31 shows as "99/12/31", which reads
// back as 2099: a report would name a day it is not about.
QString unshowableDate(const reports::ReportContext &context, const QDate &date)
{
    if (!date.isValid())
        return {};
    const QString shown = context.displayDate(date);
    if (db::readDisplayDate(shown, context.dates) == date)
        return {};
    return u"%1 無法以目前的日期格式 %2 顯示"_s.arg(date.toString(u"yyyy/MM/dd"_s), context.dates.calendar);
}

reports::ReportOutcome runNamed(const reports::ReportContext &context, const ReportRequest &request,
                                output::ReportTarget &target)
{
    // The printer check runs on the built-in PDF device, which is always there,
    // as for a batch report that is only saved.
    const reports::ReportOptions options{output::kPdfDevice, {}};
    const reports::DateRange range{request.from, request.to};
    const QString &name = request.report;
    if (name == u"daily"_s)
        return reports::runDailyReport(context, request.date, target, options);
    if (name == u"shift"_s) {
        reports::ShiftRequest shift;
        shift.businessDate = request.date;
        shift.shiftID = request.shift;
        // The name the main window's field would show; without one the report is the shift's own.
        try {
            db::getShiftName(context.db(), shift.shiftID, shift.shownShiftName);
        } catch (...) {
            shift.shownShiftName.clear();
        }
        return reports::runShiftReport(context, shift, target, options);
    }
    if (name == u"monthly-f"_s || name == u"monthly-h"_s || name == u"monthly-p"_s) {
        const reports::MonthlyKind kind = name == u"monthly-f"_s   ? reports::MonthlyKind::F
                                          : name == u"monthly-h"_s ? reports::MonthlyKind::H
                                                                   : reports::MonthlyKind::P;
        reports::WorkGrid workGrid;
        return reports::runMonthlyReport(context, kind, range, workGrid, target, options);
    }
    if (name == u"hourly"_s)
        return reports::runHourlyReport(context, range, target, options);
    if (name == u"compare"_s)
        return reports::runPeriodComparison(context, range, target, options);
    reports::ReportOutcome unknown;
    unknown.status = reports::ReportOutcome::Status::Refused;
    unknown.message = u"沒有這個報表"_s;
    return unknown;
}

std::optional<QByteArray> render(const output::ReportTarget &target, const QString &format)
{
    if (format == u"csv"_s)
        return target.mirror.toCsv();
    if (format == u"json"_s)
        return output::toJson(target.model);
    if (format == u"pdf"_s)
        return output::pdfDocument(target.page);
    if (format == u"txt"_s)
        return output::receiptText(target.page).toUtf8();
    if (format == u"html"_s)
        return reportAsHtml(target).toUtf8();
    return std::nullopt;
}

} // namespace

ReportResult buildReport(const reports::ReportContext &context, const ReportRequest &request)
{
    using Status = ReportResult::Status;
    for (const QDate &date : {request.date, request.from, request.to}) {
        if (const QString problem = unshowableDate(context, date); !problem.isEmpty())
            return {Status::Refused, {}, problem};
    }
    output::ReportTarget target;
    const reports::ReportOutcome outcome = runNamed(context, request, target);
    // The page says only that the report failed; the error log keeps what failed, without a box.
    for (Failure failure : outcome.failures) {
        failure.quiet = true;
        startup::logError(failure);
    }
    switch (outcome.status) {
    case reports::ReportOutcome::Status::Refused:
        return {Status::Refused, {}, outcome.message};
    case reports::ReportOutcome::Status::NoData:
        return {Status::NoData, {}, outcome.message};
    case reports::ReportOutcome::Status::Failed:
        return {};
    case reports::ReportOutcome::Status::Done:
        break;
    }
    // A report with a failed section is not served as if it were whole.
    if (!outcome.failures.isEmpty())
        return {};
    std::optional<QByteArray> bytes = render(target, request.format);
    if (!bytes)
        return {};
    return {Status::Written, std::move(*bytes), {}};
}

struct ReportWorkers::Job
{
    ReportRequest request;
    std::promise<ReportResult> done;
};

ReportWorkers::ReportWorkers(reports::ReportContext context, ConnectionOpener open, int workers)
    : m_context(std::move(context)), m_open(std::move(open))
{
    for (int i = 0; i < std::max(1, workers); ++i)
        m_threads.emplace_back([this] { work(); });
}

ReportWorkers::~ReportWorkers()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_stopping = true;
    }
    m_wake.wakeAll();
    for (std::thread &thread : m_threads)
        thread.join();
}

ReportResult ReportWorkers::build(const ReportRequest &request)
{
    Job job{request, {}};
    std::future<ReportResult> result = job.done.get_future();
    {
        const QMutexLocker lock(&m_mutex);
        if (m_stopping)
            return {};
        m_queue.push_back(&job);
    }
    m_wake.wakeOne();
    return result.get();
}

void ReportWorkers::work()
{
    std::shared_ptr<db::Connection> connection;
    reports::ReportContext context = m_context;
    // The context's user interface belongs to the main thread.
    context.ui = nullptr;
    for (;;) {
        Job *job = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            while (m_queue.empty() && !m_stopping)
                m_wake.wait(&m_mutex);
            if (m_queue.empty())
                break;
            job = m_queue.front();
            m_queue.pop_front();
        }
        ReportResult result;
        try {
            if (!connection)
                connection = m_open();
            context.connection = connection.get();
            result = buildReport(context, job->request);
        } catch (...) {
            // The reports catch their own failures: this is the connection, its text masked.
            startup::writeErrorLog(u"ConnectADO"_s);
            result = {};
        }
        // A failure may be a connection that broke: the next report opens a new one.
        if (result.status == ReportResult::Status::Failed) {
            context.connection = nullptr;
            connection.reset();
        }
        job->done.set_value(std::move(result));
    }
    // Closed on the thread that opened it, as Qt's database connections must be.
    context.connection = nullptr;
    connection.reset();
}

} // namespace zelmora::web
