#include "startup/AppState.h"
#include "startup/FormPos.h"
#include "startup/Startup.h"
#include "startup/WidgetUiServices.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// Stands in for the main report window until it exists: shows what start-up read.
class StandInHost : public startup::MainWindowHost
{
public:
    QObject *create() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->setObjectName(u"fmZelmora"_s);
        m_window->setWindowTitle(u"fmZelmora"_s);
        auto *layout = new QVBoxLayout(m_window.get());
        const StartupGlobals &g = app().start;
        layout->addWidget(new QLabel(u"Zelmora\n\n設定檔: %1\n店名: %2\n日期格式: %3\n使用者: %4\n金額格式: %5"_s.arg(
            g.gIniFile, g.gCustName, g.gCalendar, g.gUserID, g.gAmtFmt)));
        return m_window.get();
    }
    void loadAndPlace() override
    {
        m_window->resize(640, 360);
        startup::SetFormPos(m_window.get());
    }
    void show() override { m_window->show(); }

private:
    std::unique_ptr<QWidget> m_window;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Zelmora"_s);

    startup::initProgramLocation();
    const auto lock = startup::InstanceLock::acquire(app().start.exeName);
    if (!lock)
        return 0; // another instance runs: end silently

    WidgetUiServices services;
    setUi(&services);
    StandInHost host;
    if (!startup::sub_Main(host))
        return 0;
    const int status = QApplication::exec();
    setUi(nullptr);
    return status;
}
