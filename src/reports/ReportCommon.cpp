/*
 * Builds the SQL text of three per-date sums that the daily summary and the monthly reports read.
 * Each function splices the caller's date text straight into the statement, so it must already be
 * a SQL date literal, such as ReportContext::sqlDate makes.
 */
#include "ReportCommon.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

QString sqlDepartmentTotal(const QString &date)
{
    // The Where tests on c's columns drop items with no matching check, so the left join acts as
    // an inner join; NULL item types are kept explicitly, since <> 'NI' alone would drop them.
    return u"SELECT Sum(i.Amt) as SumAmt "_s + u"  FROM ORDERI i Left Join Ocheck c "_s
           + u"    on i.RefCheckNo = c.CheckNo"_s + u" Where c.OPDate = "_s + date + u"   AND c.BillTime <> '' "_s
           + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s
           + u"   AND (i.itemtype is NULL or i.ItemType <> 'NI' ) "_s + u"   AND i.Price >= 0 "_s;
}

QString sqlMarkdownTotal(const QString &date)
{
    // This filters on ORDERI's own OPDate, not the check's, and an item whose RefKPType is NULL
    // fails the last test.
    return u"SELECT  Sum(Qty) as SumQty , Sum(Amt) as SumAmt From ORDERI"_s + u" Where OPDate = "_s + date
           + u"   AND RefCheckNo <> '' "_s + u"   AND Price < 0 "_s + u"   AND RefKPType <> '' "_s;
}

QString sqlExpenses(const QString &date)
{
    return u"SELECT  sum(i.Amt) as SumAmt"_s + u"  FROM ORDERI i LEFT JOIN OCHECK c "_s
           + u"    ON i.RefCheckNo = c.CheckNo "_s + u"  Where c.OPDate = "_s + date
           + u"  AND left(i.ItemName, 2) = '支出' "_s;
}

} // namespace zelmora::reports
