/*
 * Reads single values from the parameter, code and shift tables, writes parameters, and copies a
 * query's rows into a grid. The single-value lookups share readFirst, which takes one column of
 * the first row and closes the result.
 */
#include "Lookups.h"

#include "Connection.h"
#include "Dates.h"
#include "Dialect.h"

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

// Runs a lookup of one row and hands the named column of the first row to the
// caller; false when there is no row.
bool readFirst(Connection &connection, const QString &sql, const QString &column, QString &value)
{
    Result result = connection.execute(sql);
    if (result.eof()) {
        result.close();
        return false;
    }
    value = result.field(column).text();
    result.close();
    return true;
}

} // namespace

bool getParamValue(Connection &connection, const QString &paramID, QString &value)
{
    const QString sql = u"Select * "_s + u" from xxPARAM"_s + u" WHERE ParamID = "_s + sqlString(paramID);
    if (!readFirst(connection, sql, u"ParamValue"_s, value))
        return false;
    // A row whose value is empty also gives false, with value left empty, so callers cannot tell
    // it from a missing row.
    return !value.isEmpty();
}

bool setParamValue(Connection &connection, const QString &paramID, const QString &value)
{
    // The dialect's current-time expression is inlined into the SQL, e.g. getDate() on SQLite.
    const QString &dateFunc = dialectOf(connection).dateFunction;
    const QString update = u"Update xxPARAM "_s + u" Set ParamValue = "_s + sqlString(value) + u" , UpdDate = "_s +
                           dateFunc + u" WHERE ParamID = "_s + sqlString(paramID);
    // The update is tried first, and the insert runs only when no row matched. An existing row is
    // stamped in UpdDate, while a new row gets FileDate.
    if (connection.executeUpdate(update) >= 1)
        return true;
    const QString insert = u"INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) "_s + u" VALUES ( "_s +
                           sqlString(paramID) + u" , "_s + sqlString(value) + u" , "_s + dateFunc + u")"_s;
    return connection.executeUpdate(insert) >= 1;
}

bool codeDescription(Connection &connection, const QString &codeType, const QString &code, QString &dscp)
{
    const QString sql = u"Select * "_s + u" from xxCODE "_s + u" WHERE CodeType = "_s + sqlString(codeType) +
                        u"   AND Code = "_s + sqlString(code);
    return readFirst(connection, sql, u"Dscp"_s, dscp);
}

bool getShiftName(Connection &connection, const QString &shiftID, QString &shiftName)
{
    const QString sql = u"Select * "_s + u" from SHIFT "_s + u" WHERE ShiftID = "_s + sqlString(shiftID);
    return readFirst(connection, sql, u"ShiftName"_s, shiftName);
}

bool mainPaymentTypeNames(Connection &connection, QString &name1, QString &name2, QString &name3, QString *name4)
{
    // The names are cleared first, so a code missing from XXCODE leaves its name empty. The
    // function returns true even when no row is found.
    name1.clear();
    name2.clear();
    name3.clear();
    // Code 4 is collected locally and written once after the loop, since name4 may be null.
    QString local4;
    const QString sql = u"SELECT Code, Dscp"_s + u" From XXCODE"_s + u" WHERE CodeType = 'PayType'"_s +
             u"   AND Code in ('1', '2', '3', '4')"_s + u" ORDER BY Code"_s;
    Result result = connection.execute(sql);
    while (!result.eof()) {
        const QString code = result.field(u"Code"_s).text();
        const QString dscp = result.field(u"Dscp"_s).text();
        if (code == u"1"_s)
            name1 = dscp;
        else if (code == u"2"_s)
            name2 = dscp;
        else if (code == u"3"_s)
            name3 = dscp;
        else if (code == u"4"_s)
            local4 = dscp;
        result.next();
    }
    result.close();
    if (name4)
        *name4 = local4;
    return true;
}

bool loadGrid(Connection &connection, GridSink &grid, const QString &sql)
{
    // The grid is drawn again however the load ends.
    struct Redraw
    {
        GridSink &grid;
        // Row 1 is made current only when the grid has more than one row.
        ~Redraw()
        {
            grid.setRedraw(true);
            if (grid.rowCount() > 1)
                grid.setCurrentRow(1);
        }
    };
    // This is declared before execute, so redraw is turned back on even if execute throws or the
    // result is empty.
    const Redraw redraw{grid};
    Result result = connection.execute(sql);
    grid.setRedraw(false);
    // Cuts the grid back to its fixed rows and drops the previous load's data. On an empty result
    // the grid stays that way and keeps its old column count.
    grid.setRowCount(grid.fixedRows());
    if (result.eof())
        return false;
    const int fields = result.fieldCount();
    grid.setColumnCount(fields);
    while (!result.eof()) {
        QString line;
        for (int i = 0; i < fields; ++i)
            line += result.field(i).text() + u'\t';
        grid.addRow(line);
        result.next();
    }
    return true;
}

} // namespace zelmora::db
