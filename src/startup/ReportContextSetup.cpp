/*
 * Builds the report context from the start-up's shared state. dateStyle joins the settings file's
 * calendar and separator with the connection's date quote, and pageSizeSetting reads the receipt
 * page from the settings store. reportContext gathers both with the suite parameters and report
 * settings. Each reads app() at the moment of the call, so the context is complete only after the
 * start-up steps have filled that state.
 */
#include "ReportContextSetup.h"

#include "db/Dates.h"
#include "output/Devices.h"
#include "base/SettingsStore.h"
#include "base/AppState.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {

QString orDefault(const QString &value, const QString &fallback)
{
    // Only an empty string takes the fallback; a value of spaces is kept as it is.
    return value.isEmpty() ? fallback : value;
}

// A page setting of the settings store; a missing, unreadable or non-positive one keeps the default.
int pageSetting(const QString &key, int fallback)
{
    bool ok = false;
    // Trimmed before toInt so surrounding spaces still read: " 5760 " gives 5760, while "0", "-1"
    // or "abc" keep the fallback.
    const int value = settings::get(u"Zelmora"_s, u"Page"_s, key).trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

output::PageSize pageSizeSetting()
{
    const output::PageSize defaults;
    // Each dimension falls back on its own: a valid width with a missing length keeps that width
    // and the default length.
    return {pageSetting(u"WidthTwips"_s, defaults.width), pageSetting(u"LengthTwips"_s, defaults.length)};
}

db::DateStyle dateStyle()
{
    const AppState &state = app();
    return {orDefault(state.start.calendar, u"YYYY/MM/DD"_s), orDefault(state.start.dateSeparator, u"/"_s),
            orDefault(state.conn.dateQuote, u"'"_s)};
}

reports::ReportContext reportContext()
{
    const AppState &state = app();
    reports::ReportContext context;
    // Holds the raw pointer of the shared handle, so the context depends on app().conn.shared
    // staying set while reports run.
    context.connection = state.conn.shared.get();
    context.dates = dateStyle();
    context.amountFormat = state.start.amountFormat;
    context.viewRatePercent = state.report.viewRatePercent;
    // The report settings keep the flag as an int; only 1 turns one-decimal mode on.
    context.oneDecimal = state.report.oneDecimal == 1;
    context.storeName = state.suite.storeName;
    // The stored business date is parsed with the date style built just above, so the settings
    // file's calendar governs how opDate reads.
    context.businessDate = db::readDate(state.suite.opDate, context.dates);
    context.posId = state.suite.posId;
    context.deductLabel = state.suite.deductLabel;
    context.custApp = state.suite.custApp;
    // Only an exact "Y" counts; loadReportSettings upper-cases the parameter before storing it.
    context.shiftReportByPosId = state.report.ShiftReportByPOSID == u"Y"_s;
    context.pageSize = pageSizeSetting();
    context.receiptPrinter = output::receiptPrinterName();
    context.dayStartHour = reports::readDayStartHour(settings::get(u"Zelmora"_s, u"Report"_s, u"DayStartHour"_s));
    context.ui = &ui();
    return context;
}

} // namespace zelmora::startup
