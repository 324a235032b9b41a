/*
 * Runs the shift handover report: runShiftReport trims and checks the shift id, then inside a
 * ReportRun reads the shift's name, the payment-type names and its checks, and builds and writes
 * the report only when checks exist. Reading fills the ShiftReportFigures held in the outcome.
 * buildShiftSummary's caller, buildShift, then adds the summary and signature to those figures as
 * it lays out the heading, summary section, payment table and closing lines. The check list is
 * read once into ShiftListTotals, and its scaled check total also feeds the summary's till rows
 * and reconciliation.
 */
#include "ShiftReport.h"

#include "ReportCommon.h"
#include "ReportContext.h"
#include "ReportHeading.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ReportTarget.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// Failures of the run are filed under the shift-report step, and a run with no printer set is
// refused.
const ReportRun::Steps kSteps{.section = FailedStep::ShiftReport,
                              .missingPrinter = ReportRun::MissingPrinter::RefuseNotSet};

// Reads the shift list into the totals; false when the list is empty.
bool readShiftList(const ReportContext &context, const ShiftRequest &request, ShiftListTotals &totals)
{
    const QDate &businessDate = request.businessDate;
    const QString date = context.sqlDate(businessDate);
    QString sql = u" SELECT   CheckNo, BillTime, CheckDate, OrderAmt, "_s + u"  CustTotal, CheckAmt, CashAmt, DeductAmt, "_s
                  + u"  PayAmt1, PayAmt2, PayAmt3, PayAmt4, DelMark,  "_s
                  + u" PayType, (CheckAmt-CashAmt) as PayTypeAmt, Remark, CustNo, VIPNo "_s + u"  From OCHECK "_s;
    // On the current business date, checks with no OPDate count as this day's; on any other date
    // only an exact OPDate match is taken.
    sql += context.isBusinessDate(businessDate) ? u" Where (OPDate = "_s + date + u"        OR OPDate is NULL ) "_s
                                               : u" Where OPDate = "_s + date;
    // Checks with an empty BillTime are left out.
    sql += u"   AND BillTime <> '' "_s + u"   And ShiftID = "_s + db::sqlString(request.shiftID);
    // The POS filter applies only when the context is set to report shifts by POS id.
    if (context.shiftReportByPosId)
        sql += u"   AND POSID = "_s + db::sqlString(context.posId);
    if (!request.cashier.isEmpty())
        sql += u"   AND UserID = "_s + db::sqlString(request.cashier);
    sql += u"   ORDER BY CHECKNO "_s;

    db::Result checks = context.db().execute(sql);
    // No rows means the shift has no checks: the totals are left untouched and the caller ends the
    // run as no data.
    if (checks.eof())
        return false;

    // Sums are kept unscaled here and scaled once after the loop, not per check.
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
        // A check with no PayType still adds to the count, customers and check total but to no
        // payment bucket, so its amount ends up in the derived cash.
        if (payType.isEmpty())
            continue;
        // X takes PayAmt1 to PayAmt4 into their own buckets. A single digit 1 to 4 puts the
        // non-cash part in that bucket, e.g. PayType 3, CheckAmt 500, CashAmt 200 adds 300 to
        // amounts[2]; any other code adds it to other.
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

    // Cash is derived, not read: e.g. scaled check total 1000, buckets 300, 0, 100, 0 and other 50
    // leave cash 550.
    totals.checkTotalRead = checkTotal;
    totals.checkTotal = context.scaled(checkTotal);
    totals.cash = totals.checkTotal;
    for (int i = 0; i < 4; ++i) {
        totals.amounts[i] = context.scaled(amounts[i]);
        totals.cash -= totals.amounts[i];
    }
    totals.other = context.scaled(other);
    totals.cash -= totals.other;
    return true;
}

// The shift's name and the payment-type names, then its checks; false when it has none.
bool readShift(const ReportContext &context, const ShiftRequest &request, ShiftReportFigures &f,
               QList<Failure> &failures)
{
    // The shift id stands as the name unless the lookup replaces it.
    f.shiftName = request.shiftID;
    lookUp(failures, FailedStep::ShiftName,
           [&] { return db::getShiftName(context.db(), request.shiftID, f.shiftName); });
    std::array<QString, 4> &n = f.paymentNames;
    // lookUp is given the failures list and the step to file a failure under; the fourth name is
    // passed by pointer.
    lookUp(failures, FailedStep::PaymentTypeNames,
           [&] { return db::mainPaymentTypeNames(context.db(), n[0], n[1], n[2], &n[3]); });
    // The checks are read last, and their presence alone decides whether the report goes on.
    return readShiftList(context, request, f.list);
}

// The shown name SR, in any letter case, makes it the whole day's report: its title changes and
// the handover signing line is dropped.
bool isWholeDay(const ShiftRequest &request)
{
    return request.shownShiftName.toUpper() == u"SR"_s;
}

void buildPayments(output::ModelBuilder &b, const ReportContext &context, const ShiftReportFigures &f)
{
    const ShiftListTotals &t = f.list;
    b.space(200);
    b.style.bold = false;
    b.style.size = 10;
    b.style.align = output::Align::Left;
    // A one-column table holding a single line with the check count and the customer total.
    b.table(u"checks"_s, {{u"帳單"_s, output::Align::Center, 2500}}, false)
        .rows.append({output::Cell::text(u"帳單共"_s + QString::number(t.count) + u"筆, "_s + u"總客數:"_s
                                         + t.customers.format(u"#,##0"_s))});
    b.countInText(u"帳單"_s, t.count);
    b.countInText(u"總客數"_s, t.customers);
    b.style.size = 12;
    b.space(200);
    output::Table &table =
        b.table(u"payments"_s, {{u"付款方式"_s, output::Align::Left, 1800}, {u"金額"_s, output::Align::Right, 1500}}, false);
    // Each payment row carries the amount and its text formatted by the context.
    const auto add = [&](const output::Cell &label, const Decimal &amount) {
        table.rows.append({label, output::Cell::amount(amount, context.amount(amount))});
    };
    // Payment-type names are shown trimmed, with a second form padded by padBytes to 10.
    const auto payType = [](const QString &name) { return output::Cell::text(name.trimmed(), db::padBytes(name, 10)); };
    const std::array<QString, 4> &names = f.paymentNames;
    add(output::Cell::text(u"現金收入"_s, u"  現金收入"_s), t.cash);
    for (int i = 0; i < 3; ++i)
        add(payType(names[i]), t.amounts[i]);
    // Types 1 to 3 are always listed; type 4 only when it has a name or a nonzero amount.
    if (!(names[3].isEmpty() && t.amounts[3].isZero()))
        add(payType(names[3]), t.amounts[3]);
    add(output::Cell::text(u"其他合計"_s, u"  其他合計"_s), t.other);
    add(output::Cell::text(u"營業總金額"_s), t.checkTotal);
}

void buildClosing(output::ModelBuilder &b, const ReportContext &context, const ShiftRequest &request,
                  const ShiftReportFigures &f)
{
    b.style.size = 10;
    b.space(350);
    // A configured signature line replaces the handover and takeover blanks; without one, the
    // blanks are printed only for a single shift, not for the whole day.
    if (!f.signature.isEmpty()) {
        b.style.bold = true;
        b.signature(f.signature);
    } else if (!isWholeDay(request)) {
        b.plainLine(u"交班: _______ 接班: _______"_s);
    }
    b.space(300);
    const QDate &date = request.businessDate;
    b.line(u"營業日: "_s + context.displayDate(date) + u"("_s + db::chineseWeekday(date) + u")"_s);
}

// The report of a shift that has checks; its summary and signature are read as it is built.
output::ReportModel buildShift(const ReportContext &context, const ShiftRequest &request,
                               ShiftOutcome &outcome)
{
    // The figures live in the outcome, so they are still there for the caller after the run.
    ShiftReportFigures &f = outcome.figures;
    output::ReportModel model;
    model.kind = u"shift"_s;
    model.title = isWholeDay(request) ? u"日收銀報表"_s : u"交  班  表"_s + u" - "_s + f.shiftName;
    model.dates = {{u"date"_s, request.businessDate}};
    model.exportColumns = std::nullopt;
    output::ModelBuilder b(model);
    ReportHeading heading;
    heading.margins = {.left = 350, .right = 350, .top = 700};
    heading.title = model.title;
    heading.lines = {u"店名: "_s + context.storeName,
                     u"營業日期: "_s + context.displayDate(request.businessDate)};
    heading.spaceAfter = 100;
    buildHeading(b, context, heading);
    // The summary comes right after the heading and gets the scaled list total, so its till rows
    // and POS total match the grand total of the payment table.
    f.summary = addShiftSummary(b, context, request, f.list.checkTotal, outcome.failures);
    buildPayments(b, context, f);
    lookUp(
        outcome.failures, FailedStep::SignatureLine,
        [&] { return db::getParamValue(context.db(), u"Sign0213"_s, f.signature); }, true);
    // Trimmed, so a blank setting counts as no signature in buildClosing.
    f.signature = f.signature.trimmed();
    buildClosing(b, context, request, f);
    return model;
}

} // namespace


ShiftOutcome runShiftReport(const ReportContext &context, const ShiftRequest &request, output::ReportTarget &target,
                            const ReportOptions &options)
{
    // A copy, so the trimmed id is the one every query and title uses.
    ShiftRequest shift = request;
    shift.shiftID = request.shiftID.trimmed();
    // Refused before any run or page is started.
    if (shift.shiftID.isEmpty()) {
        ShiftOutcome refused;
        refused.end(ReportOutcome::Status::Refused, u"請選擇班別"_s, context);
        return refused;
    }
    const DateRange day{shift.businessDate, shift.businessDate};
    return ReportRun::run<ShiftOutcome>(
        context, day, target, options, kSteps, [&](ReportRun &run, ShiftOutcome &outcome) {
            // Name lookups only add failures; an empty check list ends the run as no data before a
            // page is started.
            if (!readShift(context, shift, outcome.figures, outcome.failures)) {
                outcome.end(ReportOutcome::Status::NoData, u"沒有找到該班次資料.."_s, context);
                return;
            }
            run.startPage();
            run.write(buildShift(context, shift, outcome));
            // Done is set only after the model has been written.
            outcome.status = ReportOutcome::Status::Done;
        });
}

} // namespace zelmora::reports
