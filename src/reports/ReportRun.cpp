#include "ReportRun.h"

#include "ReportCommon.h"
#include "db/Dates.h"
#include "output/Devices.h"
#include "output/ProgressMessages.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

// A monthly report lets the window run its events after each day; a report
// asked for meanwhile would write into the page the first one is writing.
bool g_running = false;

} // namespace

QStringList ReportOutcome::failedSections() const
{
    QStringList names;
    for (const Failure &f : failures)
        names.append(f.section);
    return names;
}

bool isCurrentBusinessDate(const QDate &date)
{
    return date.isValid() && date == db::readDate(app().suite.opDate);
}

ReportRun::ReportRun(output::ReportTarget &target, const ReportOptions &options)
    : m_target(target), m_options(options),
      m_device(options.printerName ? *options.printerName : output::receiptPrinterName())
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
        // The report has logged its own failure; the page stays as it is.
    }
    ui().setBusy(false);
    ProgressLine &line = ui().progressLine();
    if (line.flood() != 0)
        line.setFlood(0);
    g_running = false;
}

bool ReportRun::admit(ReportOutcome &outcome, MissingPrinter missing)
{
    if (g_running) {
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = u"另一份報表執行中"_s;
        return false;
    }
    m_printerThere = output::isPrinterInstalled(m_device, &m_printerProblem);
    if (!m_printerThere && missing != MissingPrinter::Warn) {
        const bool notSet = missing == MissingPrinter::RefuseNotSet;
        const QString text = (notSet ? u"帳單印表機未設定:"_s : u"帳單印表機未安裝:"_s) + missingPrinterText();
        if (!notSet)
            app().start.message = text;
        ui().messageBox(text, MsgIcon::Information, MsgButtons::Ok, programTitle());
        outcome.status = ReportOutcome::Status::Refused;
        outcome.message = text;
        outcome.toldInBox = true;
        return false;
    }
    g_running = true;
    m_admitted = true;
    ui().setBusy(true);
    return true;
}

QString ReportRun::missingPrinterText() const
{
    return m_printerProblem.isEmpty() ? m_device : m_device + u" ("_s + m_printerProblem + u")"_s;
}

void ReportRun::startPage(std::optional<int> columns, const QString &separators)
{
    output::ReportPage &page = m_target.page;
    if (m_printerThere) {
        page.setDeviceName(m_device);
    } else {
        app().start.message = u"帳單印表機未安裝:"_s + missingPrinterText();
        output::showProgressMessage(ui().progressLine(), app().start.message);
    }
    if (columns)
        m_target.resetPage(*columns);
    page.setTableSeparators(separators);
    page.startDocument();
    m_started = true;
}

} // namespace zelmora::reports
