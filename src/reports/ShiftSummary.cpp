/*
 * Reads and lays out the shift summary section: a per-till table, a department breakdown and lines
 * that reconcile the item sums with the POS check total. readShiftSummary builds one shift clause
 * K and reuses it in every query. It reads the tills first, then the check sums, and reads the
 * item sums only when checks exist. It then derives gross, net and deduction and moves any
 * unexplained difference onto the deductions or overpayments. buildShiftSummary draws from those
 * figures and stops after the till table when the section is not complete. addShiftSummary runs
 * the two in order, catching a read failure through attempt and giving notice of a shift without
 * checks.
 */
#include "ShiftReport.h"

#include "ReportCommon.h"
#include "ReportContext.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// The shift clause K; every query of the section reads the checks as c.
// Checks without a business date belong to the current business date.
QString shiftClause(const ReportContext &context, const ShiftRequest &request)
{
    // The date rule matches the shift list's: on the current business date, checks with no OPDate
    // are included.
    const QString date = context.sqlDate(request.businessDate);
    QString k = context.isBusinessDate(request.businessDate)
                    ? u" Where (c.OPDate = "_s + date + u"        OR c.OPDate is NULL ) "_s
                    : u" Where c.OPDate = "_s + date;
    k += u"  And c.BillTime <> '' "_s + u"  And c.ShiftID = "_s + db::sqlString(request.shiftID);
    if (context.shiftReportByPosId)
        k += u"  AND c.POSID = "_s + db::sqlString(context.posId);
    if (!request.cashier.isEmpty())
        k += u"  AND c.UserID = "_s + db::sqlString(request.cashier);
    return k;
}

// An aggregate over no checks still gives one row, all of it NULL.
bool foundNoCheck(const db::Result &sums)
{
    if (sums.eof())
        return true;
    // Any non-null sum means at least one check matched.
    for (int i = 0; i < sums.fieldCount(); ++i) {
        if (!sums.field(i).isNull())
            return false;
    }
    return true;
}

QList<ShiftTillRow> readTills(const ReportContext &context, const QString &k, const QString &cashier,
                              const Decimal &checkTotal)
{
    db::Connection &connection = context.db();
    // The first query only counts the distinct shift and POS pairs, so that the loop below knows
    // which grouped row is the last one.
    int remaining = 0;
    db::Result count = connection.execute(u"SELECT distinct  ShiftID, POSID  "_s + u" FROM OCHECK c "_s + k
                                          + u" Order By ShiftID, POSID"_s);
    for (; !count.eof(); count.next())
        ++remaining;
    count.close();

    db::Result tills = connection.execute(u"SELECT ShiftID, POSID, Sum(Tax) as TaxAmt, Sum(CheckAmt) as SumAmt  "_s
                                          + u" FROM OCHECK c "_s + k + u" GROUP BY ShiftID, POSID"_s
                                          + u" Order By ShiftID, POSID"_s);
    QList<ShiftTillRow> rows;
    // E.g. a check total of 100.00 with tills scaled to 33.33 and 66.66 leaves a rest of 0.01,
    // which the second row takes as 66.67.
    Decimal rest = checkTotal;
    for (; !tills.eof(); tills.next()) {
        Decimal amount = context.scaled(tills.field(u"SumAmt"_s).number());
        rest -= amount;
        // The last row absorbs what scaling each till lost, so the rows add up to the check total.
        if (--remaining == 0)
            amount += rest;
        // With a cashier given, the cashier replaces the POS id in the till column, matching the
        // table's heading.
        const QString till = cashier.isEmpty() ? tills.field(u"POSID"_s).text() : cashier;
        rows.append({tills.field(u"ShiftID"_s).text(), till, amount});
    }
    tills.close();
    return rows;
}

QList<ShiftDepartment> readDepartments(const ReportContext &context, const QString &k, QList<Failure> &failures)
{
    // Rows are gathered and the result closed before any name is looked up, so no statement is
    // left open during the lookups.
    QList<std::pair<QString, Decimal>> rows;
    {
        // This leaves out items of type NI, items of department NI and items with a negative
        // price; readItemSums counts those as advances and markdowns.
        db::Result departments = context.db().execute(
            u"SELECT i.RefKPType as KPType, Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s
            + u"  FROM ORDERI i Left Join Ocheck c "_s + u"    on i.RefCheckNo = c.CheckNo"_s + k
            + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s + u"   AND i.ItemType <> 'NI' "_s
            + u"   AND i.Price >= 0 "_s + u" GROUP BY i.RefKPType"_s + u" Order By i.RefKPType "_s);
        for (; !departments.eof(); departments.next())
            rows.append({departments.field(u"KPType"_s).text(),
                         context.scaled(departments.field(u"SumAmt"_s).number())});
        departments.close();
    }
    QList<ShiftDepartment> named;
    for (const auto &[code, amount] : std::as_const(rows)) {
        // Items without a department code get no row here; their amount shows up in the 其它
        // remainder of the department table.
        if (code.isEmpty())
            continue;
        QString description;
        const bool described = lookUp(failures, FailedStep::DepartmentNames, [&] {
            return db::codeDescription(context.db(), u"KPType"_s, code, description);
        });
        // A department found in the code table shows as code-description; otherwise it shows as
        // the code followed by 部門.
        named.append({described ? code + u"-"_s + description : code + u"部門"_s, amount});
    }
    return named;
}

// The sums of the shift's checks; false when it has none.
bool readCheckSums(const ReportContext &context, const QString &k, ShiftSummaryFigures &f)
{
    db::Result sums = context.db().execute(
        u"SELECT "_s + u"     Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(OrderAmt) as CheckOrderAmt"_s
        + u"   , Sum(Service) as ServiceAmt"_s + u"   , Sum(Discount) as DiscountAmt"_s
        + u"   , Sum(DeductAmt) as DeductAmt"_s + u"   , Sum(PayAmt2) as SumPayAmt2 "_s + u"   , Sum(Tax) as TaxAmt"_s
        + u"   , Sum(CheckAmt) as CheckAmt"_s + u" FROM OCHECK c "_s + k);
    // With no checks, every figure stays zero and the item sums are not read.
    if (foundNoCheck(sums))
        return false;
    f.service = context.scaled(sums.field(u"ServiceAmt"_s).number());
    f.discount = context.scaled(sums.field(u"DiscountAmt"_s).number());
    // The sum of Tax is taken as the overpayment, and readShiftSummary may add a difference to it.
    f.overpayment = context.scaled(sums.field(u"TaxAmt"_s).number());
    f.checkDeduction = context.scaled(sums.field(u"DeductAmt"_s).number());
    sums.close();
    return true;
}

void readItemSums(const ReportContext &context, const QString &k, ShiftSummaryFigures &f, QList<Failure> &failures)
{
    // Uses the same filter as readDepartments, so the listed departments plus the uncoded
    // remainder add up to this total.
    f.departmentTotal = context.scaled(context.readSum(
        u"SELECT Sum(i.Amt) as SumAmt "_s + u"  FROM ORDERI i Left Join Ocheck c "_s + u"    on i.RefCheckNo = c.CheckNo"_s
            + k + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s + u"   AND i.ItemType <> 'NI' "_s
            + u"   AND i.Price >= 0 "_s,
        u"SumAmt"_s));
    f.departments = readDepartments(context, k, failures);
    const QString throughCheck = u"  FROM ORDERI i LEFT JOIN OCHECK c "_s + u"    ON i.RefCheckNo = c.CheckNo "_s;
    // Markdowns: items with a negative price and a department code.
    f.markdown = context.scaled(context.readSum(u"SELECT Sum(i.Qty) as SumQty"_s + u"   , Sum(i.Amt) as SumAmt"_s
                                                    + throughCheck + k + u"   AND i.Price < 0 "_s
                                                    + u"   AND i.RefKPType <> '' "_s,
                                                u"SumAmt"_s));
    // Advances: NI items with a price of zero or above.
    f.advance = context.scaled(context.readSum(u"SELECT  Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s + throughCheck
                                                   + k + u"   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "_s
                                                   + u"   AND i.Price >= 0 "_s,
                                               u"SumAmt"_s));
    // Expenses: items whose name starts with 支出.
    f.expenses = context.scaled(context.readSum(
        u"SELECT sum( i.Amt ) as sumAmt "_s + throughCheck + k + u"  AND left(i.ItemName, 2) = '支出' "_s, u"sumAmt"_s));
}

} // namespace

void readShiftSummary(const ReportContext &context, const ShiftRequest &request, const Decimal &checkTotal,
                      ShiftSummaryFigures &f, QList<Failure> &failures)
{
    // Reset, so that a reused struct carries nothing over.
    f = {};
    const QString k = shiftClause(context, request);
    f.tills = readTills(context, k, request.cashier, checkTotal);
    // Set before the check sums, so that a later failure still leaves a till table to show.
    f.tillsRead = true;
    if (!readCheckSums(context, k, f))
        return;
    readItemSums(context, k, f, failures);
    // E.g. service 50, departments 1000, markdown -30, discount 20 and check deduction 10 give
    // gross 1050, net 1000 and deduction -40. With no advance or expenses and a check total of
    // 980, the difference is 20, which is added to the overpayment.
    f.gross = f.service + f.departmentTotal;
    f.net = f.markdown + f.gross - f.discount;
    f.deduction = f.markdown - f.checkDeduction;
    // Whatever the items do not explain of the check total lands on the
    // deductions (below) or the overpayments (above).
    const Decimal difference = checkTotal - (f.deduction + f.advance + f.expenses + f.net);
    if (difference < Decimal())
        f.deduction += difference;
    else
        f.overpayment += difference;
    // This is reached only when every read has succeeded.
    f.complete = true;
}

} // namespace zelmora::reports

namespace zelmora::reports {

namespace {

void buildTillTable(output::ModelBuilder &b, const ReportContext &context, const ShiftRequest &request,
                    const ShiftSummaryFigures &s)
{
    // The second column's heading follows the cashier rule of readTills.
    output::Table &table = b.table(u"tills"_s,
                                   {{u"班別"_s, output::Align::Left, 1000},
                                    {request.cashier.isEmpty() ? u"POSID"_s : u"收銀員"_s, output::Align::Left, 1000},
                                    {u"結帳金額"_s, output::Align::Right, 1200}},
                                   true);
    for (const ShiftTillRow &row : s.tills)
        table.rows.append({output::Cell::text(row.shift), output::Cell::text(row.till),
                           output::Cell::amount(row.amount, context.amount(row.amount))});
}

void buildDepartmentTable(output::ModelBuilder &b, const ReportContext &context, const ShiftSummaryFigures &s)
{
    output::Table &table = b.table(u"departments"_s,
                                   {{u"部門別"_s, output::Align::Left, 1550},
                                    {u"金額"_s, output::Align::Right, 1050},
                                    {u"比率"_s, output::Align::Right, 600}},
                                   true);
    // Shares are computed only for a positive department total, so there is never a division by
    // zero.
    const bool hasShares = s.departmentTotal > Decimal();
    const auto addRow = [&](const QString &name, const Decimal &amount, const std::optional<Decimal> &share) {
        const QString shown = share ? share->format(u"00"_s) : QString();
        table.rows.append({output::Cell::text(name), output::Cell::amount(amount, context.amount(amount)),
                           share ? output::Cell::share(*share, shown + u"%"_s) : output::Cell::empty(u"%"_s)});
    };
    Decimal listed;
    // E.g. 123.45 of a total of 1000 gives 12345 / 1000, rounded to 12.3.
    for (const ShiftDepartment &d : s.departments) {
        listed += d.amount;
        // A percentage to one decimal, rounded half up; "00" then shows it whole.
        addRow(d.name, d.amount,
               hasShares ? std::optional((d.amount * Decimal(100)).divRoundHalfUp(s.departmentTotal, 1))
                         : std::nullopt);
    }
    // This covers whatever the coded departments do not, such as uncoded items. A remainder of
    // Decimal::fromUnits(1) or less is not shown, and its share is floored rather than rounded.
    const Decimal other = s.departmentTotal - listed;
    // With a department total of zero or below there is no share to show.
    if (other > Decimal::fromUnits(1))
        addRow(u"其它"_s, other,
               hasShares ? std::optional((other * Decimal(100)).divFloor(s.departmentTotal)) : std::nullopt);
}

// The lines from the department total to the net.
void buildRevenue(output::ModelBuilder &b, const ReportContext &context, const ShiftSummaryFigures &s)
{
    b.space(50);
    b.figure(u"各部門合計"_s, s.departmentTotal, u"    各部門合計: "_s + context.padded(s.departmentTotal, 10));
    // The service line appears only when there is service.
    if (s.service > Decimal()) {
        b.space(50);
        b.figure(u"服務費"_s, s.service, u"        服務費: "_s + context.padded(s.service, 10));
    }
    b.rule(3200);
    b.style.bold = true;
    b.space(100);
    b.plainFigure(u"營收總額"_s, s.gross, u"    營收總額: "_s + context.padded(s.gross, 11));
    b.space(100);
    b.style.bold = true;
    b.space(100);
    b.figure(u"折價合計"_s, s.markdown, u"    折價合計: "_s + context.amount(s.markdown));
    // The discount is subtracted in the net, so it is shown negated.
    b.figure(u"折扣合計"_s, -s.discount, u"    折扣合計: "_s + context.amount(-s.discount));
    b.rule(3200);
    b.space(100);
    b.figure(u"營收淨額"_s, s.net, u"    營收淨額: "_s + context.padded(s.net, 11));
    b.space(100);
}

// The lines from the net to the POS total.
void buildSettlement(output::ModelBuilder &b, const ReportContext &context, const ShiftSummaryFigures &s,
                     const Decimal &checkTotal)
{
    // The overpayment line and the check deduction line, labelled by the context, appear only when
    // there is a check deduction.
    if (s.checkDeduction > Decimal()) {
        b.space(100);
        b.figure(u"溢收合計"_s, s.overpayment, u"    溢收合計: "_s + context.amount(s.overpayment));
        b.space(100);
        b.figure(context.deductLabel, -s.checkDeduction, context.deductLabel + u": "_s + context.amount(-s.checkDeduction));
    }
    b.space(100);
    b.figure(u"扣抵合計"_s, s.deduction, u"    扣抵合計: "_s + context.amount(s.deduction));
    b.space(100);
    // The advance line appears only when it is positive.
    if (s.advance > Decimal()) {
        b.space(100);
        b.figure(u"預收代收"_s, s.advance, u"    預收代收: "_s + context.amount(s.advance));
        b.space(100);
    }
    b.figure(u"支出合計"_s, s.expenses, u"    支出合計: "_s + context.amount(s.expenses));
    b.space(50);
    b.rule(3200);
    b.space(100);
    // The POS total is the list's scaled check total, the figure the difference in
    // readShiftSummary was balanced against.
    b.figure(u"POS結帳總額"_s, checkTotal, u" POS結帳總額: "_s + context.padded(checkTotal, 11));
    b.style.bold = false;
    b.space(100);
}

} // namespace

void buildShiftSummary(output::ModelBuilder &b, const ReportContext &context, const ShiftRequest &request,
                       const ShiftSummaryFigures &summary, const Decimal &checkTotal)
{
    // Without tills read, the section draws nothing at all.
    if (!summary.tillsRead)
        return;
    b.pageBreakPastFirst();
    b.style.size = 9;
    b.style.bold = false;
    b.line(u"印單時間: "_s + context.now().toString(u"yyyy/MM/dd HH:mm"_s));
    b.style.size = 11;
    b.style.bold = true;
    buildTillTable(b, context, request, summary);
    b.space(100);
    // A failed section shows what it read before it failed.
    if (!summary.complete)
        return;
    b.style.bold = false;
    b.space(100);
    buildDepartmentTable(b, context, summary);
    buildRevenue(b, context, summary);
    buildSettlement(b, context, summary, checkTotal);
}

ShiftSummaryFigures addShiftSummary(output::ModelBuilder &builder, const ReportContext &context,
                                    const ShiftRequest &request, const Decimal &checkTotal, QList<Failure> &failures)
{
    ShiftSummaryFigures summary;
    // When the read throws, attempt returns the failure; the summary keeps what was read before it
    // and is marked failed and not complete.
    if (const auto failure = attempt(FailedStep::ShiftSummary, [&] {
            readShiftSummary(context, request, checkTotal, summary, failures);
        })) {
        summary.complete = false;
        summary.failed = true;
        failures.append(*failure);
    } else if (!summary.complete) {
        context.showNotice(u"沒有當班交易資料"_s, 20);
    }
    // Built in every case; buildShiftSummary decides how much to draw.
    buildShiftSummary(builder, context, request, summary, checkTotal);
    return summary;
}

} // namespace zelmora::reports
