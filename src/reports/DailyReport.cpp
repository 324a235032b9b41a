#include "DailyReport.h"

#include "ReportCommon.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "startup/AppState.h"
#include "startup/Clock.h"
#include "startup/Error.h"
#include "startup/Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// Receipt rolls narrower than 3900 twips get thin margins on both sides.
void setNarrowPageMargins(output::ReportPage &vsp)
{
    if (vsp.pageWidth() < 3900) {
        vsp.setMarginLeft(150);
        vsp.setMarginRight(150);
    } else {
        vsp.setMarginLeft(400);
    }
}

qint64 wholeNumber(const Decimal &value)
{
    return value.units() / Decimal::kUnit;
}

} // namespace

void PrintDailyRptS(output::ReportTarget &window, const QDate &opDate, DailyReportFigures *figures)
{
    DailyReportFigures local;
    DailyReportFigures &out = figures ? *figures : local;
    out = {};
    output::ReportPage &vsp = window.vsp;

    try {
        const QString d = db::DBDateDisp(opDate);
        const QString date = db::QuotDate(opDate);

        QString sql = u" SELECT  CheckNo, BillTime, CheckDate "_s + u", OrderAmt, CustTotal, CheckAmt, CashAmt, DeductAmt "_s
                      + u" , PayAmt1, PayAmt2, PayAmt3, PayAmt4 "_s + u", Service,Discount,Tax,PayType "_s
                      + u", (CheckAmt-CashAmt) as PayTypeAmt, Remark, DelMark, CustNo "_s + u"  From OCHECK "_s
                      + u" Where OPDate = "_s + date + u"  ORDER BY CheckNo "_s;
        {
            db::Result presence = db::shared().execute(sql);
            const bool none = presence.eof();
            presence.close();
            if (none && d != app().suite.opDate)
                return;
        }
        out.written = true;

        sql = u"Select sum(checkamt) as sumCheckAmt from ocheck"_s + u" Where OPDate = "_s + date
              + u"   and delmark <> 'X'  "_s;
        const Decimal checkTotal = scaled(readSum(sql, u"sumCheckAmt"_s));
        out.checkTotal = checkTotal;

        window.fvHeader = u"日報表"_s + opDate.toString(u"yyyyMMdd"_s);

        setNarrowPageMargins(vsp);
        vsp.setMarginTop(700);
        vsp.setFontName(u"細明體"_s);
        vsp.setFontBold(true);
        vsp.setFontSize(12);
        vsp.setSpacing(100, 20);
        vsp.setTextAlign(7);
        vsp.setTextAlign(0);

        writeMirrored(window, u"        營 業 日 報 表"_s);
        vsp.setTextAlign(0);
        const QString storeName = app().suite.storeName;
        writeMirrored(window, u"店名: "_s + storeName);
        const QString dateLine = u"營業日: "_s + d + u"("_s + db::basBase_CWeekDay(opDate) + u")"_s;
        writeMirrored(window, dateLine);
        window.AddFGLine(QString());
        down(vsp, 100);

        DailySummary(window, d, storeName, checkTotal, &out.summary);
        if (out.summary.failed)
            out.failures.append(u"fmQN0301_DailySummary"_s);

        down(vsp, 200);
        vsp.setFontBold(false);
        vsp.setFontSize(10);
        setNarrowPageMargins(vsp);

        sql = u"Select count(*) as sumRec from ocheck "_s + u" Where OPDate = "_s + date + u"   and delmark <> 'X' "_s;
        out.checks = wholeNumber(readSum(sql, u"sumRec"_s));
        sql = u"Select count(*) as sumRec from ocheck "_s + u" Where OPDate = "_s + date + u"   and delmark = 'X' "_s;
        out.voided = wholeNumber(readSum(sql, u"sumRec"_s));
        sql = u"Select sum(custtotal) as tCust from ocheck "_s + u" Where OPDate = "_s + date
              + u"   and delmark <> 'X' "_s;
        out.customers = readSum(sql, u"tCust"_s);

        QString countLine = u"帳單共"_s + QString::number(out.checks) + u"筆"_s;
        if (out.voided > 0)
            countLine += u"(作廢"_s + QString::number(out.voided) + u"筆)"_s;
        countLine += u", 客數:"_s + out.customers.format(u"#,##0"_s) + u";"_s;
        vsp.AddTable(u"^3400;"_s, QString(), countLine);
        window.AddFGLine(countLine);

        vsp.setFontSize(11);
        down(vsp, 200);
        vsp.setSpacing(110, 50);
        setNarrowPageMargins(vsp);

        PrintPayTypeSum(window, d, storeName, checkTotal, &out.payTypes);
        if (out.payTypes.failed)
            out.failures.append(u"fmQN0301_PrintPayTypeSum"_s);

        vsp.setFontSize(10);
        vsp.setFontBold(false);
        down(vsp, 100);
        vsp.Paragraph(u"列印時間: "_s + now().toString(u"HH:mm"_s));

        down(vsp, 300);
        writeMirrored(window, dateLine);
    } catch (...) {
        out.failures.append(u"fmQN0301_PrintDailyRptS"_s);
        startup::WriteErrMsg(u"fmQN0301_PrintDailyRptS"_s);
    }
}

bool cmdPrintS_Click(const QString &txtOPDate, output::ReportTarget &window, const std::optional<QString> &printerName,
                     DailyReportFigures *figures)
{
    try {
        const QDate opDate = readDisplayDate(txtOPDate);
        if (!opDate.isValid())
            throw Error(u"型態不符合"_s, 13);

        const QString name = printerName ? *printerName : output::receiptPrinterName();
        if (!output::IsPrinterInstalled(name)) {
            app().start.gMsg = u"帳單印表機未安裝:"_s + name;
            ui().messageBox(app().start.gMsg, MsgIcon::Information, MsgButtons::Ok, programTitle());
            return false;
        }

        ui().setBusy(true);
        window.ResetPage(12);
        window.vsp.setDeviceName(name);
        window.vsp.setTableSeparators(u"#;"_s);
        window.vsp.StartDoc();
        PrintDailyRptS(window, opDate, figures);
        window.vsp.EndDoc();
        ui().setBusy(false);
        return true;
    } catch (...) {
        startup::WriteErrMsg(u"fmZelmora_cmdPrintS_Click"_s);
        return false;
    }
}

} // namespace zelmora::reports
