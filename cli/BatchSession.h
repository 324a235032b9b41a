#pragma once

#include "BatchArgs.h"

#include "base/UiServices.h"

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

/// What zelmora-report does before a report command, as the window program
/// does at start-up: settings file, message catalogue, shared connection,
/// suite parameters and report settings. Messages the window program would
/// show in a box go to standard error while the session lives.
class BatchSession
{
public:
    BatchSession();
    /// Closes the shared connection and the message catalogue.
    ~BatchSession();
    BatchSession(const BatchSession &) = delete;
    BatchSession &operator=(const BatchSession &) = delete;

    /// How the session uses the database.
    enum class Access {
        /// As the window program: start-up may repair the business date and
        /// store this workstation's POS id.
        Reports,
        /// Reads only: the connection refuses every write and the suite
        /// parameters are read without repair; businessDate() is then the
        /// stored "OPDATE" (invalid when it is no date).
        ReadOnly,
    };

    /// Runs the start-up steps for --ini and --db. Returns 0 when a report can
    /// be built, or 1 after a one-line error on standard error.
    int start(const BatchArgs &args, Access access = Access::Reports);

    /// The suite's current business date as the session found it.
    QDate businessDate() const;

    /// Everything the steps asked of the user interface.
    RecordingUi &recorder() { return m_ui; }

private:
    RecordingUi m_ui;
};

/// Marks where a report run starts in the failures the error log recorded;
/// incomplete() then says, on standard error, whether any part of the run
/// failed (a section, a lookup, a query), naming them and the error log.
class FailureWatch
{
public:
    explicit FailureWatch(QString command);
    /// True after a one-line error when a failure was recorded since the mark.
    bool incomplete() const;
    /// True when a failure was recorded since the mark; nothing is written.
    bool logged() const;

private:
    QString m_command;
    qsizetype m_mark;
};

/// Writes the report to every output the arguments name (--csv, --pdf,
/// --text, each --print), or its receipt text to standard output when none is
/// named. Returns 0, or 1 after a one-line error on standard error.
int writeOutputs(output::ReportTarget &target, const BatchArgs &args);

/// Writes text as UTF-8 whole or not at all; false with the reason in error.
bool writeTextFile(const QString &path, const QString &text, QString *error);

/// A date argument (YYYY/MM/DD or YYYY-MM-DD) as a date. Empty after a
/// one-line error on standard error when it is no date, or a date the
/// Calendar setting cannot show as itself (under YY/MM/DD 1999/12/31 shows as
/// "99/12/31", which reads as 2099); the command then exits with 2.
std::optional<QDate> dateFromArg(const QString &argument, const QString &option);

/// What a report run's outcome leaves the command to do: nothing (the report
/// is to be written) or exit with the status returned, after a one-line error
/// on standard error. Refused and failed runs exit 1, as does a run any part
/// of which failed (failures names the error log); a run without data exits
/// kExitNoData with the noData line.
std::optional<int> exitBeforeWriting(const reports::ReportOutcome &outcome, const FailureWatch &failures,
                                     const QString &command, const QString &noData);

} // namespace zelmora::cli
