#pragma once

#include "base/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zelmora::output {
class ReportTarget;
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

    /// The logged names of the steps that failed, in order.
    QStringList failedSections() const;
    /// Written with every section whole.
    bool complete() const { return status == Status::Done && failures.isEmpty(); }

    /// Runs a section of the report: a failure it throws ends the run as
    /// failed and is kept under the section's name. False when it failed.
    template <typename Step>
    bool runSection(const QString &section, Step &&step)
    {
        std::optional<Failure> failure = attempt(section, std::forward<Step>(step));
        if (!failure)
            return true;
        status = Status::Failed;
        failures.append(*failure);
        return false;
    }
};

struct ReportContext;

/// What every report does around its own lines: refuses a second report
/// on a target while one writes on it, checks the receipt printer, turns the busy cursor on,
/// resets and starts the page, and on leaving ends the document, turns the
/// busy cursor off and empties the flood bar, after a failure too.
class ReportRun
{
public:
    /// A report whose printer is missing is refused with a box that says the
    /// printer is not installed (or, for the shift report, not set), or goes
    /// on after a word on the progress line without writing to that device.
    enum class MissingPrinter { RefuseNotInstalled, RefuseNotSet, Warn };

    ReportRun(const ReportContext &context, output::ReportTarget &target, const ReportOptions &options);
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    /// False with the outcome refused when another report is running, or
    /// when the printer is missing and missing says Refuse. Nothing else of
    /// the report may run before it.
    bool admit(ReportOutcome &outcome, MissingPrinter missing);

    /// Resets the target for that many mirror columns (none: a fresh target
    /// is used as it comes), names the device when it is there (else says so
    /// on the progress line) and starts the document.
    void startPage(std::optional<int> columns);

    output::ReportTarget &target() const { return m_target; }
    const ReportOptions &options() const { return m_options; }
    /// The device the run checks and writes on.
    const QString &device() const { return m_device; }

private:
    /// The device's name, with the reason it cannot be reached when one is known.
    QString missingPrinterText() const;

    const ReportContext &m_context;
    output::ReportTarget &m_target;
    const ReportOptions &m_options;
    QString m_device;
    bool m_printerThere = false;
    /// Why a receipt-printer device cannot be reached, in the system's words.
    QString m_printerProblem;
    bool m_admitted = false;
    bool m_started = false;
};

} // namespace zelmora::reports
