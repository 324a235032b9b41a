#include "ReportRun.h"

#include "ReportContext.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

QStringList ReportOutcome::failedSections() const
{
    QStringList names;
    for (const Failure &f : failures)
        names.append(f.section);
    return names;
}

ReportRun::ReportRun(const ReportContext &context, output::ReportTarget &target, const ReportOptions &options)
    : m_context(context), m_target(target), m_options(options),
      m_device(options.printerName ? *options.printerName : context.receiptPrinter)
{
}

ReportRun::~ReportRun()
{
    if (!m_admitted)
        return;
    try {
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
    m_target.setInUse(false);
}

bool ReportRun::admit(ReportOutcome &outcome, MissingPrinter missing)
{
    if (m_target.inUse()) {
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = u"另一份報表執行中"_s;
        return false;
    }
    m_printerThere = output::isPrinterInstalled(m_device, &m_printerProblem);
    if (!m_printerThere && missing != MissingPrinter::Warn) {
        const bool notSet = missing == MissingPrinter::RefuseNotSet;
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = (notSet ? u"帳單印表機未設定:"_s : u"帳單印表機未安裝:"_s) + missingPrinterText();
        outcome.forBox = true;
        return false;
    }
    m_target.setInUse(true);
    m_admitted = true;
    if (m_context.ui)
        m_context.ui->setBusy(true);
    return true;
}

QString ReportRun::missingPrinterText() const
{
    return m_printerProblem.isEmpty() ? m_device : m_device + u" ("_s + m_printerProblem + u")"_s;
}

void ReportRun::startPage(std::optional<int> columns)
{
    output::ReportPage &page = m_target.page;
    if (m_printerThere) {
        page.setDeviceName(m_device);
    } else {
        m_context.tell(u"帳單印表機未安裝:"_s + missingPrinterText());
    }
    if (columns)
        m_target.resetPage(*columns);
    page.setPageSize(m_context.pageSize);
    page.startDocument();
    m_started = true;
}

} // namespace zelmora::reports
