#include "ReportWorkers.h"

#include "Pages.h"

#include "base/Error.h"
#include "chain/ChainReport.h"
#include "chain/StoreContext.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/Devices.h"
#include "output/ReportFormats.h"
#include "output/ReportTarget.h"
#include "reports/ReportRegistry.h"
#include "startup/ConnectionSetup.h"
#include "startup/Logs.h"
#include "startup/ReadOnlySession.h"

#include <future>

using namespace Qt::StringLiterals;

namespace zelmora::web {

namespace {

// A date the context's calendar cannot show as itself would name another day.
QString unshowableDate(const reports::ReportContext &context, const QDate &date)
{
    if (!date.isValid() || db::showDate(date, context.dates).faithful(date))
        return {};
    return u"%1 無法以目前的日期格式 %2 顯示"_s.arg(date.toString(u"yyyy/MM/dd"_s), context.dates.calendar);
}

// The printer check runs on the built-in PDF device, which is always there,
// as for a batch report that is only saved.
const reports::ReportOptions kSavedOnly{output::kPdfDevice, {}};

reports::ReportRequest reportRequest(const ReportRequest &request)
{
    const reports::ReportKind *kind = reports::findReportKind(request.report);
    const bool ranged = kind && kind->ranged();
    return {request.report, {ranged ? request.from : request.date, ranged ? request.to : request.date},
            request.shift, std::nullopt, {}};
}

std::optional<QByteArray> render(const output::ReportTarget &target, const QString &format)
{
    if (format == u"html"_s)
        return reportAsHtml(target).toUtf8();
    const std::optional<output::ReportFormat> known = output::reportFormatNamed(format);
    if (!known)
        return std::nullopt;
    return output::reportBytes(target, *known);
}

// What a front makes of a report's outcome: the bytes in the request's format,
// or why there are none. Failures go to the error log.
ReportResult resultOf(const reports::ReportOutcome &outcome, const output::ReportTarget &target, const QString &format)
{
    using Status = ReportResult::Status;
    // The page says only that the report failed; the error log keeps what failed, without a box.
    for (Failure failure : outcome.failures) {
        failure.quiet = true;
        startup::logError(failure);
    }
    switch (outcome.status) {
    case reports::ReportOutcome::Status::Refused:
        return {Status::Refused, {}, outcome.message, {}};
    case reports::ReportOutcome::Status::NoData:
        return {Status::NoData, {}, outcome.message, {}};
    case reports::ReportOutcome::Status::Failed:
        return {};
    case reports::ReportOutcome::Status::Done:
        break;
    }
    // A report with a failed section is not served as if it were whole.
    if (!outcome.failures.isEmpty())
        return {};
    std::optional<QByteArray> bytes = render(target, format);
    if (!bytes)
        return {};
    return {Status::Written, std::move(*bytes), {}, {}};
}

// A failure the report could not catch itself (the table of stores, a store's
// parameters): logged without a box, the page says only that it failed.
ReportResult failed(FailedStep step)
{
    Failure failure{step, currentErrorInfo(), true};
    startup::logError(failure);
    return {};
}

ReportResult buildStoreReport(const reports::ReportContext &central, const ReportRequest &request)
{
    using Status = ReportResult::Status;
    const QString &id = request.stores.ids.first();
    std::optional<reports::ReportContext> context;
    try {
        const std::optional<chain::StoreRecord> store = chain::readStore(central.db(), id);
        if (!store)
            return {Status::Refused, {}, u"總部資料庫沒有門市 %1 的資料"_s.arg(id), {}};
        // As the batch program: a day past the last one synced is not shown as if it had no sales.
        if (store->isBehind(request.to.isValid() ? request.to : request.date))
            return {Status::Refused, {},
                    store->syncedThrough.isValid()
                        ? u"門市 %1 資料至 %2"_s.arg(id, store->syncedThrough.toString(u"yyyy/MM/dd"_s))
                        : u"門市 %1 尚未同步任何營業日"_s.arg(id),
                    {}};
        context = chain::storeContext(central, *store);
    } catch (...) {
        return failed(FailedStep::StoreSettings);
    }
    return buildReport(*context, {request.report, request.date, request.shift, request.from, request.to,
                                  request.format, {}});
}

ReportResult buildChainReport(const reports::ReportContext &central, const ReportRequest &request)
{
    using Status = ReportResult::Status;
    const reports::ReportKind *kind = reports::findReportKind(request.report);
    if (!kind || !kind->chain)
        return {Status::Refused, {}, u"此報表一次只能查看一家門市"_s, {}};
    const reports::DateRange range = reportRequest(request).dates;
    // A store the central database does not know is named, not left out of the total.
    if (!request.stores.all) {
        try {
            QStringList known;
            for (const chain::StoreRecord &store : chain::readStores(central.db()))
                known.append(store.id);
            for (const QString &id : request.stores.ids) {
                if (!known.contains(id))
                    return {Status::Refused, {}, u"總部資料庫沒有門市 %1 的資料"_s.arg(id), {}};
            }
        } catch (...) {
            return failed(FailedStep::ChainStores);
        }
    }
    output::ReportTarget target;
    chain::ChainFigures figures;
    const reports::ReportOutcome outcome = chain::runChainReport(
        central, *kind->chain, request.stores, range, target, kSavedOnly, &figures);
    ReportResult result = resultOf(outcome, target, request.format);
    if (result.status == Status::Written) {
        for (const chain::StoreFigures &store : figures.behind())
            result.behind.append(chain::behindLine(store));
    }
    return result;
}

} // namespace

QString startReportSession(startup::ReadOnlySession &session, const QString &db, const QString &ini,
                           QStringList *notices, bool *central)
{
    *central = false;
    return session.start(db, ini, notices, [central](bool *readStore) {
        try {
            *central = chain::isCentralDatabase(startup::sharedConnection());
        } catch (...) {
            return u"cannot tell whether the database is a chain's central one: "_s + currentErrorInfo().text.simplified();
        }
        *readStore = !*central;
        return QString();
    });
}

ReportResult buildReport(const reports::ReportContext &context, const ReportRequest &request)
{
    using Status = ReportResult::Status;
    for (const QDate &date : {request.date, request.from, request.to}) {
        if (const QString problem = unshowableDate(context, date); !problem.isEmpty())
            return {Status::Refused, {}, problem, {}};
    }
    if (request.stores.single())
        return buildStoreReport(context, request);
    if (request.stores.all || !request.stores.ids.isEmpty())
        return buildChainReport(context, request);
    output::ReportTarget target;
    const reports::ReportOutcome outcome = reports::runReport(context, reportRequest(request), target, kSavedOnly);
    return resultOf(outcome, target, request.format);
}

struct ReportWorkers::Job
{
    std::function<bool(const reports::ReportContext &)> task;
    std::promise<bool> done;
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
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

bool ReportWorkers::run(std::function<bool(const reports::ReportContext &)> task)
{
    Job job{std::move(task), {}};
    std::future<bool> done = job.done.get_future();
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_queue.push_back(&job);
    }
    m_wake.notify_one();
    return done.get();
}

ReportResult ReportWorkers::build(const ReportRequest &request)
{
    ReportResult result;
    run([&](const reports::ReportContext &context) {
        result = buildReport(context, request);
        return result.status != ReportResult::Status::Failed;
    });
    return result;
}

std::optional<QStringList> ReportWorkers::storeIds()
{
    std::optional<QStringList> ids;
    run([&](const reports::ReportContext &context) {
        try {
            ids.emplace();
            for (const chain::StoreRecord &store : chain::readStores(context.db()))
                ids->append(store.id);
            return true;
        } catch (...) {
            ids.reset();
            failed(FailedStep::ChainStores);
            return false;
        }
    });
    return ids;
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
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                break;
            job = m_queue.front();
            m_queue.pop_front();
        }
        bool whole = false;
        try {
            if (!connection)
                connection = m_open();
            context.connection = connection.get();
            whole = job->task(context);
        } catch (...) {
            // The tasks catch their own failures: this is the connection, its text masked.
            startup::logError(Failure{FailedStep::Connection, currentErrorInfo(), true});
        }
        // A failure may be a connection that broke: the next task opens a new one.
        if (!whole) {
            context.connection = nullptr;
            connection.reset();
        }
        job->done.set_value(whole);
    }
    // Closed on the thread that opened it, as Qt's database connections must be.
    context.connection = nullptr;
    connection.reset();
}

} // namespace zelmora::web
