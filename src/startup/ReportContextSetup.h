#pragma once

#include "reports/ReportContext.h"

namespace zelmora::startup {

/// How the program shows and reads dates: the settings file's calendar and
/// separator (their defaults when unset) and the shared connection's date quote.
db::DateStyle dateStyle();

/// The receipt page of the settings store ("Zelmora", "Page", "WidthTwips"
/// and "LengthTwips").
output::PageSize pageSizeSetting();

/// The report context of a program that has run the start-up: its shared
/// connection and dialect, the calendar and amount format of its settings
/// file, the report settings and suite parameters read since, the clock, and
/// the user interface's progress line.
reports::ReportContext reportContext();

} // namespace zelmora::startup
