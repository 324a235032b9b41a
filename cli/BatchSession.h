#pragma once

#include "BatchArgs.h"

#include "chain/CentralSchema.h"
#include "reports/ReportContext.h"
#include "startup/ReadOnlySession.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {
struct ReportOutcome;
}

namespace zelmora::cli {

/// What zelmora-report does before a command that reads the database: the
/// read-only start-up, each failure said in one line on standard error; the
/// detail goes to the error log.
class BatchSession
{
public:
    /// Runs the start-up steps for --ini and --db. Returns 0 when a report can
    /// be built, or 1 after a one-line error on standard error. A stored
    /// business date that is no date is today for this run, said on standard error.
    /// With --store on a central database: kExitNoData, after a line naming
    /// the store and its last day, when it has not synced the dates asked for.
    int start(const BatchArgs &args);

    /// The suite's current business date as the session found it.
    QDate businessDate() const { return reportContext().businessDate; }

    /// Everything the steps asked of the user interface.
    RecordingUi &recorder() { return m_session.recorder(); }

    /// The report context of the start-up, with the synced settings of the
    /// store that --store named on a central database.
    const reports::ReportContext &reportContext() const
    {
        return m_storeContext ? *m_storeContext : m_session.reportContext();
    }
    const startup::Installation &installation() const { return m_session.installation(); }
    /// A date argument read in the dates of the report context (dateFromArg).
    std::optional<QDate> dateArg(const QString &argument, const QString &option) const;
    /// --store named several stores: the session opened the central database
    /// only; the chain's report reads every store's settings itself.
    bool isChain() const { return m_chain; }

private:
    /// Points the central database at the store and takes its synced
    /// settings and parameters; empty, or why it cannot.
    QString selectCentralStore(const QString &storeId);

    startup::ReadOnlySession m_session;
    std::optional<chain::StoreRecord> m_store;
    std::optional<reports::ReportContext> m_storeContext;
    bool m_chain = false;
};

using startup::chooseLogFolder;

/// Writes the report to every output the arguments name (--csv, --pdf,
/// --text, each --print), or its receipt text to standard output when none is
/// named. A folder gets the file name the preview proposes, which begins with
/// programName for a report without a title. Returns 0, 1 after a one-line
/// error on standard error, or 2 when two outputs end in one file.
int writeOutputs(output::ReportTarget &target, const BatchArgs &args, const QString &programName);

/// A date argument (YYYY/MM/DD or YYYY-MM-DD) as a date. Empty after a
/// one-line error on standard error when it is no date, or a date the
/// Calendar setting cannot show as itself (under YY/MM/DD 1999/12/31 shows as
/// "99/12/31", which reads as 2099); the command then exits with 2.
std::optional<QDate> dateFromArg(const QString &argument, const QString &option, const db::DateStyle &dates);

/// What a report run's outcome leaves the command to do, once its failures
/// are in the error log: nothing (the report is to be written) or exit with
/// the status returned, after one line on standard error. Refused and failed
/// runs exit 1, as does a run any part of which failed (the line names the
/// parts and the error log); a run without data exits kExitNoData with the
/// noData line. A refusal for the printer the report checked says why that
/// printer is not there; a failure names the error log.
std::optional<int> exitBeforeWriting(const reports::ReportOutcome &outcome, const QString &command,
                                     const QString &noData, const QString &printer, const QString &errorLog);

} // namespace zelmora::cli
