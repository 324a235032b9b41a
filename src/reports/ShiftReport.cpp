#include "ShiftReport.h"

#include "ReportCommon.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ProgressMessages.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/Logs.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

const QString kCrLf = u"\r\n"_s;

bool byPosId()
{
    return app().report.ShiftReportByPOSID == u"Y"_s;
}

// The shift clause K; every query of the section reads the checks as c.
// Checks without a business date belong to the current business date.
QString shiftClause(const QDate &businessDate, const QString &shiftID, const QString &cashier)
{
    const QString date = db::sqlDate(businessDate);
    QString k = isCurrentBusinessDate(businessDate)
                    ? u" Where (c.OPDate = "_s + date + u"        OR c.OPDate is NULL ) "_s
                    : u" Where c.OPDate = "_s + date;
    k += u"  And c.BillTime <> '' "_s + u"  And c.ShiftID = "_s + db::sqlString(shiftID);
    if (byPosId())
        k += u"  AND c.POSID = "_s + db::sqlString(app().suite.posId);
    if (!cashier.isEmpty())
        k += u"  AND c.UserID = "_s + db::sqlString(cashier);
    return k;
}

// An aggregate over no checks still gives one row, all of it NULL.
bool foundNoCheck(const db::Result &sums)
{
    if (sums.eof())
        return true;
    for (int i = 0; i < sums.fieldCount(); ++i) {
        if (!sums.field(i).isNull())
            return false;
    }
    return true;
}

void writeTillTable(output::ReportPage &page, const QString &k, const QString &cashier, const Decimal &checkTotal,
                    ShiftSummaryFigures &figures)
{
    db::Connection &connection = db::shared();

    int remaining = 0;
    db::Result count = connection.execute(u"SELECT distinct  ShiftID, POSID  "_s + u" FROM OCHECK c "_s + k
                                          + u" Order By ShiftID, POSID"_s);
    for (; !count.eof(); count.next())
        ++remaining;
    count.close();

    db::Result tills = connection.execute(u"SELECT ShiftID, POSID, Sum(Tax) as TaxAmt, Sum(CheckAmt) as SumAmt  "_s
                                          + u" FROM OCHECK c "_s + k + u" GROUP BY ShiftID, POSID"_s
                                          + u" Order By ShiftID, POSID"_s);

    const QString format = u"<1000#<1000#>1200;"_s;
    const QString header = cashier.isEmpty() ? u"班別#POSID#結帳金額;"_s : u"班別#收銀員#結帳金額;"_s;
    page.addTable(format, u""_s, header);

    Decimal rest = checkTotal;
    for (; !tills.eof(); tills.next()) {
        const QString shift = tills.field(u"ShiftID"_s).text();
        const QString till = tills.field(u"POSID"_s).text();
        Decimal amount = scaled(tills.field(u"SumAmt"_s).number());
        rest -= amount;
        // The last row absorbs what scaling each till lost, so the rows add up to the check total.
        if (--remaining == 0)
            amount += rest;
        const QString middle = cashier.isEmpty() ? till : cashier;
        page.addTable(format, header, shift + u"#"_s + middle + u"#"_s + Format(amount) + u"#"_s, std::nullopt,
                      std::nullopt, true);
        figures.tills.append({shift, middle, amount});
    }
    tills.close();
}

void writeDepartmentTable(output::ReportPage &page, const QString &k, const Decimal &departmentTotal)
{
    db::Result departments = db::shared().execute(
        u"SELECT i.RefKPType as KPType, Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s
        + u"  FROM ORDERI i Left Join Ocheck c "_s + u"    on i.RefCheckNo = c.CheckNo"_s + k
        + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s + u"   AND i.Price >= 0 "_s
        + u" GROUP BY i.RefKPType"_s + u" Order By i.RefKPType "_s);

    const QString format = u"<1550#>1050#>600;"_s;
    const QString header = u"部門別#金額#比率;"_s;
    page.addTable(format, u""_s, header);

    const bool hasShares = departmentTotal > Decimal();
    Decimal listed;
    for (; !departments.eof(); departments.next()) {
        const QString code = departments.field(u"KPType"_s).text();
        const Decimal amount = scaled(departments.field(u"SumAmt"_s).number());
        if (code.isEmpty())
            continue;
        QString description;
        const QString name = db::codeDescription(u"KPType"_s, code, description) ? code + u"-"_s + description
                                                                            : code + u"部門"_s;
        // A percentage to one decimal, rounded half up; "00" then shows it whole.
        const QString share =
            hasShares ? (amount * Decimal(100)).divRoundHalfUp(departmentTotal, 1).format(u"00"_s) : QString();
        listed += amount;
        page.addTable(format, header, name + u"#"_s + Format(amount) + u"#"_s + share + u"%#"_s, std::nullopt,
                      std::nullopt, true);
    }
    departments.close();

    const Decimal other = departmentTotal - listed;
    if (other > Decimal::fromUnits(1)) {
        // With a department total of zero or below there is no share to show.
        const QString share = hasShares ? (other * Decimal(100)).divFloor(departmentTotal).format(u"00"_s) : QString();
        page.addTable(format, header, u"其它"_s + u"#"_s + Format(other) + u"#"_s + share + u"%#"_s, std::nullopt,
                      std::nullopt, true);
    }
}

} // namespace

ShiftSummaryFigures writeShiftSummary(output::ReportTarget &window, const QDate &businessDate, const QString &shiftID,
                                      const QString &cashier, const Decimal &checkTotal)
{
    ShiftSummaryFigures figures;
    output::ReportPage &page = window.page;
    try {
        if (page.pageCount() > 1)
            page.newPage();

        page.setFontSize(9);
        page.setFontBold(false);
        page.writeParagraph(u"印單時間: "_s + now().toString(u"yyyy/MM/dd HH:mm"_s));
        page.setFontSize(11);
        page.setFontBold(true);

        const QString k = shiftClause(businessDate, shiftID, cashier);
        writeTillTable(page, k, cashier, checkTotal, figures);
        down(page, 100);

        db::Connection &connection = db::shared();
        db::Result sums = connection.execute(
            u"SELECT "_s + u"     Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(OrderAmt) as CheckOrderAmt"_s
            + u"   , Sum(Service) as ServiceAmt"_s + u"   , Sum(Discount) as DiscountAmt"_s
            + u"   , Sum(DeductAmt) as DeductAmt"_s + u"   , Sum(PayAmt2) as SumPayAmt2 "_s
            + u"   , Sum(Tax) as TaxAmt"_s + u"   , Sum(CheckAmt) as CheckAmt"_s + u" FROM OCHECK c "_s + k);
        if (foundNoCheck(sums)) {
            sums.close();
            ui().showMessageWindow(u"沒有當班交易資料"_s, 20);
            return figures;
        }
        const Decimal service = scaled(sums.field(u"ServiceAmt"_s).number());
        const Decimal discount = scaled(sums.field(u"DiscountAmt"_s).number());
        Decimal overpayment = scaled(sums.field(u"TaxAmt"_s).number());
        const Decimal checkDeduction = scaled(sums.field(u"DeductAmt"_s).number());
        sums.close();

        page.setFontSize(11);
        page.setFontBold(false);
        down(page, 100);

        const Decimal departmentTotal = scaled(readSum(
            u"SELECT Sum(i.Amt) as SumAmt "_s + u"  FROM ORDERI i Left Join Ocheck c "_s
                + u"    on i.RefCheckNo = c.CheckNo"_s + k + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s
                + u"   AND i.ItemType <> 'NI' "_s + u"   AND i.Price >= 0 "_s,
            u"SumAmt"_s));
        writeDepartmentTable(page, k, departmentTotal);

        down(page, 50);
        page.writeParagraph(u"    各部門合計: "_s + pad(departmentTotal, 10));
        if (service > Decimal()) {
            down(page, 50);
            page.writeParagraph(u"        服務費: "_s + pad(service, 10));
        }

        const Decimal gross = service + departmentTotal;
        rule(page, 3200);
        page.setFontBold(true);
        down(page, 100);
        page.writeText(u"    營收總額: "_s + pad(gross, 11) + kCrLf);
        down(page, 100);
        page.setFontBold(false);

        const QString throughCheck = u"  FROM ORDERI i LEFT JOIN OCHECK c "_s + u"    ON i.RefCheckNo = c.CheckNo "_s;
        const QString markdownSql = u"SELECT Sum(i.Qty) as SumQty"_s + u"   , Sum(i.Amt) as SumAmt"_s + throughCheck + k
                                    + u"   AND i.Price < 0 "_s + u"   AND i.RefKPType <> '' "_s;
        page.setFontSize(10);
        page.setFontBold(false);
        const Decimal markdown = scaled(readSum(markdownSql, u"SumAmt"_s));

        page.setFontSize(11);
        page.setFontBold(true);
        down(page, 100);
        page.writeParagraph(u"    折價合計: "_s + Format(markdown));
        page.writeParagraph(u"    折扣合計: "_s + Format(-discount));

        const Decimal net = markdown + gross - discount;
        rule(page, 3200);
        page.setFontBold(true);
        down(page, 100);
        page.writeParagraph(u"    營收淨額: "_s + pad(net, 11));
        down(page, 100);

        Decimal deduction = markdown - checkDeduction;
        const Decimal advance = scaled(
            readSum(u"SELECT  Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s + throughCheck + k
                        + u"   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "_s + u"   AND i.Price >= 0 "_s,
                    u"SumAmt"_s));
        const Decimal expenses = scaled(readSum(u"SELECT sum( i.Amt ) as sumAmt "_s + throughCheck + k
                                                    + u"  AND left(i.ItemName, 2) = '支出' "_s,
                                                u"sumAmt"_s));

        const Decimal difference = checkTotal - (deduction + advance + expenses + net);
        if (difference < Decimal())
            deduction += difference;
        else
            overpayment += difference;

        page.setFontSize(11);
        page.setFontBold(true);
        if (checkDeduction > Decimal()) {
            down(page, 100);
            page.writeParagraph(u"    溢收合計: "_s + Format(overpayment));
            down(page, 100);
            page.writeParagraph(app().suite.deductLabel + u": "_s + Format(-checkDeduction));
        }
        down(page, 100);
        page.writeParagraph(u"    扣抵合計: "_s + Format(deduction));
        down(page, 100);
        if (advance > Decimal()) {
            down(page, 100);
            page.writeParagraph(u"    預收代收: "_s + Format(advance));
            down(page, 100);
        }
        page.writeParagraph(u"    支出合計: "_s + Format(expenses));
        down(page, 50);
        rule(page, 3200);
        page.setFontSize(11);
        page.setFontBold(true);
        down(page, 100);
        page.writeParagraph(u" POS結帳總額: "_s + pad(checkTotal, 11));
        page.setFontBold(false);
        down(page, 100);

        figures.service = service;
        figures.discount = discount;
        figures.overpayment = overpayment;
        figures.checkDeduction = checkDeduction;
        figures.departmentTotal = departmentTotal;
        figures.gross = gross;
        figures.markdown = markdown;
        figures.net = net;
        figures.deduction = deduction;
        figures.advance = advance;
        figures.expenses = expenses;
        figures.complete = true;
    } catch (...) {
        logError(u"ShiftSummary"_s);
        figures.failed = true;
    }
    return figures;
}

namespace {

// Reads the shift list into the totals; false when the list is empty.
bool readShiftList(const QDate &businessDate, const QString &shiftID, const QString &cashier,
                   ShiftListTotals &totals)
{
    const QString date = db::sqlDate(businessDate);
    QString sql = u" SELECT   CheckNo, BillTime, CheckDate, OrderAmt, "_s + u"  CustTotal, CheckAmt, CashAmt, DeductAmt, "_s
                  + u"  PayAmt1, PayAmt2, PayAmt3, PayAmt4, DelMark,  "_s
                  + u" PayType, (CheckAmt-CashAmt) as PayTypeAmt, Remark, CustNo, VIPNo "_s + u"  From OCHECK "_s;
    sql += isCurrentBusinessDate(businessDate) ? u" Where (OPDate = "_s + date + u"        OR OPDate is NULL ) "_s
                                               : u" Where OPDate = "_s + date;
    sql += u"   AND BillTime <> '' "_s + u"   And ShiftID = "_s + db::sqlString(shiftID);
    if (byPosId())
        sql += u"   AND POSID = "_s + db::sqlString(app().suite.posId);
    if (!cashier.isEmpty())
        sql += u"   AND UserID = "_s + db::sqlString(cashier);
    sql += u"   ORDER BY CHECKNO "_s;

    db::Result checks = db::shared().execute(sql);
    if (checks.eof())
        return false;

    Decimal checkTotal;
    std::array<Decimal, 4> amounts;
    Decimal other;
    for (; !checks.eof(); checks.next()) {
        ++totals.count;
        totals.customers += checks.field(u"CustTotal"_s).number();
        const Decimal checkAmt = checks.field(u"CheckAmt"_s).number();
        checkTotal += checkAmt;
        const QString payType = checks.field(u"PayType"_s).text();
        const Decimal nonCash = checkAmt - checks.field(u"CashAmt"_s).number();
        if (payType.isEmpty())
            continue;
        if (payType == u"X"_s) {
            for (int i = 0; i < 4; ++i)
                amounts[i] += checks.field(u"PayAmt"_s + QString::number(i + 1)).number();
        } else if (payType.size() == 1 && payType.at(0) >= u'1' && payType.at(0) <= u'4') {
            amounts[payType.at(0).unicode() - u'1'] += nonCash;
        } else {
            other += nonCash;
        }
    }
    checks.close();

    totals.checkTotalRead = checkTotal;
    totals.checkTotal = scaled(checkTotal);
    totals.cash = totals.checkTotal;
    for (int i = 0; i < 4; ++i) {
        totals.amounts[i] = scaled(amounts[i]);
        totals.cash -= totals.amounts[i];
    }
    totals.other = scaled(other);
    totals.cash -= totals.other;
    return true;
}

} // namespace

ShiftOutcome runShiftReport(const ShiftRequest &request, output::ReportTarget &target, const ReportOptions &options)
{
    ShiftOutcome outcome;
    const QString shiftID = request.shiftID.trimmed();
    if (shiftID.isEmpty()) {
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = u"請選擇班別"_s;
        output::showProgressMessage(ui().progressLine(), outcome.message);
        return outcome;
    }
    ReportRun run(target, options);
    if (!run.admit(outcome, ReportRun::MissingPrinter::RefuseNotSet))
        return outcome;
    try {
        const QDate &businessDate = request.businessDate;
        const QString &cashier = request.cashier;
        QString shiftName = shiftID;
        db::getShiftName(shiftID, shiftName);

        QString name1, name2, name3, name4;
        db::mainPaymentTypeNames(name1, name2, name3, &name4);

        ShiftListTotals &totals = outcome.figures.list;
        if (!readShiftList(businessDate, shiftID, cashier, totals)) {
            outcome.status = ReportOutcome::Status::NoData;
            outcome.message = u"沒有找到該班次資料.."_s;
            output::showProgressMessage(ui().progressLine(), outcome.message);
            return outcome;
        }

        run.startPage(std::nullopt, u"#;"_s);
        output::ReportPage &page = target.page;
        page.setMarginLeft(350);
        page.setMarginRight(350);
        page.setMarginTop(700);
        page.setFontName(u"細明體"_s);
        page.setFontBold(true);
        page.setSpacing(100, 20);
        page.setFontBold(true);
        page.setFontSize(12);
        page.setTextAlign(7);

        const bool wholeDay = request.shownShiftName.toUpper() == u"SR"_s;
        page.writeParagraph(wholeDay ? u"日收銀報表"_s : u"交  班  表"_s + u" - "_s + shiftName);
        page.setTextAlign(0);

        page.writeParagraph(u"店名: "_s + app().suite.storeName);
        page.writeParagraph(u"營業日期: "_s + db::displayDate(businessDate));
        down(page, 100);

        outcome.figures.summary = writeShiftSummary(target, businessDate, shiftID, cashier, totals.checkTotal);
        if (outcome.figures.summary.failed)
            outcome.failures.append({u"ShiftSummary"_s, {}});

        down(page, 200);
        page.setFontBold(false);
        page.setFontSize(10);
        page.setTextAlign(7);
        page.addTable(u"^2500;"_s, u""_s,
                      u"帳單共"_s + QString::number(totals.count) + u"筆, "_s + u"總客數:"_s
                          + totals.customers.format(u"#,##0"_s) + u";"_s);

        page.setTextAlign(7);
        page.setFontSize(12);
        down(page, 200);

        const QString format = u"<1800#>1500;"_s;
        const auto payLine = [&](const QString &label, const Decimal &amount) {
            page.addTable(format, u""_s, label + u"#"_s + Format(amount) + u";"_s);
        };
        payLine(u"  現金收入"_s, totals.cash);
        payLine(db::padBytes(name1, 10), totals.amounts[0]);
        payLine(db::padBytes(name2, 10), totals.amounts[1]);
        payLine(db::padBytes(name3, 10), totals.amounts[2]);
        if (!(name4.isEmpty() && totals.amounts[3].isZero()))
            payLine(db::padBytes(name4, 10), totals.amounts[3]);
        payLine(u"  其他合計"_s, totals.other);
        payLine(u"營業總金額"_s, totals.checkTotal);

        page.setFontSize(10);
        down(page, 350);
        page.setTextAlign(7);

        QString signature;
        db::getParamValue(u"Sign0213"_s, signature);
        signature = signature.trimmed();
        if (!signature.isEmpty()) {
            page.setFontSize(10);
            page.setFontBold(true);
            page.writeParagraph(u""_s);
            page.writeParagraph(signature);
        } else if (!wholeDay) {
            page.writeText(u"交班: _______ 接班: _______"_s + kCrLf);
        }

        down(page, 300);
        page.writeParagraph(u"營業日: "_s + db::displayDate(businessDate) + u"("_s + db::chineseWeekday(businessDate) +
                            u")"_s);
        outcome.status = ReportOutcome::Status::Done;
    } catch (...) {
        outcome.status = ReportOutcome::Status::Failed;
        outcome.failures.append({u"fmQN0213_PrintShiftRptS"_s, currentErrorInfo()});
        logError(u"fmQN0213_PrintShiftRptS"_s);
    }
    return outcome;
}

} // namespace zelmora::reports
