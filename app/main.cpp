#include "gui/ProgressPanel.h"
#include "base/GlobalSettings.h"
#include "gui/MainWindow.h"
#include "gui/MessageDialog.h"
#include "gui/PreviewWindow.h"
#include "base/AppState.h"
#include "base/CommandLine.h"
#include "gui/FormPlacement.h"
#include "db/MessageCatalogue.h"
#include "startup/ConnectionSetup.h"
#include "startup/Startup.h"
#include "gui/WidgetUiServices.h"
#include "output/SystemPrinters.h"
#include "printing/QtSystemPrinters.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

// Development aids, off unless their environment variable is set:
//
//   ZELMORA_AUTOANSWER=1    Message boxes are not shown. Each one is written to
//                           standard error as one line,
//                             zelmora: message box (ICON, BUTTONS): TEXT
//                           with CR, LF and backslash in TEXT written as \r, \n
//                           and \\, and answered OK (Yes for a question). A start
//                           that ends with a box then runs unattended.
//   ZELMORA_SCREENSHOT=DIR  Once the main window is shown, saves pictures of its
//                           three tabs (tab-shift.png, tab-daily.png,
//                           tab-monthly.png) and of the preview of the daily
//                           report of the daily tab's date (preview.png) into
//                           DIR, then ends; exit status 1 when a picture could
//                           not be made. The report needs a receipt printer
//                           ("PDF" will do) in the settings store.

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

    startup::SuiteRepair prepareDatabase() override
    {
        m_stores = gui::StoreSelection::open(startup::sharedConnection());
        return m_stores.isOffered() ? startup::SuiteRepair::ReadOnly : startup::SuiteRepair::Repair;
    }
    void create() override
    {
        m_window = std::make_unique<gui::MainWindow>(m_stores);
        m_services.setProgressLine(&m_window->progressPanel());
    }
    void loadAndPlace() override
    {
        m_window->load();
        gui::placeForm(m_window.get());
    }
    void show() override { m_window->show(); }

    gui::MainWindow *window() const { return m_window.get(); }

private:
    WidgetUiServices &m_services;
    gui::StoreSelection m_stores;
    std::unique_ptr<gui::MainWindow> m_window;
};

// Development aid: boxes go to standard error instead of the screen.
class AutoAnsweringUi : public WidgetUiServices
{
public:
    MsgResult messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &) override
    {
        static const char *const icons[] = {"None", "Information", "Warning", "Error", "Question"};
        QString escaped = text;
        escaped.replace(u'\\', u"\\\\"_s).replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
        std::fprintf(stderr, "zelmora: message box (%s, %s): %s\n", icons[int(icon)],
                     buttons == MsgButtons::YesNo ? "YesNo" : "Ok", escaped.toUtf8().constData());
        std::fflush(stderr);
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
};

bool saveTabPictures(gui::MainWindow &window, const QDir &directory)
{
    auto *tabs = window.findChild<QTabWidget *>(u"tabPage"_s);
    if (!tabs)
        return false;
    const QStringList names{u"tab-shift.png"_s, u"tab-daily.png"_s, u"tab-monthly.png"_s};
    bool saved = true;
    for (int i = 0; i < tabs->count() && i < names.size(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        saved = window.grab().save(directory.filePath(names.at(i))) && saved;
    }
    tabs->setCurrentIndex(0);
    return saved;
}

// Presses the daily report button and grabs its preview once it is shown; the
// preview is modal, so the grab runs from a timer inside its event loop. Any
// other modal window (a box of a failed report) is closed and counts as failure.
bool savePreviewPicture(gui::MainWindow &window, const QString &file)
{
    auto *tabs = window.findChild<QTabWidget *>(u"tabPage"_s);
    auto *button = window.findChild<QPushButton *>(u"cmdPrintS"_s);
    if (!tabs || !button)
        return false;
    tabs->setCurrentIndex(1);
    bool saved = false;
    bool placed = false;
    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (qobject_cast<gui::PreviewWindow *>(modal)) {
            // The preview opens maximized; without a window manager (a bare X
            // server) nobody sizes it, so give it the screen as one would.
            if (!placed) {
                placed = true;
                if (modal->screen())
                    modal->setGeometry(modal->screen()->availableGeometry());
                return;
            }
            saved = modal->grab().save(file);
        }
        modal->hide();
    });
    poll.start();
    button->click();
    poll.stop();
    tabs->setCurrentIndex(0);
    return saved;
}

bool saveScreenshots(gui::MainWindow &window, const QString &directory)
{
    if (!window.isVisible() || !QDir().mkpath(directory))
        return false;
    const QDir dir(directory);
    const bool tabsSaved = saveTabPictures(window, dir);
    return savePreviewPicture(window, dir.filePath(u"preview.png"_s)) && tabsSaved;
}

const char kHelp[] = R"(Usage: zelmora [OPTION]
Show the sales reports of a restaurant's point-of-sale database in a window:
the shift handover report, the daily business report and the monthly reports
H, F and P. Each report opens in a preview, where it is paged through, printed
on the receipt printer or saved as CSV.
On a chain's central database (see zelmora-report chain-init) a store choice
beside the tabs picks one store, whose reports are its own, or every store,
for the chain's daily, F, H and P reports.

The program takes its settings file from ../DAT/IDPARAM.INI and writes its
error and activity logs into ../LOG, both beside the folder that holds the
program. The sales database's connection, the receipt printer and the user
that the suite's main menu signed in come from the per-user settings store,
which zelmora-report reads and writes. A second start while the program runs
ends at once.

      --help     display this help and exit
      --version  output version information and exit

Exit status:
  0  the user left the program, or another instance already runs
  1  the start failed: a message box said why

Files:
  ../DAT/IDPARAM.INI   settings file, section [PARAM], in the Big5 code page
  ../LOG/zelmora.ERR   error log
  ../LOG/zelmora.LOG   activity log
  $XDG_CONFIG_HOME/zelmora/settings.ini
                       per-user settings store (~/.config when unset)

Environment:
  ZELMORA_SETTINGS     the settings store file to use instead
)";

// The window program has no command line but these two, answered before any
// window exists: help2man runs them on build machines without a display.
bool answerInformationRequest(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(zelmora::cmdline::versionLine(u"zelmora (Zelmora)"_s).toUtf8().constData(), stdout);
            return true;
        }
    }
    return false;
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/zelmora-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answerInformationRequest(argc, argv))
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Zelmora"_s);
    const zelmora::printing::QtSystemPrinters systemPrinters;
    zelmora::output::setSystemPrinters(&systemPrinters);
    // Standard buttons and dialogs in Traditional Chinese, as every other text.
    useTraditionalChinese();
    // Every window, Qt's own dialogs too, within the screen whatever its scale.
    application.installEventFilter(new gui::OnScreenKeeper(&application));
    // The desktop entry zelmora.desktop names the same icon; the name lets a
    // Wayland desktop match the window to it.
    QApplication::setDesktopFileName(u"zelmora"_s);
    QApplication::setWindowIcon(programIcon());

    const QString screenshotDir = qEnvironmentVariable("ZELMORA_SCREENSHOT");

    initProgramLocation();
    const startup::InstanceLock lock = startup::InstanceLock::acquire(app().start.exeName);
    if (lock.isHeldElsewhere())
        return 0;

    std::unique_ptr<WidgetUiServices> services = qEnvironmentVariable("ZELMORA_AUTOANSWER") == u"1"_s
                                                     ? std::make_unique<AutoAnsweringUi>()
                                                     : std::make_unique<WidgetUiServices>();
    gui::installMessageWindow(*services);
    setUi(services.get());
    // A start that ends on a box is a failed one.
    int status = 1;
    {
        ReportWindowHost host(*services);
        if (startup::runStartup(host, lock.failure())) {
            if (!screenshotDir.isEmpty()) {
                const bool saved = saveScreenshots(*host.window(), screenshotDir);
                if (!saved)
                    std::fputs("zelmora: could not save the pictures\n", stderr);
                status = saved ? 0 : 1;
            } else {
                status = QApplication::exec();
            }
        }
    }
    setUi(nullptr);
    // The connections close while Qt's database registry still exists.
    app().conn.shared.reset();
    db::closeMessageCatalogue();
    return status;
}
