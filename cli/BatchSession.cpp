/*
 * Carries zelmora-report's read-only start-up for a command, plus the helpers its commands share
 * once a report has been run. start opens the database through the read-only session; with --store
 * on a central database, it also selects that store's row and synced settings, which reportContext
 * then returns in place of the session's. dateArg and dateFromArg read date options in that
 * context's date style. After a run, exitBeforeWriting turns the outcome into an exit status, or
 * into nothing when the report is to be written, and writeOutputs then plans every named output
 * and writes them in one pass. Each failure becomes one line on standard error.
 */
#include "BatchSession.h"

#include "Commands.h"
#include "OutputTargets.h"

#include "chain/StoreContext.h"
#include "chain/StoreIds.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Dates.h"
#include "output/Devices.h"
#include "output/OutputFile.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "output/ReportFormats.h"
#include "reports/ReportRun.h"
#include "startup/ConnectionSetup.h"
#include "startup/ReportContextSetup.h"
#include "startup/ReportOutcomes.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

int BatchSession::start(const BatchArgs &args)
{
    // Lines the start-up has to tell; they are printed before any problem, so standard error
    // follows the order of the steps.
    QStringList notices;
    std::function<QString(bool *)> onConnected;
    // Set only when --store comes without --central, that is, when --db is read as a central
    // database.
    std::optional<chain::StoreChoice> choice;
    // chain-sync's --store names the store it reads, not one of a central database.
    if (!args.store.isEmpty() && args.central.isEmpty()) {
        // The value is dereferenced without a check, so it must already have passed the option's
        // own check during parsing.
        choice = *chain::readStoreChoice(args.store, nullptr);
        // A list or "all" makes this a chain session: no store is selected below, and
        // reportContext stays the central database's.
        m_chain = !choice->single();
        // The central database's own parameters are no store's: a store's come with its row.
        onConnected = [](bool *readStore) {
            *readStore = false;
            return QString();
        };
    }
    // Empty on success, otherwise the one line that says why the start-up stopped.
    QString problem = m_session.start(args.db, args.ini, &notices, onConnected);
    for (const QString &notice : std::as_const(notices))
        printError(notice);
    // A single store is selected only after a clean start, and a failure to select it takes the
    // same one-line, exit-1 path.
    if (problem.isEmpty() && choice && choice->single())
        problem = selectCentralStore(choice->ids.first());
    if (!problem.isEmpty()) {
        printError(problem);
        return 1;
    }
    // With a plain database or a chain there is no selected store, so there is no synced range to
    // check.
    if (!m_store)
        return 0;
    // Read before the check only for the message: a valid day shows as "資料至 yyyy/MM/dd", otherwise
    // "no day synced".
    const QDate synced = m_store->syncedThrough;
    // The day checked is the last one asked for: --to when it is given, else --date.
    if (m_store->isBehind(db::readDate(args.to.isEmpty() ? args.date : args.to))) {
        printError(u"store %1: %2: nothing written"_s.arg(
            m_store->id, synced.isValid() ? u"資料至 "_s + synced.toString(u"yyyy/MM/dd"_s) : u"no day synced"_s));
        return kExitNoData;
    }
    return 0;
}

// Any exception from reading the store or from building its context is reported as "no chain's
// central database", with the current error text folded onto one line. A missing row gets a
// message of its own. m_store is set only when both steps succeed.
QString BatchSession::selectCentralStore(const QString &storeId)
{
    std::optional<chain::StoreRecord> store;
    try {
        store = chain::readStore(m_session.reportContext().db(), storeId);
        if (store)
            m_storeContext = chain::storeContext(m_session.reportContext(), *store);
    } catch (...) {
        return u"--store %1: the database is no chain's central database (%2)"_s.arg(
            storeId, currentErrorInfo().text.simplified());
    }
    if (!store)
        return u"--store %1: no such store in the central database"_s.arg(storeId);
    m_store = store;
    return {};
}

// Under --store on a central database, dates are checked against the store's synced Calendar
// rather than the central database's.
std::optional<QDate> BatchSession::dateArg(const QString &argument, const QString &option) const
{
    return dateFromArg(argument, option, reportContext().dates);
}

// Each named option becomes one PlannedOutput, holding the option, the resolved file, the name
// shown, the failure line and a writer. writePlannedOutputs runs them all and yields the status.
// The writers capture target by reference, so target must outlive this call.
int writeOutputs(output::ReportTarget &target, const BatchArgs &args, const QString &programName)
{
    using output::ReportFormat;
    // The name that outputFile gives a path that is a folder.
    const QString proposed = target.defaultCsvName(programName);
    QList<PlannedOutput> outputs;
    // A path given as "-" for --chart is shown as "standard output"; every other output is shown
    // by its resolved file.
    const auto addFile = [&](const QString &option, const QString &path, ReportFormat format, const QString &file) {
        if (path.isEmpty())
            return;
        outputs.append({option, file, path == u"-"_s && option == u"--chart"_s ? u"standard output"_s : file,
                        u"cannot write "_s + file, [&target, format, file](QString *error) {
                            const std::optional<QByteArray> bytes = output::reportBytes(target, format, error);
                            return bytes && output::writeOutputFile(file, *bytes, error);
                        }});
    };
    addFile(u"--csv"_s, args.csv, ReportFormat::Csv, outputFile(args.csv, proposed, u".csv"_s));
    addFile(u"--json"_s, args.json, ReportFormat::Json, outputFile(args.json, proposed, u".json"_s));
    addFile(u"--pdf"_s, args.pdf, ReportFormat::Pdf, outputFile(args.pdf, proposed, u".pdf"_s));
    addFile(u"--text"_s, args.text, ReportFormat::Text, outputFile(args.text, proposed, u".txt"_s));
    // The option's check allows only .svg, .png and - (SVG).
    addFile(u"--chart"_s, args.chart,
            args.chart.endsWith(u".png"_s, Qt::CaseInsensitive) ? ReportFormat::ChartPng : ReportFormat::ChartSvg,
            args.chart);
    // One entry per --print value, in the order given, each shown by its printer name. When
    // printDocument reports that it wrote a file, the path is told on standard error.
    for (const QString &printer : args.print)
        outputs.append({u"--print"_s, QString(), printer, u"cannot print on "_s + printer, [&target, printer](QString *error) {
                            QString file;
                            if (!output::printDocument(target.page, printer, 0, 0, error, &file))
                                return false;
                            if (!file.isEmpty())
                                printError(u"%1: written to %2"_s.arg(printer, file));
                            return true;
                        }});
    // The receipt text goes to standard output only when no output option was given at all.
    if (outputs.isEmpty())
        outputs.append({QString(), u"-"_s, u"standard output"_s, u"cannot write to standard output"_s, [&target](QString *error) {
                            const std::optional<QByteArray> text = output::reportBytes(target, ReportFormat::Text, error);
                            return text && output::writeStandardOutput(*text, error);
                        }});
    return writePlannedOutputs(outputs);
}

// Two checks, each ending in one line and nullopt. First, the text must read as a date. Second,
// its display form must read back as the same day. For example, under YY/MM/DD, 1999/12/31 shows
// as "99/12/31", which reads back as 2099/12/31, so the line names both dates.
std::optional<QDate> dateFromArg(const QString &argument, const QString &option, const db::DateStyle &dates)
{
    const QDate date = db::readDate(argument, dates);
    if (!date.isValid()) {
        printError(u"--%1: %2 is not a date (write YYYY/MM/DD or YYYY-MM-DD)"_s.arg(option, argument));
        return std::nullopt;
    }
    // A report shows its date in the display form, which must name that day.
    if (const db::ShownDate shown = db::showDate(date, dates); !shown.faithful(date)) {
        printError(u"--%1: %2 cannot be shown under Calendar=%3: it shows as \"%4\", which %5"_s.arg(
            option, date.toString(u"yyyy/MM/dd"_s), dates.calendar, shown.shown,
            shown.readBack.isValid() ? u"reads as "_s + shown.readBack.toString(u"yyyy/MM/dd"_s)
                                     : u"is no date"_s));
        return std::nullopt;
    }
    return date;
}

// The checks run in a fixed order: refusal, then failed parts, then no data. A run with failed
// steps and no data therefore reports the failure. tellOutcome runs first, so the outcome is told
// before any exit.
std::optional<int> exitBeforeWriting(const reports::ReportOutcome &outcome, const QString &command,
                                     const QString &noData, const QString &printer, const QString &errorLog)
{
    using Status = reports::ReportOutcome::Status;
    startup::tellOutcome(outcome);
    if (outcome.status == Status::Refused) {
        // A receipt printer's refusal gives the system's reason already; a system printer's says what is there.
        const QString reason = output::missingPrinterReason(printer);
        printError(reason.isEmpty() ? outcome.message : outcome.message + u" ("_s + reason + u")"_s);
        return 1;
    }
    QStringList failedParts;
    // Each failed step is named by describe(), in first-seen order, with repeats dropped, so two
    // failures of one kind are named once.
    for (FailedStep step : outcome.failedSteps()) {
        if (!failedParts.contains(describe(step)))
            failedParts.append(describe(step));
    }
    const QString failed = failedParts.join(u", "_s);
    // Any failed step exits 1 even when the status is not Failed. A Failed status with no listed
    // steps gets the generic text.
    if (outcome.status == Status::Failed || !failed.isEmpty()) {
        const QString what = failed.isEmpty() ? u"the report could not be built"_s
                                              : u"the report is incomplete: %1 failed"_s.arg(failed);
        printError(u"%1: %2 (see the error log %3)"_s.arg(command, what, QDir::toNativeSeparators(errorLog)));
        return 1;
    }
    if (outcome.status == Status::NoData) {
        printError(noData);
        return kExitNoData;
    }
    return std::nullopt;
}

} // namespace zelmora::cli
