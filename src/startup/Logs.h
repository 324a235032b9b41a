#pragma once

#include "UiServices.h"

#include <QString>

namespace zelmora::startup {

/// Error-log writers. Each takes the number and text of the exception being
/// handled (call them inside a catch block) and appends a six-line record to
/// the error log in the code page with CR LF. None of them ever throws.
void WriteErrLog(const QString &name);
/// Beeps, records, shows the record in a warning box, restores the pointer.
void WriteErrMsg(const QString &name);
/// As WriteErrMsg; returns the button chosen (always OK).
MsgResult WriteErrAsk(const QString &name);

/// Appends "YYYY-MM-DD HH:MM:SS => text" to the activity log (or to file).
void WriteLog(const QString &text, const QString &file = {});

/// The record's lines 2 to 6 for a procedure name and an error (for tests and the writers).
QString errorMessageText(const QString &name, int number, const QString &text);

} // namespace zelmora::startup
