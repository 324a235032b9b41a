/*
 * Implements ReportContext's helpers: database access that throws when no connection is set, a
 * clock that a caller can replace, and progress and notice calls that do nothing when the context
 * has no user interface. It also holds the amount scaling, formatting and padding and the
 * single-sum read that the reports share.
 */
#include "ReportContext.h"

#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/UiServices.h"
#include "output/ProgressMessages.h"
#include "db/Connection.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

db::Connection &ReportContext::db() const
{
    if (!connection)
        throw db::DbError(u"No database connection"_s, -2146824584);
    return *connection;
}

QDateTime ReportContext::now() const
{
    return clock ? clock() : zelmora::now();
}

void ReportContext::tell(const QString &text) const
{
    if (ui)
        output::showProgressMessage(*ui, ui->progressLine(), text);
}

void ReportContext::showNotice(const QString &text, int seconds) const
{
    if (ui)
        ui->showMessageWindow(text, seconds);
}

void ReportContext::showFlood(int percent) const
{
    if (!ui)
        return;
    ui->progressLine().setFlood(percent);
    // Letting events run repaints the flood bar while a report holds the thread in a long read.
    ui->processEvents();
}

Decimal ReportContext::scaled(const Decimal &x) const
{
    return x.scaled(viewRatePercent, oneDecimal);
}

QString ReportContext::amount(const Decimal &x) const
{
    return x.format(amountFormat);
}

QString ReportContext::padded(const Decimal &x, int n) const
{
    const QString shown = amount(x);
    // byteWidth counts code-page bytes, so a two-byte character counts twice toward n; an amount n
    // bytes wide or wider comes back unchanged.
    return codepage::byteWidth(shown) >= n ? shown : db::padBytes(shown, n);
}

Decimal ReportContext::readSum(const QString &sql, const QString &column) const
{
    db::Result result = db().execute(sql);
    // With no row the field is never read and a default Decimal is returned.
    if (result.eof())
        return {};
    const Decimal value = result.field(column).number();
    result.close();
    return value;
}

int readDayStartHour(const QString &stored)
{
    bool ok = false;
    const int hour = stored.trimmed().toInt(&ok);
    // For example, " 7 " reads as 7, while "24", "-1", "" and "abc" all give the default 6.
    return ok && hour >= 0 && hour < 24 ? hour : 6;
}

} // namespace zelmora::reports
