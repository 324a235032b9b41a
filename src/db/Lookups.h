#pragma once

#include <QString>
#include <QStringList>

namespace zelmora::db {

class Connection;

// The lookups throw on a database failure and leave the logging to the caller.

/// A parameter of xxPARAM: true when its row exists and its value is not empty.
bool getParamValue(Connection &connection, const QString &paramID, QString &value);
/// Updates the parameter, else inserts it; true when a row was written.
bool setParamValue(Connection &connection, const QString &paramID, const QString &value);
/// The description of a code of xxCODE.
bool codeDescription(Connection &connection, const QString &codeType, const QString &code, QString &dscp);
/// The name of a shift.
bool getShiftName(Connection &connection, const QString &shiftID, QString &shiftName);
/// The names of payment types 1 to 4 (empty when not configured).
bool mainPaymentTypeNames(Connection &connection, QString &name1, QString &name2, QString &name3,
                          QString *name4 = nullptr);

/// What loadGrid needs of a grid, so that it serves a visible table and a plain model alike.
class GridSink
{
public:
    virtual ~GridSink() = default;
    virtual void setRedraw(bool on) = 0;
    virtual int fixedRows() const = 0;
    virtual int rowCount() const = 0;
    virtual void setRowCount(int rows) = 0;
    virtual void setColumnCount(int columns) = 0;
    /// Adds a row from tab-separated text, one field per column.
    virtual void addRow(const QString &tabSeparated) = 0;
    virtual void setCurrentRow(int row) = 0;
};

/// Fills the grid with the rows of the statement; true when at least one row
/// was loaded. Throws on a database failure, after the grid is redrawn.
bool loadGrid(Connection &connection, GridSink &grid, const QString &sql);

} // namespace zelmora::db
