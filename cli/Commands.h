#pragma once

#include "BatchArgs.h"

namespace zelmora::cli {

/// Each command returns the exit status: 0 done, 1 failed (a one-line error
/// on standard error), 2 usage error.
int runSettings(const BatchArgs &args);
int runHandover(const BatchArgs &args);
int runDemoDb(const BatchArgs &args);
int runDaily(const BatchArgs &args);
int runShift(const BatchArgs &args);
int runMonthly(const BatchArgs &args);

/// Writes one line to standard error.
void printError(const QString &message);

} // namespace zelmora::cli
