#include "DailyReport.h"

#include "ReportCommon.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ProgressMessages.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/Logs.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

struct DepartmentRow
{
    QString code;
    Decimal amount;
};

// floor(part × 100 / whole) with at least two digits; empty when the whole is
// not positive, so that the cell shows only "%".
QString share(const Decimal &part, const Decimal &whole)
{
    if (whole <= Decimal(0))
        return {};
    return (part * Decimal(100)).divFloor(whole).format(u"00"_s);
}

} // namespace

void writeDailySummary(output::ReportTarget &window, const QDate &opDate, const Decimal &checkTotal,
                       DailySummaryAmounts *amounts)
{
    DailySummaryAmounts local;
    DailySummaryAmounts &out = amounts ? *amounts : local;
    out = {};
    output::ReportPage &page = window.page;

    try {
        const QString date = db::sqlDate(opDate);

        QString sql = u"SELECT "_s + u"     Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(OrderAmt) as CheckOrderAmt"_s
                      + u"   , Sum(Service) as ServiceAmt"_s + u"   , Sum(Discount) as DiscountAmt"_s
                      + u"   , Sum(DeductAmt) as DeductAmt"_s + u"   , Sum(CashAmt) as SumCashAmt "_s
                      + u"   , Sum(PayAmt1) as SumPayAmt1 "_s + u"   , Sum(PayAmt2) as SumPayAmt2 "_s
                      + u"   , Sum(PayAmt3) as SumPayAmt3 "_s + u"   , Sum(PayAmt4) as SumPayAmt4 "_s
                      + u"   , Sum(Tax) as TaxAmt"_s + u"   , Sum(CheckAmt) as CheckAmt"_s + u" From OCHECK"_s
                      + u" Where OPDate = "_s + date + u"   AND BillTime <> '' "_s;
        {
            db::Result sums = db::shared().execute(sql);
            if (sums.eof()) {
                output::showProgressMessage(ui().progressLine(), u"沒有當日交易資料"_s);
                return;
            }
            out.service = scaled(sums.field(u"ServiceAmt"_s).number());
            out.discount = scaled(sums.field(u"DiscountAmt"_s).number());
            out.overpayment = scaled(sums.field(u"TaxAmt"_s).number());
            sums.close();
        }

        page.setFontSize(11);
        page.setFontBold(false);
        down(page, 100);

        const Decimal total = scaled(readSum(sqlDepartmentTotal(date), u"SumAmt"_s));
        out.departmentTotal = total;

        sql = u"SELECT i.RefKPType as KPType, Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s
              + u"  FROM ORDERI i Left Join Ocheck c "_s + u"    on i.RefCheckNo = c.CheckNo"_s
              + u" Where c.OPDate = "_s + date + u"   AND c.BillTime <> '' "_s
              + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s + u"   AND i.ItemType <> 'NI' "_s
              + u"   AND i.Price >= 0 "_s + u" GROUP BY i.RefKPType"_s + u" Order BY i.RefKPType"_s;
        // Read the rows before the name lookups run their own statements on
        // the same connection.
        QList<DepartmentRow> departments;
        {
            db::Result rows = db::shared().execute(sql);
            for (; !rows.eof(); rows.next())
                departments.append({rows.field(u"KPType"_s).text(), scaled(rows.field(u"SumAmt"_s).number())});
            rows.close();
        }

        const QString format = app().suite.custApp.toUpper() == u"8X21"_s ? u"<1550#>1250#>600;"_s
                                                                          : u"<1550#>1050#>600;"_s;
        const QString header = u"部門別#金額#比率;"_s;
        page.addTable(format, QString(), header);
        window.appendMirrorRow(header);

        Decimal listed;
        for (const DepartmentRow &row : std::as_const(departments)) {
            if (row.code.isEmpty())
                continue;
            QString dscp;
            const QString name = db::codeDescription(u"KPTYPE"_s, row.code, dscp) ? row.code + u"-"_s + dscp
                                                                                : row.code + u"部門"_s;
            listed += row.amount;
            const QString line = name + u"#"_s + Format(row.amount) + u"#"_s + share(row.amount, total) + u"%#"_s;
            page.addTable(format, header, line, std::nullopt, std::nullopt, true);
            window.appendMirrorRow(line);
        }
        out.listedDepartments = listed;

        const Decimal rest = total - listed;
        if (rest > Decimal::fromUnits(1)) {
            const QString line = u"其它"_s + u"#"_s + Format(rest) + u"#"_s + share(rest, total) + u"%#"_s;
            page.addTable(format, header, line, std::nullopt, std::nullopt, true);
            window.appendMirrorRow(line);
        }

        down(page, 50);
        writeMirrored(window, u"    各部門合計: "_s + pad(total, 10));

        if (!out.service.isZero()) {
            down(page, 50);
            writeMirrored(window, u"        服務費: "_s + pad(out.service, 10));
        }

        out.gross = total + out.service;
        rule(page, 3200);
        page.setFontBold(true);
        down(page, 100);
        QString line = u"    營收總額: "_s + pad(out.gross, 11);
        page.writeParagraph(line);
        window.appendMirrorRow(QString());
        window.appendMirrorRow(line);
        window.appendMirrorRow(QString());
        page.setFontBold(false);

        out.markdown = scaled(readSum(sqlMarkdownTotal(date), u"SumAmt"_s));

        page.setFontSize(11);
        page.setFontBold(true);
        down(page, 100);
        writeMirrored(window, u"    折價合計: "_s + Format(out.markdown));
        window.appendMirrorRow(QString());

        page.setFontSize(10);
        page.setFontBold(false);
        if (out.discount > Decimal(0))
            down(page, 100);
        page.setFontSize(11);
        page.setFontBold(true);
        writeMirrored(window, u"    折扣合計: "_s + Format(-out.discount));
        window.appendMirrorRow(QString());

        rule(page, 3400);
        page.setFontBold(true);
        page.writeParagraph(QString());
        down(page, -200);
        window.appendMirrorRow(QString());

        out.net = out.gross + out.markdown - out.discount;
        writeMirrored(window, u"    營收淨額: "_s + pad(out.net, 11));
        window.appendMirrorRow(QString());

        down(page, 50);
        rule(page, 3200);
        down(page, 200);
        window.appendMirrorRow(QString());

        sql = u"SELECT  Sum(Qty) as SumQty, Sum(Amt) as SumAmt"_s + u" From ORDERI"_s + u" Where OPDate = "_s + date
              + u"   AND RefCheckNo <> ''"_s + u"   AND Price < 0 "_s
              + u"   AND (RefKPType is NULL or RefKPType = '' ) "_s + u"   AND left(ItemName, 2) <> '支出' "_s;
        out.deduction = scaled(readSum(sql, u"SumAmt"_s));

        out.expenses = scaled(readSum(sqlExpenses(date), u"SumAmt"_s));

        sql = u"SELECT  Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s + u"  FROM ORDERI i "_s
              + u" Where i.OPDate = "_s + date + u"   AND i.RefCheckNo <> ''"_s
              + u"   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "_s + u"   AND i.Price >= 0 "_s;
        out.advance = scaled(readSum(sql, u"SumAmt"_s));

        // Whatever the items do not explain of the check total lands on the
        // deductions (below) or the overpayments (above).
        const Decimal difference =
            checkTotal - (out.expenses + out.deduction + out.advance + out.overpayment + out.net);
        if (difference < Decimal(0))
            out.deduction += difference;
        else
            out.overpayment += difference;

        page.setFontSize(11);
        page.setFontBold(true);

        if (!out.overpayment.isZero()) {
            line = u"    溢收合計: "_s + Format(out.overpayment);
            page.writeParagraph(line);
            down(page, 100);
            window.appendMirrorRow(line);
            window.appendMirrorRow(QString());
        }

        down(page, 100);
        writeMirrored(window, u"    扣抵合計: "_s + Format(out.deduction));
        window.appendMirrorRow(QString());

        if (out.advance > Decimal(0)) {
            down(page, 100);
            page.writeParagraph(u"    預收代收: "_s + Format(out.advance));
            page.writeParagraph(QString());
            window.appendMirrorRow(QString());
        }

        down(page, 100);
        page.writeParagraph(u"    支出合計: "_s + Format(out.expenses));
        page.writeParagraph(QString());

        out.posTotal = out.deduction + out.advance + out.overpayment + out.net;
        rule(page, 3200);
        down(page, 100);
        page.setFontSize(11);
        page.setFontBold(true);
        writeMirrored(window, u" POS結帳總額: "_s + pad(out.posTotal, 11));
        window.appendMirrorRow(QString());
        out.written = true;
    } catch (...) {
        out.failed = true;
        logError(u"fmQN0301_DailySummary"_s);
    }
}

} // namespace zelmora::reports
