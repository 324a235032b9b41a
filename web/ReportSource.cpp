#include "ReportSource.h"

#include "Pages.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace zelmora::web {

namespace {

QString dateArg(const QDate &date)
{
    return date.toString(u"yyyy/MM/dd"_s);
}

// The batch program's exit statuses.
constexpr int kUsage = 2;
constexpr int kNoData = 3;

} // namespace

BatchProgramReports::BatchProgramReports(QString program, QStringList dbAndIni, int timeoutSeconds)
    : m_program(std::move(program)), m_dbAndIni(std::move(dbAndIni)), m_timeoutSeconds(timeoutSeconds)
{
}

QStringList BatchProgramReports::arguments(const ReportRequest &request, const QString &pdfPath) const
{
    QStringList args = m_dbAndIni;
    args.append(request.report);
    if (request.report == u"daily"_s || request.report == u"shift"_s)
        args << u"--date"_s << dateArg(request.date);
    if (request.report == u"shift"_s)
        args << u"--shift"_s << request.shift;
    if (const ReportKind *kind = findReportKind(request.report); kind && kind->ranged)
        args << u"--from"_s << dateArg(request.from) << u"--to"_s << dateArg(request.to);
    if (request.format == u"pdf"_s)
        args << u"--pdf"_s << pdfPath;
    else if (request.format == u"txt"_s)
        args << u"--text"_s << u"-"_s;
    else if (request.format == u"svg"_s)
        args << u"--chart"_s << u"-"_s;
    else
        args << u"--"_s + request.format << u"-"_s;
    return args;
}

ReportResult BatchProgramReports::build(const ReportRequest &request)
{
    ReportResult result;
    QTemporaryDir dir;
    if (!dir.isValid())
        return result;
    const QString pdfPath = dir.filePath(u"report.pdf"_s);

    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments(request, pdfPath));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(m_timeoutSeconds * 1000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return result;
    const QString firstLine = QString::fromUtf8(process.readAllStandardError()).section(u'\n', 0, 0).trimmed();
    switch (process.exitCode()) {
    case 0:
        break;
    case kNoData:
        result.status = ReportResult::Status::NoData;
        result.reason = firstLine;
        return result;
    case kUsage:
        result.status = ReportResult::Status::Refused;
        result.reason = firstLine;
        return result;
    default:
        return result;
    }
    if (request.format == u"pdf"_s) {
        QFile pdf(pdfPath);
        if (!pdf.open(QIODevice::ReadOnly))
            return result;
        result.bytes = pdf.readAll();
    } else {
        result.bytes = process.readAllStandardOutput();
    }
    result.status = ReportResult::Status::Written;
    return result;
}

} // namespace zelmora::web

namespace zelmora::web {

SharedReports::SharedReports(ReportSource &source, std::chrono::seconds keepFor, qsizetype capacity)
    : m_source(source), m_keepFor(keepFor), m_capacity(capacity)
{
}

ReportResult SharedReports::build(const ReportRequest &request)
{
    const QString key = QStringList{request.report, request.date.toString(Qt::ISODate), request.shift,
                                    request.from.toString(Qt::ISODate), request.to.toString(Qt::ISODate),
                                    request.format}
                            .join(u'|');
    const auto now = Clock::now();
    QMutexLocker lock(&m_mutex);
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
    Entry &entry = m_entries[key];
    const auto age = now - entry.builtAt;
    if (entry.kept && age < m_keepFor)
        return *entry.kept;
    if (entry.building.valid()) {
        if (entry.kept && age < 2 * m_keepFor)
            return *entry.kept;
        const std::shared_future<ReportResult> building = entry.building;
        lock.unlock();
        return building.get();
    }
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
        result = {};
    }
    {
        const QMutexLocker lock(&m_mutex);
        // A failure is not kept: the next request tries again.
        if (result.status == ReportResult::Status::Failed) {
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
