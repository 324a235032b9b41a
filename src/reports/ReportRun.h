#pragma once

#include "base/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zelmora::output {
class ReportTarget;
struct ReportModel;
}

namespace zelmora::reports {

/// Called after each day of a range has been read: day k of n (1-based).
using DayProgress = std::function<void(int day, int days)>;

/// What a caller adds to a report run besides its dates.
struct ReportOptions
{
    /// The device to check and write on instead of the receipt printer of the
    /// settings store (the batch program names its own).
    std::optional<QString> printerName;
    /// Told of every day a monthly report reads, besides the flood bar.
    DayProgress progress;
};

struct ReportContext;

/// How a report run ended.
struct ReportOutcome
{
    enum class Status {
        Done,    ///< written
        Refused, ///< nothing written: message says why
        NoData,  ///< the date or range holds no checks; message may say so
        Failed,  ///< the run broke off; failures say where
    };
    Status status = Status::Failed;
    /// What the user is told when the run was refused or found no data.
    QString message;
    /// The message is for a box, not only the progress line.
    bool forBox = false;
    /// The steps that failed during the run, in order; the front logs them.
    QList<Failure> failures;

    /// Ends the run with status and message, the message told on the progress line.
    void end(Status ended, const QString &why, const ReportContext &context);

    /// The steps that failed, in order.
    QList<FailedStep> failedSteps() const;
    /// Written with every section whole.
    bool complete() const { return status == Status::Done && failures.isEmpty(); }

    /// Runs a section of the report: a failure it throws ends the run as
    /// failed and is kept as the section's. False when it failed.
    template <typename Work>
    bool runSection(FailedStep section, Work &&work)
    {
        std::optional<Failure> failure = attempt(section, std::forward<Work>(work));
        if (!failure)
            return true;
        status = Status::Failed;
        failures.append(*failure);
        return false;
    }
};

struct DateRange;

/// What the progress line says while a report adds up its figures; once the
/// report is built it no longer holds.
QString countingMessage();

/// What every report does around its own part: refuses a second report on a
/// target while one writes on it, checks the receipt printer, turns the busy
/// cursor on, refuses a range that ends before it begins, runs the report's
/// part as its section, resets and starts the page, and on leaving ends the
/// document, turns the busy cursor off and empties the flood bar, after a
/// failure too.
class ReportRun
{
public:
    /// A report whose printer is missing is refused with a box that says the
    /// printer is not installed (or, for the shift report, not set), or goes
    /// on after a word on the progress line without writing to that device.
    enum class MissingPrinter { RefuseNotInstalled, RefuseNotSet, Warn };

    /// When a range that ends before it begins is refused, told on the
    /// progress line: before the report's section, or as its first step. A
    /// report of one date has no such range; the cashier report writes it empty.
    enum class ReversedRange { Accepted, RefusedFirst, RefusedInSection };

    /// The steps one report's runs take around its own part.
    struct Steps
    {
        /// The report as a whole: the section its own part runs as.
        FailedStep section;
        MissingPrinter missingPrinter = MissingPrinter::Warn;
        ReversedRange reversedRange = ReversedRange::Accepted;
        /// The counting message is told as the section starts.
        bool tellsCounting = false;
        /// "資料統計完成" is told once the report is written.
        bool tellsDone = false;
        /// The mirror columns the page is reset for (none: a fresh target is
        /// used as it comes).
        std::optional<int> columns = std::nullopt;
    };

    /// Runs a report of the dates: body(run, outcome) is the report's own
    /// part, run as the steps' section once the run is admitted and the
    /// range was not refused.
    template <typename Outcome = ReportOutcome, typename Body>
    static Outcome run(const ReportContext &context, const DateRange &dates, output::ReportTarget &target,
                       const ReportOptions &options, const Steps &steps, Body &&body)
    {
        Outcome outcome;
        ReportRun run(context, target, options, steps);
        if (!run.admit(outcome, dates))
            return outcome;
        outcome.runSection(steps.section, [&] {
            if (run.enterSection(outcome, dates))
                body(run, outcome);
        });
        return outcome;
    }

    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    /// Resets the target for the steps' mirror columns, names the device when
    /// it is there (else says so on the progress line) and starts the document.
    void startPage();
    /// Writes the report on the started page.
    void write(output::ReportModel model);

private:
    ReportRun(const ReportContext &context, output::ReportTarget &target, const ReportOptions &options,
              const Steps &steps);

    /// False with the outcome refused when another report is running, when
    /// the printer is missing and the steps refuse that, or when the steps
    /// refuse a reversed range first. Nothing else of the report may run before it.
    bool admit(ReportOutcome &outcome, const DateRange &dates);
    /// The section's first steps; false when they refused the range.
    bool enterSection(ReportOutcome &outcome, const DateRange &dates);
    /// True, with the outcome refused and the reason told, when the range is
    /// reversed and the steps refuse it at this point.
    bool refusesRange(ReportOutcome &outcome, const DateRange &dates, ReversedRange at) const;
    /// The device's name, with the reason it cannot be reached when one is known.
    QString missingPrinterText() const;

    const ReportContext &m_context;
    output::ReportTarget &m_target;
    const Steps &m_steps;
    QString m_device;
    bool m_printerThere = false;
    /// Why a receipt-printer device cannot be reached, in the system's words.
    QString m_printerProblem;
    bool m_admitted = false;
    bool m_started = false;
};

} // namespace zelmora::reports
