#pragma once

#include "BatchArgs.h"

namespace zelmora::cli {

class BatchSession;

/// Each command returns the exit status: 0 done, 1 failed (a one-line error
/// on standard error), 2 usage error, 3 no data (nothing written); verify 4
/// when it found something.
int runSettings(const BatchArgs &args);
int runHandover(const BatchArgs &args);
int runDemoDb(const BatchArgs &args);
int runDaily(const BatchArgs &args);
int runShift(const BatchArgs &args);
int runMonthly(const BatchArgs &args);
int runHourly(const BatchArgs &args);
int runCompare(const BatchArgs &args);
int runVerify(const BatchArgs &args);
int runWebUser(const BatchArgs &args);
int runShifts(const BatchArgs &args);
int runChainInit(const BatchArgs &args);
int runChainSync(const BatchArgs &args);
/// daily, monthly-f, monthly-h or monthly-p for several stores of a central
/// database: the chain's report. Exits kExitNoData after writing it when a
/// store has not synced the range to its end.
int runChainReportCommand(const BatchArgs &args, BatchSession &session);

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
