#pragma once

#include "ReportDates.h"
#include "ReportRun.h"

#include <QList>
#include <QString>

#include <optional>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

struct ReportContext;

/// The dates a report is asked for.
enum class DatesAsked {
    Date,       ///< one business date
    Range,      ///< a first and a last business date
    DateOrRange ///< either; one date is a range of one day
};

/// The chain's reports over several stores of a central database.
enum class ChainKind { Daily, F, H, P };

/// One report as a front asks for it.
struct ReportRequest
{
    QString kind;    ///< a registered report's id
    DateRange dates; ///< begin == end for one date
    QString shift;   ///< the shift's id, for a report that takes one
    /// The shift's name as the window shows it; looked up when not given.
    std::optional<QString> shownShiftName;
    QString cashier; ///< only this cashier's checks, where the report takes one
};

/// A report kind, declared once: every front (the window, the batch program,
/// the web view, the chain) offers and runs it from here.
struct ReportKind
{
    using Run = ReportOutcome (*)(const ReportContext &, const ReportRequest &, output::ReportTarget &,
                                  const ReportOptions &);

    QString id;    ///< as programs, addresses and the JSON name it ("daily", "monthly-f", ...)
    QString title; ///< as a menu names it
    /// The batch program's one-line description.
    QString summary;
    /// The batch program's paragraphs about it, after its options.
    QString notes;
    DatesAsked dates = DatesAsked::Date;
    bool takesShift = false;
    /// It has table rows: a CSV (and a spreadsheet).
    bool hasTable = true;
    bool hasChart = false;
    /// What it is over several stores of a central database; none: one store at a time.
    std::optional<ChainKind> chain;
    /// A run without checks still shows its page (of zeros) in the preview.
    bool previewsNoData = false;
    /// How the batch program says a run found nothing: "no checks", "no settled checks".
    QString nothingFound;
    Run run = nullptr;

    bool ranged() const { return dates != DatesAsked::Date; }
};

/// Every report, in the order the fronts list them.
const QList<ReportKind> &reportKinds();
/// The report with that id; none for an unknown one.
const ReportKind *findReportKind(const QString &id);

/// Runs the report the request names; an unknown one is refused.
ReportOutcome runReport(const ReportContext &context, const ReportRequest &request, output::ReportTarget &target,
                        const ReportOptions &options = {});

} // namespace zelmora::reports
