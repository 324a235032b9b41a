#include "DailyReport.h"

#include "ReportCommon.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

void writePaymentTypeTotals(output::ReportTarget &window, const QDate &opDate, const Decimal &checkTotal,
                            PayTypeTotals *totals)
{
    PayTypeTotals local;
    PayTypeTotals &out = totals ? *totals : local;
    out = {};
    output::ReportPage &page = window.page;

    try {
        const QString date = db::sqlDate(opDate);

        const QString sql = u" SELECT  CheckNo, BillTime, CheckDate "_s + u", OrderAmt, CustTotal, CheckAmt, CashAmt "_s
                            + u",  PayAmt1, PayAmt2, PayAmt3, PayAmt4 "_s + u", Service,Discount,Tax,PayType "_s
                            + u", (CheckAmt-CashAmt) as PayTypeAmt, Remark, DelMark "_s + u"  From OCHECK "_s
                            + u" Where OPDate = "_s + date + u"   AND BillTime <> ''"_s + u"  ORDER BY CheckNo "_s;
        db::Result checks = db::shared().execute(sql);
        if (checks.eof() && !isCurrentBusinessDate(opDate))
            return;

        for (; !checks.eof(); checks.next()) {
            if (checks.field(u"DelMark"_s).text() == u"X"_s)
                continue;
            const QString payType = checks.field(u"PayType"_s).text();
            const Decimal checkAmt = checks.field(u"CheckAmt"_s).number();
            const Decimal cashAmt = checks.field(u"CashAmt"_s).number();
            if (payType.isEmpty()) {
                if (cashAmt > Decimal(0))
                    ++out.cashCount;
            } else if (payType.size() == 1 && payType.at(0) >= u'1' && payType.at(0) <= u'4') {
                const int i = payType.at(0).unicode() - u'1';
                out.amounts[i] += checkAmt - cashAmt;
                ++out.counts[i];
            } else if (payType == u"X"_s) {
                for (int i = 0; i < 4; ++i)
                    out.amounts[i] += checks.field(u"PayAmt"_s + QString::number(i + 1)).number();
                ++out.multipleCount;
            } else {
                out.otherAmount += checkAmt - cashAmt;
                ++out.otherCount;
            }
        }
        checks.close();

        // Scaled once per kind, after summing: the floor of each check would lose cents per check.
        Decimal cash = checkTotal;
        for (Decimal &amount : out.amounts) {
            amount = scaled(amount);
            cash -= amount;
        }
        out.otherAmount = scaled(out.otherAmount);
        cash -= out.otherAmount;
        out.cashAmount = cash;

        page.setTextAlign(6);
        page.setFontSize(11);
        page.setFontBold(true);
        down(page, 100);
        window.appendMirrorRow(QString());

        QString names[4];
        db::mainPaymentTypeNames(names[0], names[1], names[2], &names[3]);
        const QString format = u"<1250#>750#>1400;"_s;
        auto writeRow = [&](const QString &row) {
            page.addTable(format, QString(), row + u";"_s);
            window.appendMirrorRow(row);
        };

        writeRow(u"收銀現金#"_s + QString::number(out.cashCount) + u"筆#"_s + Format(out.cashAmount));
        for (int i = 0; i < 4; ++i) {
            if (names[i].isEmpty() && out.counts[i] == 0 && out.amounts[i].isZero())
                continue;
            writeRow(db::padBytes(names[i], 8) + u"#"_s + QString::number(out.counts[i]) + u"筆#"_s
                     + Format(out.amounts[i]));
        }
        if (out.multipleCount > 0)
            writeRow(u"(複式)#"_s + QString::number(out.multipleCount) + u"筆#"_s);
        if (out.otherCount > 0)
            writeRow(u"其他#"_s + QString::number(out.otherCount) + u"筆#"_s + Format(out.otherAmount));
        writeRow(u"結帳總額##"_s + Format(checkTotal));
        out.written = true;

        page.setTextAlign(6);
        QString signature;
        db::getParamValue(u"Sign0301"_s, signature);
        signature = signature.trimmed();
        if (!signature.isEmpty()) {
            page.setFontSize(14);
            page.setFontBold(true);
            page.writeParagraph(QString());
            page.writeParagraph(signature);
        }
        page.setTextAlign(6);
    } catch (...) {
        out.failed = true;
        logError(u"fmQN0301_PrintPayTypeSum"_s);
    }
}

} // namespace zelmora::reports
