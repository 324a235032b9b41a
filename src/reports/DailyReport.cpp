#include "DailyReport.h"

#include "ReportCommon.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// Receipt rolls narrower than 3900 twips get thin margins on both sides.
void setNarrowPageMargins(output::ReportPage &page)
{
    if (page.pageWidth() < 3900) {
        page.setMarginLeft(150);
        page.setMarginRight(150);
    } else {
        page.setMarginLeft(400);
    }
}

qint64 wholeNumber(const Decimal &value)
{
    return value.units() / Decimal::kUnit;
}

void writeDailyReport(output::ReportTarget &window, const QDate &opDate, DailyOutcome &outcome)
{
    DailyReportFigures &out = outcome.figures;
    output::ReportPage &page = window.page;

    try {
        const QString date = db::sqlDate(opDate);

        QString sql = u" SELECT  CheckNo, BillTime, CheckDate "_s + u", OrderAmt, CustTotal, CheckAmt, CashAmt, DeductAmt "_s
                      + u" , PayAmt1, PayAmt2, PayAmt3, PayAmt4 "_s + u", Service,Discount,Tax,PayType "_s
                      + u", (CheckAmt-CashAmt) as PayTypeAmt, Remark, DelMark, CustNo "_s + u"  From OCHECK "_s
                      + u" Where OPDate = "_s + date + u"  ORDER BY CheckNo "_s;
        {
            db::Result presence = db::shared().execute(sql);
            const bool none = presence.eof();
            presence.close();
            if (none && !isCurrentBusinessDate(opDate))
                return;
        }
        out.written = true;

        sql = u"Select sum(checkamt) as sumCheckAmt from ocheck"_s + u" Where OPDate = "_s + date
              + u"   and delmark <> 'X'  "_s;
        const Decimal checkTotal = scaled(readSum(sql, u"sumCheckAmt"_s));
        out.checkTotal = checkTotal;

        window.title = u"日報表"_s + opDate.toString(u"yyyyMMdd"_s);

        setNarrowPageMargins(page);
        page.setMarginTop(700);
        page.setFontName(u"細明體"_s);
        page.setFontBold(true);
        page.setFontSize(12);
        page.setSpacing(100, 20);
        page.setTextAlign(7);
        page.setTextAlign(0);

        writeMirrored(window, u"        營 業 日 報 表"_s);
        page.setTextAlign(0);
        writeMirrored(window, u"店名: "_s + app().suite.storeName);
        const QString dateLine = u"營業日: "_s + db::displayDate(opDate) + u"("_s + db::chineseWeekday(opDate) + u")"_s;
        writeMirrored(window, dateLine);
        window.appendMirrorRow(QString());
        down(page, 100);

        writeDailySummary(window, opDate, checkTotal, &out.summary);
        if (out.summary.failed)
            outcome.failedSections.append(u"fmQN0301_DailySummary"_s);

        down(page, 200);
        page.setFontBold(false);
        page.setFontSize(10);
        setNarrowPageMargins(page);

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
        page.addTable(u"^3400;"_s, QString(), countLine);
        window.appendMirrorRow(countLine);

        page.setFontSize(11);
        down(page, 200);
        page.setSpacing(110, 50);
        setNarrowPageMargins(page);

        writePaymentTypeTotals(window, opDate, checkTotal, &out.payTypes);
        if (out.payTypes.failed)
            outcome.failedSections.append(u"fmQN0301_PrintPayTypeSum"_s);

        page.setFontSize(10);
        page.setFontBold(false);
        down(page, 100);
        page.writeParagraph(u"列印時間: "_s + now().toString(u"HH:mm"_s));

        down(page, 300);
        writeMirrored(window, dateLine);
    } catch (...) {
        outcome.failedSections.append(u"fmQN0301_PrintDailyRptS"_s);
        logError(u"fmQN0301_PrintDailyRptS"_s);
    }
}

} // namespace

DailyOutcome runDailyReport(const QDate &opDate, output::ReportTarget &target, const ReportOptions &options)
{
    DailyOutcome outcome;
    ReportRun run(target, options);
    if (!run.admit(outcome, ReportRun::MissingPrinter::RefuseNotInstalled))
        return outcome;
    try {
        run.startPage(12, u"#;"_s);
        writeDailyReport(target, opDate, outcome);
        outcome.status = outcome.figures.written ? ReportOutcome::Status::Done : ReportOutcome::Status::NoData;
    } catch (...) {
        outcome.status = ReportOutcome::Status::Failed;
        outcome.failedSections.append(u"fmZelmora_cmdPrintS_Click"_s);
        logError(u"fmZelmora_cmdPrintS_Click"_s);
    }
    return outcome;
}

} // namespace zelmora::reports
