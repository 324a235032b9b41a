/*
 * Computes and lays out the daily summary's department and revenue block. readDailySummary reads
 * the day's check sums from OCHECK, then the department, markdown, deduction, expense and advance
 * totals from the item rows. It derives gross and net from them, then lets reconcile push whatever
 * the given check total leaves unexplained onto the deductions or the overpayments.
 * buildDailySummary writes the department table, the gross-to-net lines and the net-to-POS-total
 * lines from that one struct, in that order. It writes nothing unless readDailySummary got to its
 * end and set written.
 */
#include "DailyReport.h"

#include "ReportCommon.h"
#include "ReportContext.h"
#include "db/Connection.h"
#include "db/Lookups.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

// Returns part's whole-number percentage of whole, rounded down and formatted with the "00"
// pattern. When whole is zero or negative it returns an empty string, which callers turn into an
// empty cell. Example: part 250 of whole 1000 gives 25000 divFloor 1000 = 25.
QString salesShare(const Decimal &part, const Decimal &whole)
{
    if (whole <= Decimal(0))
        return {};
    return (part * Decimal(100)).divFloor(whole).format(u"00"_s);
}

namespace {

// Builds one row of check-level sums for the business date, counting only checks that have a bill
// time. The date arrives already made into an SQL literal by context.sqlDate.
QString sqlDaySums(const QString &date)
{
    return u"SELECT "_s + u"     Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(OrderAmt) as CheckOrderAmt"_s
           + u"   , Sum(Service) as ServiceAmt"_s + u"   , Sum(Discount) as DiscountAmt"_s
           + u"   , Sum(DeductAmt) as DeductAmt"_s + u"   , Sum(CashAmt) as SumCashAmt "_s
           + u"   , Sum(PayAmt1) as SumPayAmt1 "_s + u"   , Sum(PayAmt2) as SumPayAmt2 "_s
           + u"   , Sum(PayAmt3) as SumPayAmt3 "_s + u"   , Sum(PayAmt4) as SumPayAmt4 "_s
           + u"   , Sum(Tax) as TaxAmt"_s + u"   , Sum(CheckAmt) as CheckAmt"_s + u" From OCHECK"_s
           + u" Where OPDate = "_s + date + u"   AND BillTime <> '' "_s;
}

// Sums item amounts per print type for the day's billed checks. It leaves out items whose type or
// print type is 'NI', which sqlAdvanceReceipts reads, and every negative-price item. A NULL print
// type is kept and groups under a NULL code.
QString sqlDepartments(const QString &date)
{
    return u"SELECT i.RefKPType as KPType, Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s
           + u"  FROM ORDERI i Left Join Ocheck c "_s + u"    on i.RefCheckNo = c.CheckNo"_s
           + u" Where c.OPDate = "_s + date + u"   AND c.BillTime <> '' "_s
           + u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s + u"   AND i.ItemType <> 'NI' "_s
           + u"   AND i.Price >= 0 "_s + u" GROUP BY i.RefKPType"_s + u" Order BY i.RefKPType"_s;
}

// Sums negative-price items on a check that have no print type, leaving out items whose name
// starts with '支出'.
QString sqlDeductions(const QString &date)
{
    return u"SELECT  Sum(Qty) as SumQty, Sum(Amt) as SumAmt"_s + u" From ORDERI"_s + u" Where OPDate = "_s + date
           + u"   AND RefCheckNo <> ''"_s + u"   AND Price < 0 "_s + u"   AND (RefKPType is NULL or RefKPType = '' ) "_s
           + u"   AND left(ItemName, 2) <> '支出' "_s;
}

// Sums non-negative items marked 'NI' by print type or item type, which is the part sqlDepartments
// leaves out.
QString sqlAdvanceReceipts(const QString &date)
{
    return u"SELECT  Sum(i.Qty) as SumQty, Sum(i.Amt) as SumAmt "_s + u"  FROM ORDERI i "_s + u" Where i.OPDate = "_s
           + date + u"   AND i.RefCheckNo <> ''"_s + u"   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "_s
           + u"   AND i.Price >= 0 "_s;
}

// The departments with a code, named by their description where there is one.
QList<DepartmentAmount> readDepartments(const ReportContext &context, const QString &date, QList<Failure> &failures)
{
    struct Row
    {
        QString code;
        Decimal amount;
    };
    // Read the rows before the name lookups run their own statements.
    QList<Row> rows;
    {
        db::Result result = context.db().execute(sqlDepartments(date));
        for (; !result.eof(); result.next())
            rows.append({result.field(u"KPType"_s).text(), context.scaled(result.field(u"SumAmt"_s).number())});
        result.close();
    }
    QList<DepartmentAmount> departments;
    for (const Row &row : std::as_const(rows)) {
        // A row with an empty code, the NULL group included, gets no line. Its amount stays in
        // departmentTotal but not in listedDepartments, so it ends up in the table's remainder
        // row.
        if (row.code.isEmpty())
            continue;
        QString dscp;
        // A failed lookup is recorded under DepartmentNames, and the row then falls back to its
        // code followed by "部門".
        const bool described = lookUp(failures, FailedStep::DepartmentNames, [&] {
            return db::codeDescription(context.db(), u"KPTYPE"_s, row.code, dscp);
        });
        departments.append({described ? row.code + u"-"_s + dscp : row.code + u"部門"_s, row.amount});
    }
    return departments;
}

// Whatever the items do not explain of the check total lands on the
// deductions (below) or the overpayments (above).
void reconcile(DailySummaryAmounts &out, const Decimal &checkTotal)
{
    // Example: a check total of 1000 against deduction -20 and net 1000, with the others zero,
    // gives a difference of 20, added to the overpayment. A check total of 950 gives -70, added to
    // the deduction.
    const Decimal difference = checkTotal - (out.expenses + out.deduction + out.advance + out.overpayment + out.net);
    if (difference < Decimal(0))
        out.deduction += difference;
    else
        out.overpayment += difference;
    // Expenses are left out of the POS total even though the difference above counts them.
    out.posTotal = out.deduction + out.advance + out.overpayment + out.net;
}

} // namespace

DailySummaryAmounts readDailySummary(const ReportContext &context, const QDate &opDate, const Decimal &checkTotal,
                                     QList<Failure> &failures)
{
    DailySummaryAmounts out;
    const QString date = context.sqlDate(opDate);
    {
        db::Result sums = context.db().execute(sqlDaySums(date));
        // With no sums row, hasSums and written stay false, so buildDailySummary writes nothing
        // for the day.
        if (sums.eof())
            return out;
        out.service = context.scaled(sums.field(u"ServiceAmt"_s).number());
        out.discount = context.scaled(sums.field(u"DiscountAmt"_s).number());
        out.overpayment = context.scaled(sums.field(u"TaxAmt"_s).number());
        sums.close();
    }
    out.hasSums = true;
    // departmentTotal comes from its own statement and can exceed the named departments' sum; the
    // table shows that gap as "其它".
    out.departmentTotal = context.scaled(context.readSum(sqlDepartmentTotal(date), u"SumAmt"_s));
    out.departments = readDepartments(context, date, failures);
    for (const DepartmentAmount &d : std::as_const(out.departments))
        out.listedDepartments += d.amount;
    out.gross = out.departmentTotal + out.service;
    out.markdown = context.scaled(context.readSum(sqlMarkdownTotal(date), u"SumAmt"_s));
    // Example: departments 900 plus service 100 give gross 1000; a markdown of -30 and a discount
    // of 20 then give net 950.
    out.net = out.gross + out.markdown - out.discount;
    out.deduction = context.scaled(context.readSum(sqlDeductions(date), u"SumAmt"_s));
    out.expenses = context.scaled(context.readSum(sqlExpenses(date), u"SumAmt"_s));
    out.advance = context.scaled(context.readSum(sqlAdvanceReceipts(date), u"SumAmt"_s));
    // reconcile adds up fields that are all set above, so it has to run last.
    reconcile(out, checkTotal);
    out.written = true;
    return out;
}

namespace {

void buildDepartmentTable(output::ModelBuilder &b, const ReportContext &context, const DailySummaryAmounts &s)
{
    // The amount column is wider when custApp reads "8X21" in any letter case.
    const int amountWidth = context.custApp.toUpper() == u"8X21"_s ? 1250 : 1050;
    output::Table &table = b.table(u"departments"_s,
                                   {{u"部門別"_s, output::Align::Left, 1550},
                                    {u"金額"_s, output::Align::Right, amountWidth},
                                    {u"比率"_s, output::Align::Right, 600}},
                                   true);
    const auto addRow = [&](const QString &name, const Decimal &amount) {
        const QString percent = salesShare(amount, s.departmentTotal);
        table.rows.append({output::Cell::text(name), output::Cell::amount(amount, context.amount(amount)),
                           percent.isEmpty() ? output::Cell::empty(u"%"_s)
                                             : output::Cell::share(Decimal::fromText(percent), percent + u"%"_s)});
    };
    for (const DepartmentAmount &d : s.departments)
        addRow(d.name, d.amount);
    // This is the part of departmentTotal that no listed row carries. Only a remainder above
    // Decimal::fromUnits(1) gets a row.
    const Decimal rest = s.departmentTotal - s.listedDepartments;
    if (rest > Decimal::fromUnits(1))
        addRow(u"其它"_s, rest);
}

// The lines from the gross to the net.
void buildRevenue(output::ModelBuilder &b, const ReportContext &context, const DailySummaryAmounts &s)
{
    b.rule(3200);
    b.style.bold = true;
    b.space(100);
    b.exportBreak();
    b.figure(u"營收總額"_s, s.gross, u"    營收總額: "_s + context.padded(s.gross, 11));
    b.exportBreak();

    b.style.size = 11;
    b.space(100);
    b.figure(u"折價合計"_s, s.markdown, u"    折價合計: "_s + context.amount(s.markdown));
    b.exportBreak();
    // The extra gap comes only with a positive discount. The discount line itself is always
    // written, negated.
    if (s.discount > Decimal(0))
        b.space(100);
    b.figure(u"折扣合計"_s, -s.discount, u"    折扣合計: "_s + context.amount(-s.discount));
    b.exportBreak();

    b.rule(3400);
    b.note(QString());
    b.space(-200);
    b.exportBreak();
    b.figure(u"營收淨額"_s, s.net, u"    營收淨額: "_s + context.padded(s.net, 11));
    b.exportBreak();
    b.space(50);
    b.rule(3200);
    b.space(200);
    b.exportBreak();
}

// The lines from the net to the POS total.
void buildSettlement(output::ModelBuilder &b, const ReportContext &context, const DailySummaryAmounts &s)
{
    // Overpayment gets a line only when nonzero and the advance only when positive; deductions and
    // expenses are always shown.
    if (!s.overpayment.isZero()) {
        b.figure(u"溢收合計"_s, s.overpayment, u"    溢收合計: "_s + context.amount(s.overpayment));
        b.space(100);
        b.exportBreak();
    }
    b.space(100);
    b.figure(u"扣抵合計"_s, s.deduction, u"    扣抵合計: "_s + context.amount(s.deduction));
    b.exportBreak();
    if (s.advance > Decimal(0)) {
        b.space(100);
        b.figureNote(u"預收代收"_s, s.advance, u"    預收代收: "_s + context.amount(s.advance));
        b.note(QString());
        b.exportBreak();
    }
    b.space(100);
    b.figureNote(u"支出合計"_s, s.expenses, u"    支出合計: "_s + context.amount(s.expenses));
    b.note(QString());
    b.rule(3200);
    b.space(100);
    b.figure(u"POS結帳總額"_s, s.posTotal, u" POS結帳總額: "_s + context.padded(s.posTotal, 11));
    b.exportBreak();
}

} // namespace

void buildDailySummary(output::ModelBuilder &b, const ReportContext &context, const DailySummaryAmounts &s)
{
    // Left unset when readDailySummary found no sums row.
    if (!s.written)
        return;
    b.style.size = 11;
    b.style.bold = false;
    b.space(100);
    buildDepartmentTable(b, context, s);

    b.space(50);
    b.figure(u"各部門合計"_s, s.departmentTotal, u"    各部門合計: "_s + context.padded(s.departmentTotal, 10));
    // The service line appears only when service is nonzero, though gross always includes it.
    if (!s.service.isZero()) {
        b.space(50);
        b.figure(u"服務費"_s, s.service, u"        服務費: "_s + context.padded(s.service, 10));
    }
    buildRevenue(b, context, s);
    buildSettlement(b, context, s);
}

} // namespace zelmora::reports
