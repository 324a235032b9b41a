#include "Startup.h"
#include "base/GlobalSettings.h"

#include "base/AppState.h"
#include "base/Logs.h"
#include "db/Dates.h"
#include "db/MessageCatalogue.h"
#include "SuiteParams.h"
#include "base/UiServices.h"
#include "ConnectionSetup.h"
#include "rights/Rights.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {
bool g_endRequested = false;
} // namespace

bool endRequested()
{
    return g_endRequested;
}
void requestEnd()
{
    g_endRequested = true;
}
void clearEndRequest()
{
    g_endRequested = false;
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString &exeName)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(exeName + u".lock"_s));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(lock)));
}

QString dateSettingsProblem()
{
    // Every date a user types goes through the display form: one that cannot
    // carry a date there and back is named here, not met later as a type mismatch.
    const QDate probe(2024, 5, 31);
    const QString shown = db::displayDate(probe);
    if (db::readDisplayDate(shown) == probe)
        return {};
    const StartupGlobals &g = app().start;
    return u"the settings file %1: Calendar=%2 with DateSep=%3 cannot show a date and read it back "
           u"(2024/05/31 shows as \"%4\")"_s.arg(QDir::toNativeSeparators(g.iniFile), g.calendar, g.dateSeparator,
                                                  shown);
}

bool runStartup(MainWindowHost &host)
{
    try {
        clearEndRequest();
        initProgramLocation();
        QDir::setCurrent(app().start.programDir);
        loadGlobalSettings(u"IDPARAM.INI"_s);
        if (const QString problem = dateSettingsProblem(); !problem.isEmpty()) {
            app().start.message = problem;
            ui().messageBox(problem, MsgIcon::Error, MsgButtons::Ok);
            requestEnd();
            return false;
        }
        db::openMessageCatalogue();
        startup::openSharedConnection();
        if (endRequested())
            return false;
        loadSuiteParams();
        QObject *window = host.create();
        StartupGlobals &g = app().start;
        if (!rights::checkRights(g.exeName, g.message, window)) {
            g.message = g.message + u"\r\n"_s + db::localMessage(u"ProgStopRun"_s);
            ui().messageBox(g.message, MsgIcon::Error, MsgButtons::Ok, g.exeName);
            requestEnd();
            return false;
        }
        host.loadAndPlace();
        host.show();
        return true;
    } catch (...) {
        logError(u"sub_Main"_s);
        return false;
    }
}

} // namespace zelmora::startup
