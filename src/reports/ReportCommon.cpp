#include "ReportCommon.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/CodePage.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

Decimal scaled(const Decimal &x)
{
    return x.scaled(app().report.viewRatePercent, app().report.oneDecimal == 1);
}

QString Format(const Decimal &x)
{
    return x.format(app().start.amountFormat);
}

QString pad(const Decimal &x, int n)
{
    // A wide amount runs past its column: a cut digit would be a wrong figure.
    const QString amount = Format(x);
    return codepage::byteWidth(amount) >= n ? amount : db::padBytes(amount, n);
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

QString sqlDepartmentTotal(const QString &date)
{
    return u"SELECT Sum(i.Amt) as SumAmt "_s + u"  FROM ORDERI i Left Join Ocheck c "_s
           + u"    on i.RefCheckNo = c.CheckNo"_s + u" Where c.OPDate = "_s + date + u"   AND c.BillTime <> '' "_s
           + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s
           + u"   AND (i.itemtype is NULL or i.ItemType <> 'NI' ) "_s + u"   AND i.Price >= 0 "_s;
}

QString sqlMarkdownTotal(const QString &date)
{
    return u"SELECT  Sum(Qty) as SumQty , Sum(Amt) as SumAmt From ORDERI"_s + u" Where OPDate = "_s + date
           + u"   AND RefCheckNo <> '' "_s + u"   AND Price < 0 "_s + u"   AND RefKPType <> '' "_s;
}

QString sqlExpenses(const QString &date)
{
    return u"SELECT  sum(i.Amt) as SumAmt"_s + u"  FROM ORDERI i LEFT JOIN OCHECK c "_s
           + u"    ON i.RefCheckNo = c.CheckNo "_s + u"  Where c.OPDate = "_s + date
           + u"  AND left(i.ItemName, 2) = '支出' "_s;
}

QString programTitle()
{
    return app().start.exeName.isEmpty() ? QCoreApplication::applicationName() : app().start.exeName;
}

void down(output::ReportPage &page, int twips)
{
    page.setCurrentY(page.currentY() + twips);
}

void rule(output::ReportPage &page, int width)
{
    page.drawLine(page.currentX(), page.currentY(), page.currentX() + width, page.currentY());
}

void writeMirrored(output::ReportTarget &window, const QString &line)
{
    window.page.writeParagraph(line);
    window.appendMirrorRow(line);
}

} // namespace zelmora::reports
