/*
 * Reads one business date's figures from the OCHECK table through ReportContext sums and turns
 * them into a report model. readDailyReport gathers the check total, the summary, the counts and
 * the payment types; a failed section is recorded in failures and the rest goes on.
 * buildDailyReport lays the figures out as a heading, the summary, a check-count line, the payment
 * types, the print time and a chart. runDailyReport drives both inside ReportRun and writes a
 * one-line page when the date has no checks.
 */
#include "DailyReport.h"

#include "ReportCharts.h"
#include "ReportContext.h"
#include "ReportHeading.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/ReportTarget.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// Settings handed to ReportRun::run; the 12 columns match the model's exportColumns.
const ReportRun::Steps kSteps{.section = FailedStep::DailyReport,
                              .missingPrinter = ReportRun::MissingPrinter::RefuseNotInstalled,
                              .columns = 12};

const QString kNoChecks = u"沒有當日交易資料"_s;

qint64 wholeNumber(const Decimal &value)
{
    // Keeps the whole part of the value by dividing its units by Decimal::kUnit.
    return value.units() / Decimal::kUnit;
}

// Whether the date has any check at all, settled or not.
bool hasChecks(const ReportContext &context, const QString &date)
{
    // Voided checks are counted too, so a day with only voided checks still has checks.
    return context.readSum(u"SELECT count(*) AS Found FROM OCHECK WHERE OPDate = "_s + date, u"Found"_s) > Decimal(0);
}

void readCounts(const ReportContext &context, const QString &date, DailyReportFigures &out)
{
    // checks leaves out voided checks (delmark X), voided counts only those, and customers sums
    // custtotal over the unvoided ones.
    out.checks = wholeNumber(context.readSum(u"Select count(*) as sumRec from ocheck "_s + u" Where OPDate = "_s
                                                 + date + u"   and delmark <> 'X' "_s,
                                             u"sumRec"_s));
    out.voided = wholeNumber(context.readSum(
        u"Select count(*) as sumRec from ocheck "_s + u" Where OPDate = "_s + date + u"   and delmark = 'X' "_s,
        u"sumRec"_s));
    out.customers = context.readSum(u"Select sum(custtotal) as tCust from ocheck "_s + u" Where OPDate = "_s + date
                                        + u"   and delmark <> 'X' "_s,
                                    u"tCust"_s);
}

QString countLine(const DailyReportFigures &f)
{
    QString line = u"帳單共"_s + QString::number(f.checks) + u"筆"_s;
    // The voided part appears only when there is one; 42 checks, 3 voided and 118 customers give
    // 帳單共42筆(作廢3筆), 客數:118.
    if (f.voided > 0)
        line += u"(作廢"_s + QString::number(f.voided) + u"筆)"_s;
    return line + u", 客數:"_s + f.customers.format(u"#,##0"_s);
}

// A date without checks says so on its page, which the preview would otherwise show blank.
output::ReportModel noChecksPage()
{
    output::ReportModel model;
    model.kind = u"daily"_s;
    // Zero export columns, because the page holds only a note.
    model.exportColumns = 0;
    output::ModelBuilder b(model);
    b.style = {.size = 12, .bold = true};
    b.note(kNoChecks);
    return model;
}

} // namespace

DailyReportFigures readDailyReport(const ReportContext &context, const QDate &opDate, QList<Failure> &failures)
{
    DailyReportFigures out;
    const QString date = context.sqlDate(opDate);
    const auto failure = attempt(FailedStep::DayFigures, [&] {
        // A date with no checks that is not the business date returns with written false and no
        // failure.
        if (!hasChecks(context, date) && !context.isBusinessDate(opDate))
            return;
        // The check total is read first because the summary and the payment types are computed
        // against it.
        out.checkTotal = context.scaled(context.readSum(
            u"Select sum(checkamt) as sumCheckAmt from ocheck"_s + u" Where OPDate = "_s + date
                + u"   and delmark <> 'X'  "_s,
            u"sumCheckAmt"_s));
        // A failing summary or payment-type step is flagged and recorded, and the rest of the
        // report still goes on.
        if (const auto f = attempt(FailedStep::DailySummary, [&] {
                out.summary = readDailySummary(context, opDate, out.checkTotal, failures);
            })) {
            out.summary.failed = true;
            failures.append(*f);
        }
        readCounts(context, date, out);
        if (const auto f = attempt(FailedStep::PaymentTypes, [&] {
                out.payTypes = readPaymentTypeTotals(context, opDate, out.checkTotal, failures);
            })) {
            out.payTypes.failed = true;
            failures.append(*f);
        }
        // written is set only when every step above returned; an exception from the check total or
        // the counts skips this line.
        out.written = true;
    });
    if (failure) {
        // The outer failure is recorded and the report is marked unwritten.
        out.written = false;
        failures.append(*failure);
    }
    return out;
}

output::ReportModel buildDailyReport(const ReportContext &context, const QDate &opDate,
                                     const DailyReportFigures &figures)
{
    output::ReportModel model;
    model.kind = u"daily"_s;
    model.title = u"日報表"_s + opDate.toString(u"yyyyMMdd"_s);
    model.dates = {{u"date"_s, opDate}};
    model.exportColumns = 12;
    output::ModelBuilder b(model);
    const QString dateLine =
        u"營業日: "_s + context.displayDate(opDate) + u"("_s + db::chineseWeekday(opDate) + u")"_s;
    ReportHeading heading;
    heading.margins = kReceiptMargins;
    heading.title = u"        營 業 日 報 表"_s;
    heading.lines = {u"店名: "_s + context.storeName, dateLine};
    heading.exportBreak = true;
    heading.spaceAfter = 100;
    buildHeading(b, context, heading);

    buildDailySummary(b, context, figures.summary);

    b.space(200);
    b.style.bold = false;
    b.style.size = 10;
    // The count line sits in a centred one-column table, 3400 wide.
    b.table(u"checks"_s, {{u"帳單"_s, output::Align::Center, 3400}}, false)
        .rows.append({output::Cell::text(countLine(figures))});
    b.countInText(u"帳單"_s, figures.checks);
    b.countInText(u"作廢"_s, figures.voided);
    b.countInText(u"客數"_s, figures.customers);

    b.style.size = 11;
    b.space(200);
    b.style.spaceBefore = 110;
    b.style.spaceAfter = 50;
    buildPaymentTypeTotals(b, context, figures.payTypes, figures.checkTotal);

    b.style.size = 10;
    b.style.bold = false;
    b.space(100);
    b.note(u"列印時間: "_s + context.now().toString(u"HH:mm"_s));
    b.space(300);
    b.line(dateLine);
    // The share chart is added only when the payment-type section was written.
    if (figures.payTypes.written)
        b.chart(paymentShareChart(context, figures.payTypes, figures.checkTotal));
    return model;
}

DailyOutcome runDailyReport(const ReportContext &context, const QDate &opDate, output::ReportTarget &target,
                            const ReportOptions &options)
{
    return ReportRun::run<DailyOutcome>(
        context, {opDate, opDate}, target, options, kSteps, [&](ReportRun &run, DailyOutcome &outcome) {
            run.startPage();
            outcome.figures = readDailyReport(context, opDate, outcome.failures);
            const DailyReportFigures &figures = outcome.figures;
            // A written date without sums still gets a report of zeros, with the no-checks message
            // told first.
            if (figures.written && !figures.summary.hasSums && !figures.summary.failed)
                context.tell(kNoChecks);
            if (figures.written) {
                run.write(buildDailyReport(context, opDate, figures));
            } else if (outcome.failures.isEmpty()) {
                context.tell(kNoChecks);
                run.write(noChecksPage());
            }
            // Any unwritten date counts as no data, with or without failures.
            outcome.status = figures.written ? ReportOutcome::Status::Done : ReportOutcome::Status::NoData;
        });
}

} // namespace zelmora::reports
