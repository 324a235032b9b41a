#pragma once

#include "db/Lookups.h"

#include <QString>

namespace zelmora::startup {

/// The lookups of db/Lookups.h on the program's shared connection, for the
/// start-up steps and the fronts. A database failure is written to the error
/// log under the lookup's procedure name (with a box, except for
/// getParamValue) and read as "not found".
bool getParamValue(const QString &paramID, QString &value);
bool setParamValue(const QString &paramID, const QString &value);
bool getShiftName(const QString &shiftID, QString &shiftName);
/// Fills the grid with the rows of the statement; true when at least one row was loaded.
bool loadGrid(db::GridSink &grid, const QString &sql);

} // namespace zelmora::startup
