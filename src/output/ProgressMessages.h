#pragma once

#include "base/UiServices.h"

#include <QString>

namespace zelmora::output {

/// Writes text on the progress line, flashes its flood bar and beeps: caption,
/// bar full, pending events run, the beeps, a 200 ms pause, bar empty. The
/// caption stays until the next call. Report code calls it as
/// showProgressMessage(ui().progressLine(), text).
void showProgressMessage(ProgressLine &panel, const QString &text, int beeps = 2);

/// Blocks the user-interface thread for the whole milliseconds of seconds.
void pause(double seconds);

} // namespace zelmora::output
