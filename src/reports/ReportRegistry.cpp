/*
 * Declares the table of report kinds that every front reads, and dispatches a request to the
 * kind's run function by its id. Each run function adapts the common ReportRequest to its report's
 * own entry point and takes only the fields that report uses: the begin date for the daily report,
 * the whole range for the others, and the shift, cashier and shown name for the shift report. The
 * table is built once, on the first call, and lookups return pointers into it.
 */
#include "ReportRegistry.h"

#include "DailyReport.h"
#include "HourlyReport.h"
#include "MonthlyReport.h"
#include "PeriodComparison.h"
#include "ReportContext.h"
#include "ShiftReport.h"
#include "db/Lookups.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// A function, not a static, so that another file's statics may list the reports.
QString outputsNote()
{
    // Every kind's notes end with this text; the hourly report puts its own paragraph before it.
    return uR"(Outputs go together; without any, the receipt text goes to standard output.
Each takes a file, a folder (the file gets the name the preview proposes), a
device or - for standard output. A regular file is replaced whole or not at
all; a device, a pipe or standard output is written in place. Two outputs
that end in one file are a usage error.
)"_s;
}

ReportOutcome runDaily(const ReportContext &context, const ReportRequest &request, output::ReportTarget &target,
                       const ReportOptions &options)
{
    // The daily report is of one date, so only the range's begin is passed; its end is not read.
    return runDailyReport(context, request.dates.begin, target, options);
}

ReportOutcome runShift(const ReportContext &context, const ReportRequest &request, output::ReportTarget &target,
                       const ReportOptions &options)
{
    ShiftRequest shift;
    shift.businessDate = request.dates.begin;
    shift.shiftID = request.shift;
    shift.cashier = request.cashier;
    // A given name, even an empty one, is used as it is and no lookup is made.
    if (request.shownShiftName) {
        shift.shownShiftName = *request.shownShiftName;
    } else {
        // The name the window's field would show; without one the report is the shift's own.
        try {
            // Any exception from the lookup, including db()'s when the context has no connection,
            // leaves the name empty instead of failing the run. The shift id is trimmed only for
            // this lookup, and the request passes it untrimmed.
            db::getShiftName(context.db(), shift.shiftID.trimmed(), shift.shownShiftName);
        } catch (...) {
            shift.shownShiftName.clear();
        }
    }
    return runShiftReport(context, shift, target, options);
}

template <MonthlyKind kind>
ReportOutcome runMonthly(const ReportContext &context, const ReportRequest &request, output::ReportTarget &target,
                         const ReportOptions &options)
{
    // One instantiation per MonthlyKind gives each monthly entry a plain function that matches
    // ReportKind::Run.
    return runMonthlyReport(context, kind, request.dates, target, options);
}

ReportOutcome runHourly(const ReportContext &context, const ReportRequest &request, output::ReportTarget &target,
                        const ReportOptions &options)
{
    return runHourlyReport(context, request.dates, target, options);
}

ReportOutcome runComparison(const ReportContext &context, const ReportRequest &request,
                            output::ReportTarget &target, const ReportOptions &options)
{
    return runPeriodComparison(context, request.dates, target, options);
}

} // namespace

const QList<ReportKind> &reportKinds()
{
    // Fields follow ReportKind's order: id, title, summary, notes, dates asked, takesShift,
    // hasTable, hasChart, chain, previewsNoData, nothingFound and run. For example, the shift row
    // takes a shift, has no table, no chart and no chain form, and shows no preview without data.
    // As a function-local static, the list is initialised once, and thread-safely under C++11.
    static const QList<ReportKind> kinds = {
        {u"daily"_s, u"營業日報表"_s, u"daily business report of one business date"_s, outputsNote(),
         DatesAsked::Date, false, true, true, ChainKind::Daily, true, u"no checks"_s, runDaily},
        {u"shift"_s, u"交班報表"_s, u"shift handover report of one business date and shift"_s, outputsNote(),
         DatesAsked::Date, true, false, false, std::nullopt, false, u"no checks"_s, runShift},
        {u"monthly-f"_s, u"月報表 (F)"_s, u"monthly report F: net sales, customers and expenses per day"_s,
         outputsNote(), DatesAsked::Range, false, true, true, ChainKind::F, true, u"no checks"_s,
         runMonthly<MonthlyKind::F>},
        {u"monthly-h"_s, u"月報表 (H)"_s, u"monthly report H: net sales, customers and average sale per day"_s,
         outputsNote(), DatesAsked::Range, false, true, true, ChainKind::H, true, u"no checks"_s,
         runMonthly<MonthlyKind::H>},
        {u"monthly-p"_s, u"收銀月報表 (P)"_s, u"monthly cashier report P: cash, payment types and total per day"_s,
         outputsNote(), DatesAsked::Range, false, true, true, ChainKind::P, true, u"no checks"_s,
         runMonthly<MonthlyKind::P>},
        {u"hourly"_s, u"時段銷售表"_s, u"sales by the hour of one business date or a range"_s,
         u"The business day starts at the hour the settings store holds under\n"
         u"Zelmora Report DayStartHour (default 6).\n\n"_s
             + outputsNote(),
         DatesAsked::DateOrRange, false, true, true, std::nullopt, false, u"no settled checks"_s, runHourly},
        {u"compare"_s, u"期間比較"_s, u"a range against the days before it and a year before"_s, outputsNote(),
         DatesAsked::Range, false, true, true, std::nullopt, true, u"no settled checks"_s, runComparison},
    };
    return kinds;
}

const ReportKind *findReportKind(const QString &id)
{
    // This is a linear search in list order, and the seven ids are distinct, so the first match is
    // the only one.
    for (const ReportKind &kind : reportKinds()) {
        // This is the address of the element inside the static list, so it stays valid for the
        // program's life.
        if (kind.id == id)
            return &kind;
    }
    return nullptr;
}

ReportOutcome runReport(const ReportContext &context, const ReportRequest &request, output::ReportTarget &target,
                        const ReportOptions &options)
{
    if (const ReportKind *kind = findReportKind(request.kind))
        return kind->run(context, request, target, options);
    // An unknown id is refused without any ReportRun being made, so the target's in-use flag and
    // its page are never touched.
    ReportOutcome unknown;
    unknown.status = ReportOutcome::Status::Refused;
    unknown.message = u"沒有這個報表"_s;
    return unknown;
}

} // namespace zelmora::reports
