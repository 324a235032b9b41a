#include "ReportCommon.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"
#include "startup/AppState.h"
#include "startup/SettingsStore.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

Decimal scaled(const Decimal &x)
{
    return x.scaled(app().report.viewRatePercent, app().report.oneDecimal == 1);
}

QString Format(const Decimal &x)
{
    return x.format(app().start.gAmtFmt);
}

QString pad(const Decimal &x, int n)
{
    return db::StrPadB(Format(x), n);
}

QString receiptPrinterName()
{
    return settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s);
}

Decimal readSum(const QString &sql, const QString &column)
{
    db::Result result = db::shared().execute(sql);
    if (result.eof())
        return {};
    const Decimal value = result.field(column).number();
    result.close();
    return value;
}

QDate readDisplayDate(const QString &display)
{
    const QDate date = db::readDate(db::DBDateSave(display));
    return date.isValid() ? date : db::readDate(display);
}

QString programTitle()
{
    return app().start.exeName.isEmpty() ? QCoreApplication::applicationName() : app().start.exeName;
}

void down(output::ReportPage &page, int twips)
{
    page.setCurrentY(page.CurrentY() + twips);
}

void rule(output::ReportPage &page, int width)
{
    page.DrawLine(page.CurrentX(), page.CurrentY(), page.CurrentX() + width, page.CurrentY());
}

void writeMirrored(output::ReportTarget &window, const QString &line)
{
    window.vsp.Paragraph(line);
    window.AddFGLine(line);
}

} // namespace zelmora::reports
