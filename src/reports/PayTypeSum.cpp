/*
 * Totals one business day's settled checks by payment type and lays the totals out as a table.
 * readPaymentTypeTotals reads the day's checks from OCHECK. It sorts each check into cash, one of
 * four numbered payment types, multiple payment or other, and scales the sums. Cash is whatever
 * remains of the given check total. It then looks up the type names and the signature line.
 * buildPaymentTypeTotals draws the table and the signature from that PayTypeTotals, and only when
 * its written flag is set.
 */
#include "DailyReport.h"

#include "ReportCommon.h"
#include "ReportContext.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// The date is spliced in as it comes, so it must already be an SQL date literal such as
// context.sqlDate gives; only checks with a non-empty BillTime are selected.
QString sqlSettledChecks(const QString &date)
{
    return u" SELECT  CheckNo, BillTime, CheckDate "_s + u", OrderAmt, CustTotal, CheckAmt, CashAmt "_s
           + u",  PayAmt1, PayAmt2, PayAmt3, PayAmt4 "_s + u", Service,Discount,Tax,PayType "_s
           + u", (CheckAmt-CashAmt) as PayTypeAmt, Remark, DelMark "_s + u"  From OCHECK "_s + u" Where OPDate = "_s
           + date + u"   AND BillTime <> ''"_s + u"  ORDER BY CheckNo "_s;
}

// Adds one settled check to the totals of its payment type.
void countCheck(PayTypeTotals &out, const db::Result &check)
{
    // Checks whose DelMark is X count nowhere, neither in a type nor in cash.
    if (check.field(u"DelMark"_s).text() == u"X"_s)
        return;
    const QString payType = check.field(u"PayType"_s).text();
    const Decimal checkAmt = check.field(u"CheckAmt"_s).number();
    const Decimal cashAmt = check.field(u"CashAmt"_s).number();
    // A check without a pay type is counted as cash only when some cash was paid; its amount
    // reaches cash through the remainder computed later, not here.
    if (payType.isEmpty()) {
        if (cashAmt > Decimal(0))
            ++out.cashCount;
    } else if (payType.size() == 1 && payType.at(0) >= u'1' && payType.at(0) <= u'4') {
        const int i = payType.at(0).unicode() - u'1';
        out.amounts[i] += checkAmt - cashAmt;
        ++out.counts[i];
    } else if (payType == u"X"_s) {
        for (int i = 0; i < 4; ++i)
            out.amounts[i] += check.field(u"PayAmt"_s + QString::number(i + 1)).number();
        ++out.multipleCount;
    } else {
        out.otherAmount += checkAmt - cashAmt;
        ++out.otherCount;
    }
}

} // namespace

PayTypeTotals readPaymentTypeTotals(const ReportContext &context, const QDate &opDate, const Decimal &checkTotal,
                                    QList<Failure> &failures)
{
    PayTypeTotals out;
    db::Result checks = context.db().execute(sqlSettledChecks(context.sqlDate(opDate)));
    // When the query finds nothing and context.isBusinessDate says no, the totals come back with
    // written false, so nothing is drawn; a business day without checks still gets a table.
    if (checks.eof() && !context.isBusinessDate(opDate))
        return out;
    for (; !checks.eof(); checks.next())
        countCheck(out, checks);
    checks.close();

    // Scaled once per kind, after summing: the floor of each check would lose cents per check.
    Decimal cash = checkTotal;
    for (Decimal &amount : out.amounts) {
        amount = context.scaled(amount);
        cash -= amount;
    }
    out.otherAmount = context.scaled(out.otherAmount);
    cash -= out.otherAmount;
    out.cashAmount = cash;

    std::array<QString, 4> &n = out.names;
    // Each lookup's failure goes into failures under its own step, and the totals are still
    // returned.
    lookUp(failures, FailedStep::PaymentTypeNames,
           [&] { return db::mainPaymentTypeNames(context.db(), n[0], n[1], n[2], &n[3]); });
    lookUp(
        failures, FailedStep::SignatureLine,
        [&] { return db::getParamValue(context.db(), u"Sign0301"_s, out.signature); }, true);
    // Trimmed so that a signature of blanks counts as empty and draws nothing.
    out.signature = out.signature.trimmed();
    out.written = true;
    return out;
}

void buildPaymentTypeTotals(output::ModelBuilder &b, const ReportContext &context, const PayTypeTotals &t,
                            const Decimal &checkTotal)
{
    if (!t.written)
        return;
    using output::Cell;
    b.style.align = output::Align::Center;
    b.style.size = 11;
    b.style.bold = true;
    b.space(100);
    b.exportBreak();

    output::Table &table = b.table(u"paymentTypes"_s,
                                   {{u"付款方式"_s, output::Align::Left, 1250},
                                    {u"筆數"_s, output::Align::Right, 750},
                                    {u"金額"_s, output::Align::Right, 1400}},
                                   false);
    const auto count = [](int n) { return Cell::count(n, QString::number(n) + u"筆"_s); };
    const auto amount = [&](const Decimal &x) { return Cell::amount(x, context.amount(x)); };
    table.rows.append({Cell::text(u"收銀現金"_s), count(t.cashCount), amount(t.cashAmount)});
    for (int i = 0; i < 4; ++i) {
        // A type row is left out only when it has no name, no checks and no amount; a named but
        // unused type still shows with zeros.
        if (t.names[i].isEmpty() && t.counts[i] == 0 && t.amounts[i].isZero())
            continue;
        table.rows.append(
            {Cell::text(t.names[i].trimmed(), db::padBytes(t.names[i], 8)), count(t.counts[i]), amount(t.amounts[i])});
    }
    // The split-payment row shows only a count, because its amounts are already inside the four
    // type rows.
    if (t.multipleCount > 0)
        table.rows.append({Cell::text(u"(複式)"_s), count(t.multipleCount), Cell::empty()});
    if (t.otherCount > 0)
        table.rows.append({Cell::text(u"其他"_s), count(t.otherCount), amount(t.otherAmount)});
    // Cash plus the type and other rows equals this by construction, since cash was derived as
    // their remainder.
    table.rows.append({Cell::text(u"結帳總額"_s), Cell::empty(), amount(checkTotal)});

    if (!t.signature.isEmpty()) {
        b.style.size = 14;
        b.style.bold = true;
        b.signature(t.signature);
    }
}

} // namespace zelmora::reports
