/*
 * Wraps the db lookups on the shared connection so that any exception becomes a false result after
 * it is logged. getParamValue logs through writeErrorLog and the others through logError.
 */
#include "SharedLookups.h"

#include "ConnectionSetup.h"
#include "Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::startup {

bool getParamValue(const QString &paramID, QString &value)
{
    try {
        return db::getParamValue(sharedConnection(), paramID, value);
    } catch (...) {
        writeErrorLog(u"getParamValue"_s);
    }
    return false;
}

bool setParamValue(const QString &paramID, const QString &value)
{
    try {
        return db::setParamValue(sharedConnection(), paramID, value);
    } catch (...) {
        logError(u"SetParamValue"_s);
    }
    return false;
}

bool getShiftName(const QString &shiftID, QString &shiftName)
{
    try {
        return db::getShiftName(sharedConnection(), shiftID, shiftName);
    } catch (...) {
        logError(u"getShiftName"_s);
    }
    return false;
}

bool loadGrid(db::GridSink &grid, const QString &sql)
{
    try {
        return db::loadGrid(sharedConnection(), grid, sql);
    } catch (...) {
        // The failing statement is appended to the log entry after "pvSQL:".
        logError(u"FGLoad"_s + u"\r\n"_s + u"pvSQL:"_s + sql);
    }
    return false;
}

} // namespace zelmora::startup
