#pragma once

#include "base/UiServices.h"

#include <QString>

namespace zelmora::output {

/// Writes text on the progress line, flashes its flood bar and beeps: caption,
/// bar full, pending events run, the beeps, a 200 ms pause, bar empty. The
/// caption stays until the next call. A failing panel's error is thrown to
/// the caller, with the bar left as it was.
void showProgressMessage(UiServices &services, ProgressLine &panel, const QString &text, int beeps = 2);

} // namespace zelmora::output
