#pragma once

#include "base/Error.h"
#include "base/UiServices.h"

#include <QString>

namespace zelmora::startup {

/// Error-log writers. Each takes the number and text of the exception being
/// handled (call them inside a catch block) and appends a six-line record to
/// the error log in the code page with CR LF. None of them ever throws.
void writeErrorLog(const QString &name);
/// Beeps, records, shows the record in a warning box, restores the pointer.
void logError(const QString &name);
/// As logError, for a failure caught earlier (a quiet one is only recorded),
/// recorded under the procedure name of what failed.
void logError(const Failure &failure);
/// As logError; returns the button chosen (always OK).
MsgResult logErrorAndAsk(const QString &name);

/// Appends "YYYY-MM-DD HH:MM:SS => text" to the activity log (or to file).
void writeLog(const QString &text, const QString &file = {});

/// The caption of the program's boxes: its base name.
QString programTitle();

/// The record's lines 2 to 6 for a procedure name and an error (for tests and the writers).
QString errorMessageText(const QString &name, int number, const QString &text);

} // namespace zelmora::startup
