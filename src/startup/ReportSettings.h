#pragma once

#include <QString>

#include <optional>

namespace zelmora::startup {

/// Reads the report settings into app().report: the view rate from
/// "StoreViewRate", one-decimal mode from amountFormat and "ShiftReportByPOSID".
/// Throws on a database failure; the caller logs it under its own name.
void loadReportSettings();

/// The view rate as a whole percentage from the parameter StoreViewRate, as
/// stored (none: 100): at most 100, rounded half up.
int viewRatePercent(const std::optional<QString> &storeViewRate);

} // namespace zelmora::startup
