/*
 * Implements the frame that every report run shares. ReportRun::run builds a run and calls admit,
 * which may refuse or claim the target. It then runs the body inside a section that first
 * re-checks the range, and the body calls startPage and then write. The destructor undoes only
 * what admit and startPage did, so it must be the run's last use.
 */
#include "ReportRun.h"

#include "ReportContext.h"
#include "ReportDates.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

QList<FailedStep> ReportOutcome::failedSteps() const
{
    QList<FailedStep> steps;
    for (const Failure &f : failures)
        steps.append(f.step);
    return steps;
}

void ReportOutcome::end(Status ended, const QString &why, const ReportContext &context)
{
    status = ended;
    message = why;
    context.tell(message);
}

QString countingMessage()
{
    return u"資料統計中, 請稍候.."_s;
}

ReportRun::ReportRun(const ReportContext &context, output::ReportTarget &target, const ReportOptions &options,
                     const Steps &steps)
    : m_context(context), m_target(target), m_steps(steps),
      m_device(options.printerName ? *options.printerName : context.receiptPrinter)
{
}

ReportRun::~ReportRun()
{
    // A run refused before it claimed the target must not clear the in-use flag that another
    // report holds.
    if (!m_admitted)
        return;
    try {
        // Any exception is swallowed because a destructor is noexcept by default, and a throw here
        // would end the program.
        if (m_started && m_target.page.isDocOpen())
            m_target.page.endDocument();
    } catch (...) {
        // The run's own failure is in its outcome; the page stays as it is.
    }
    if (UiServices *ui = m_context.ui) {
        ui->setBusy(false);
        ProgressLine &line = ui->progressLine();
        if (line.flood() != 0)
            line.setFlood(0);
    }
    // The target is released last, after the document is ended, so no new report starts on a page
    // still open.
    m_target.setInUse(false);
}

bool ReportRun::admit(ReportOutcome &outcome, const DateRange &dates)
{
    // This is checked before anything is claimed, so a refusal here leaves m_admitted false.
    if (m_target.inUse()) {
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = u"另一份報表執行中"_s;
        return false;
    }
    m_printerThere = output::isPrinterInstalled(m_device, &m_printerProblem);
    // With Warn, the run goes on, and startPage reports the missing device on the progress line
    // instead.
    if (!m_printerThere && m_steps.missingPrinter != MissingPrinter::Warn) {
        const bool notSet = m_steps.missingPrinter == MissingPrinter::RefuseNotSet;
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = (notSet ? u"帳單印表機未設定:"_s : u"帳單印表機未安裝:"_s) + missingPrinterText();
        outcome.forBox = true;
        return false;
    }
    m_target.setInUse(true);
    m_admitted = true;
    if (m_context.ui)
        m_context.ui->setBusy(true);
    // The target stays claimed even when the range is refused here, and m_admitted makes the
    // destructor release it.
    return !refusesRange(outcome, dates, ReversedRange::RefusedFirst);
}

bool ReportRun::enterSection(ReportOutcome &outcome, const DateRange &dates)
{
    if (refusesRange(outcome, dates, ReversedRange::RefusedInSection))
        return false;
    if (m_steps.tellsCounting)
        m_context.tell(countingMessage());
    return true;
}

bool ReportRun::refusesRange(ReportOutcome &outcome, const DateRange &dates, ReversedRange at) const
{
    // Only the point the steps name refuses; begin equal to end is a one-day range and passes.
    if (m_steps.reversedRange != at || !(dates.end < dates.begin))
        return false;
    outcome.end(ReportOutcome::Status::Refused, u"結束日期比開始日期小, 請檢查"_s, m_context);
    return true;
}

QString ReportRun::missingPrinterText() const
{
    return m_printerProblem.isEmpty() ? m_device : m_device + u" ("_s + m_printerProblem + u")"_s;
}

void ReportRun::startPage()
{
    output::ReportPage &page = m_target.page;
    if (m_printerThere) {
        page.setDeviceName(m_device);
    } else {
        m_context.tell(u"帳單印表機未安裝:"_s + missingPrinterText());
    }
    // A run without columns writes on the target's page as it stands.
    if (m_steps.columns)
        m_target.resetPage(*m_steps.columns);
    page.setPageSize(m_context.pageSize);
    page.startDocument();
    m_started = true;
}

void ReportRun::write(output::ReportModel model)
{
    // The model is moved on to the target, so the caller's copy is not kept.
    m_target.writeReport(std::move(model));
    if (m_steps.tellsDone)
        m_context.tell(u"資料統計完成"_s);
}

} // namespace zelmora::reports
