#pragma once

#include "BatchArgs.h"

#include "reports/ReportDates.h"
#include "reports/ReportRun.h"

#include <optional>

namespace zelmora::reports {
struct ReportKind;
}

namespace zelmora::cli {

class BatchSession;

/// Each command returns the exit status: 0 done, 1 failed (a one-line error
/// on standard error), 2 usage error, 3 no data (nothing written); verify 4
/// when it found something.
int runSettings(const BatchArgs &args);
int runHandover(const BatchArgs &args);
int runDemoDb(const BatchArgs &args);
/// Any report of the registry: the command is its id.
int runReportCommand(const BatchArgs &args);
int runVerify(const BatchArgs &args);
int runWebUser(const BatchArgs &args);
int runShifts(const BatchArgs &args);
int runChainInit(const BatchArgs &args);
int runChainSync(const BatchArgs &args);
/// A report over several stores of a central database: the chain's report.
/// Exits kExitNoData after writing it when a store has not synced the range to
/// its end.
int runChainReportCommand(const reports::ReportKind &kind, const BatchArgs &args, BatchSession &session);

/// The dates the report's options name; empty after a one-line error.
std::optional<reports::DateRange> datesFromArgs(const reports::ReportKind &kind, const BatchArgs &args,
                                                const BatchSession &session);
/// The options of a report run: checked on the device the output goes to.
reports::ReportOptions optionsFor(const BatchArgs &args);

/// The exit status of a report whose date or range holds no checks; nothing is written.
constexpr int kExitNoData = 3;
/// The exit status of verify when it found something.
constexpr int kExitFound = 4;

/// Runs the parsed command line: help, version or the command. Returns the exit status.
int runCommandLine(const BatchArgs &args);
/// The commands runCommandLine runs, by name.
QStringList dispatchedCommands();

/// Writes one line to standard error.
void printError(const QString &message);

} // namespace zelmora::cli
