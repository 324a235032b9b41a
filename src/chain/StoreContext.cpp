/*
 * Detects a central database and builds one store's report context on it. selectStore runs first,
 * so the parameter reads that follow see that store's rows. The base context is then copied and
 * overlaid with the store's synced settings and parameters, each with a fallback when absent.
 */
#include "StoreContext.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Lookups.h"
#include "startup/ReportSettings.h"
#include "startup/SuiteParams.h"

using namespace Qt::StringLiterals;

namespace zelmora::chain {

namespace {

// Returns the fallback when the parameter is not found.
QString param(db::Connection &connection, const QString &id, const QString &fallback = {})
{
    QString value;
    return db::getParamValue(connection, id, value) ? value : fallback;
}

QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

// A non-PostgreSQL dialect answers false without running a query. to_regclass gives NULL for a
// missing table instead of raising an error.
bool isCentralDatabase(db::Connection &connection)
{
    if (db::dialectOf(connection).dbType != u"PG_SQL"_s)
        return false;
    db::Result result = connection.executePrepared(u"SELECT to_regclass(?) IS NOT NULL AS found"_s,
                                                   {chainSchema() + u".stores"_s});
    return !result.eof() && result.field(0).raw().toBool();
}

reports::ReportContext storeContext(const reports::ReportContext &base, const StoreRecord &store)
{
    db::Connection &connection = base.db();
    // Must precede the param calls below so they read this store's rows.
    selectStore(connection, store.id);

    reports::ReportContext context = base;
    const StoreSettings &settings = store.settings;
    // An empty calendar or separator falls back to defaults; the quote style stays the base's.
    context.dates = {orDefault(settings.calendar, u"YYYY/MM/DD"_s), orDefault(settings.dateSeparator, u"/"_s),
                     base.dates.quote};
    context.amountFormat = settings.amountFormat;
    context.oneDecimal = settings.amountFormat.toUpper() == u"GENERAL NUMBER"_s;
    context.posId = settings.posId;
    context.dayStartHour = settings.dayStartHour;

    // As the store's own read-only start-up reads them.
    context.storeName = param(connection, u"StoreID"_s, settings.customerName);
    // Parsed with the store's own date settings; an unreadable or absent date falls back to the
    // base clock's date.
    const QDate businessDate = db::readDate(param(connection, u"OPDATE"_s), context.dates);
    context.businessDate = businessDate.isValid() ? businessDate : base.now().date();
    context.deductLabel =
        startup::deductLabel(param(connection, u"UseNatecCard"_s, u"N"_s), param(connection, u"CustCheckType"_s));
    context.custApp = param(connection, u"CustApp"_s).toUpper();
    QString rate;
    // A missing StoreViewRate is passed as nullopt, not as an empty string.
    context.viewRatePercent = startup::viewRatePercent(
        db::getParamValue(connection, u"StoreViewRate"_s, rate) ? std::optional<QString>(rate) : std::nullopt);
    // Matches "y" or "Y"; anything else, including absence, is false.
    context.shiftReportByPosId = param(connection, u"ShiftReportByPOSID"_s, u"N"_s).toUpper() == u"Y"_s;
    return context;
}

} // namespace zelmora::chain
