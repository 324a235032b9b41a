#include "ReportSettings.h"

#include "db/Decimal.h"
#include "SharedLookups.h"
#include "base/AppState.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {

// The percentage rounded half up to a whole number, as the reports scale with it.
int wholePercent(const Decimal &percent)
{
    const std::int64_t whole =
        (percent + Decimal::fromUnits(Decimal::kUnit / 2)).floor().units() / Decimal::kUnit;
    if (whole < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(whole);
}

} // namespace

int viewRatePercent(const std::optional<QString> &storeViewRate)
{
    Decimal percent = storeViewRate ? Decimal::fromText(*storeViewRate) : Decimal(100);
    // Only the upper bound is enforced; a negative rate stays as the store set it.
    if (percent > Decimal(100))
        percent = 100;
    return wholePercent(percent);
}

void loadReportSettings()
{
    QString rateText;
    const bool rateSet = getParamValue(u"StoreViewRate"_s, rateText);

    ReportSettings &report = app().report;
    QString byPosId;
    report.ShiftReportByPOSID =
        getParamValue(u"ShiftReportByPOSID"_s, byPosId) ? byPosId.toUpper() : u"N"_s;
    report.viewRatePercent = viewRatePercent(rateSet ? std::optional<QString>(rateText) : std::nullopt);
    report.oneDecimal = app().start.amountFormat.toUpper() == u"GENERAL NUMBER"_s ? 1 : 0;
}

} // namespace zelmora::startup
