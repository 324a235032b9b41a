#pragma once

namespace zelmora::startup {

/// Reads the report settings into app().report: the view rate from
/// "StoreViewRate", one-decimal mode from amountFormat and "ShiftReportByPOSID".
/// Throws on a database failure; the caller logs it under its own name.
void loadReportSettings();

} // namespace zelmora::startup
