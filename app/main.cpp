#include "mainwin/ElaMsg.h"
#include "mainwin/fmZelmora.h"
#include "output/frmMsg.h"
#include "startup/AppState.h"
#include "startup/FormPos.h"
#include "startup/MsgCatalogue.h"
#include "startup/Startup.h"
#include "startup/WidgetUiServices.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Creates the main report window for start-up and hands its progress line to
// the user-interface services.
class ReportWindowHost : public startup::MainWindowHost
{
public:
    explicit ReportWindowHost(WidgetUiServices &services) : m_services(services) {}
    ~ReportWindowHost() override { m_services.setProgressLine(nullptr); }

    QObject *create() override
    {
        m_window = std::make_unique<mainwin::fmZelmora>();
        m_services.setProgressLine(&m_window->elaMsg());
        return m_window.get();
    }
    void loadAndPlace() override
    {
        m_window->load();
        startup::SetFormPos(m_window.get());
    }
    void show() override { m_window->show(); }

    mainwin::fmZelmora *window() const { return m_window.get(); }

private:
    WidgetUiServices &m_services;
    std::unique_ptr<mainwin::fmZelmora> m_window;
};

// Development aid: saves a picture of each tab of the main window.
bool saveTabPictures(mainwin::fmZelmora &window, const QString &directory)
{
    auto *tabs = window.findChild<QTabWidget *>(u"tabPage"_s);
    if (!tabs || !QDir().mkpath(directory))
        return false;
    const QStringList names{u"tab-shift.png"_s, u"tab-daily.png"_s, u"tab-monthly.png"_s};
    bool saved = true;
    for (int i = 0; i < tabs->count() && i < names.size(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        saved = window.grab().save(QDir(directory).filePath(names.at(i))) && saved;
    }
    tabs->setCurrentIndex(0);
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Zelmora"_s);

    QString screenshotDir;
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype at = arguments.indexOf(u"--screenshot"_s); at >= 0 && at + 1 < arguments.size())
        screenshotDir = arguments.at(at + 1);

    startup::initProgramLocation();
    const auto lock = startup::InstanceLock::acquire(app().start.exeName);
    if (!lock)
        return 0; // another instance runs: end silently

    WidgetUiServices services;
    output::installMessageWindow(services);
    setUi(&services);
    int status = 0;
    {
        ReportWindowHost host(services);
        if (startup::sub_Main(host)) {
            if (!screenshotDir.isEmpty()) {
                const bool saved = saveTabPictures(*host.window(), screenshotDir);
                if (!saved)
                    std::fputs("zelmora: could not save the tab pictures\n", stderr);
                status = saved ? 0 : 1;
            } else {
                status = QApplication::exec();
            }
        }
    }
    setUi(nullptr);
    // The connections close while Qt's database registry still exists.
    app().conn.shared.reset();
    startup::closeMsgDB();
    return status;
}
