/*
 * Drives the window program's start-up and holds the pieces the report programs share with it: the
 * end-request flag, the single-instance lock, the message catalogue and its lookups, and a check
 * that the settings file's date form reads back. runStartup orders the steps: it takes the
 * hand-over first, then sets the program location and settings, checks the lock failure and the
 * date form, opens the catalogue and the connection, reads the suite parameters, creates the
 * window, checks rights, then loads and shows the window. An exception at any step is logged under
 * "sub_Main" and requests the end.
 */
#include "Startup.h"
#include "base/GlobalSettings.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "Logs.h"
#include "db/Dates.h"
#include "db/MessageCatalogue.h"
#include "SuiteParams.h"
#include "base/UiServices.h"
#include "ConnectionSetup.h"
#include "ReportContextSetup.h"
#include "RightsCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {
// Process-wide flag: runStartup clears it at each start and reads it right after the connection
// step.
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

InstanceLock InstanceLock::acquire(const QString &exeName, const QString &folder)
{
    InstanceLock result;
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    if (dir.isEmpty()) {
        result.m_failure = u"找不到存放程式執行鎖定檔的資料夾"_s;
        return result;
    }
    const QString path = QDir(dir).filePath(exeName + u".lock"_s);
    auto lock = std::make_unique<QLockFile>(path);
    // Age alone never makes the lock stale, so a long-running instance keeps it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        result.m_lock = std::move(lock);
        return result;
    }
    // Another process holds the lock: reported as held elsewhere, with no failure text.
    if (lock->error() == QLockFile::LockFailedError) {
        result.m_heldElsewhere = true;
        return result;
    }
    const QFileInfo info(dir);
    // The folder is checked first, then the error code, so an existing writable folder on a full
    // disk gets the last text.
    const QString why = !info.exists()                              ? u"資料夾不存在"_s
                        : !info.isDir()                             ? u"不是資料夾"_s
                        : lock->error() == QLockFile::PermissionError ? u"資料夾不能寫入"_s
                                                                      : u"無法寫入 (磁碟可能已滿)"_s;
    result.m_failure = u"無法建立程式執行鎖定檔 %1: %2"_s.arg(QDir::toNativeSeparators(path), why);
    return result;
}

namespace {

// Every date a user types goes through the display form: settings that cannot
// carry a date there and back are named at the start, not met later as a type
// mismatch. Returns how the probe date shows when it does not read back.
std::optional<QString> unreadableProbeDate()
{
    // Day 31 is above 12, so a swapped day and month cannot read back as the same date and pass
    // unnoticed.
    const QDate probe(2024, 5, 31);
    const db::DateStyle style = dateStyle();
    const QString shown = db::displayDate(probe, style);
    if (db::readDisplayDate(shown, style) == probe)
        return std::nullopt;
    return shown;
}

} // namespace

bool openMessageCatalogue()
{
    try {
        // Closed first so a second call replaces any open catalogue; the catch closes it again so
        // a failed open leaves none.
        db::closeMessageCatalogue();
        StartupGlobals &g = app().start;
        QString name = readIni(g.iniFile, u"PARAM"_s, u"IDMSG"_s);
        if (name.isEmpty())
            name = u"IDMSG.MDB"_s;
        // Settings written for the suite's Windows programs use "\".
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Relative to programDir: an IDMSG of "..\DAT\IDMSG.MDB" becomes programDir +
        // "/../DAT/IDMSG.MDB".
        const QString path = g.programDir + u"/"_s + name;
        if (!isExistingFile(path)) {
            g.message = u"Error Open MSGDB"_s + u":"_s + path;
            ui().messageBox(g.message, MsgIcon::Information, MsgButtons::Ok, g.exeName);
            return false;
        }
        db::openMessageCatalogue(path);
        return true;
    } catch (...) {
        db::closeMessageCatalogue();
        logError(u"InitMsgDB"_s);
        return false;
    }
}

namespace {

QString catalogueLookup(const QString &logName, const QString &msgID, const std::optional<QString> &p1,
                        const std::optional<QString> &p2, const std::optional<QString> &p3)
{
    try {
        return db::catalogueText(msgID, p1, p2, p3);
    } catch (...) {
        // Logged under the caller's name and turned into empty text, so lookups never throw.
        writeErrorLog(logName);
        return {};
    }
}

} // namespace

QString localMessage(const QString &msgID, const std::optional<QString> &p1, const std::optional<QString> &p2,
                     const std::optional<QString> &p3)
{
    return catalogueLookup(u"LocalMsg"_s, msgID, p1, p2, p3);
}

QString suiteMessage(const QString &msgID, const std::optional<QString> &p1, const std::optional<QString> &p2,
                     const std::optional<QString> &p3)
{
    return catalogueLookup(u"IDMSG"_s, msgID, p1, p2, p3);
}

QString dateSettingsProblem()
{
    // The same check as runStartup's, returned as text instead of thrown.
    const std::optional<QString> shown = unreadableProbeDate();
    if (!shown)
        return {};
    const StartupGlobals &g = app().start;
    return u"the settings file %1: Calendar=%2 with DateSep=%3 cannot show a date and read it back "
           u"(2024/05/31 shows as \"%4\")"_s.arg(QDir::toNativeSeparators(g.iniFile), g.calendar, g.dateSeparator,
                                                  *shown);
}

void loadInstallationSettings(const QString &iniFile)
{
    try {
        initProgramLocation();
        if (iniFile.isEmpty()) {
            loadGlobalSettings(u"IDPARAM.INI"_s);
        } else {
            const QFileInfo ini(iniFile);
            // The file name and its absolute folder go separately; a relative path resolves
            // against the current directory.
            loadGlobalSettings(ini.fileName(), ini.absolutePath());
        }
    } catch (...) {
        // Logged, not rethrown, so start-up goes on with whatever was loaded.
        logError(u"InitGlobal"_s);
    }
}

bool runStartup(MainWindowHost &host, const QString &lockFailure)
{
    try {
        clearEndRequest();
        // Before any step that can fail: the hand-over serves this start alone.
        const rights::HandOver handOver = rights::takeHandOver();
        initProgramLocation();
        // Later relative paths, such as the settings file's, resolve against the program's folder.
        QDir::setCurrent(app().start.programDir);
        loadInstallationSettings();
        // Thrown only after the settings are loaded, so the catch logs it to the installation's
        // error log.
        if (!lockFailure.isEmpty())
            throw Error(lockFailure);
        if (const std::optional<QString> shown = unreadableProbeDate()) {
            const StartupGlobals &g = app().start;
            throw Error(u"設定檔 %1 的日期格式無法使用: Calendar=%2, DateSep=%3 (2024/05/31 顯示為 \"%4\", 無法讀回)"_s
                            .arg(QDir::toNativeSeparators(g.iniFile), g.calendar, g.dateSeparator, *shown));
        }
        // A missing catalogue has already been shown in a box; start-up goes on without it.
        openMessageCatalogue();
        startup::openSharedConnection();
        if (endRequested())
            return false;
        loadSuiteParams(host.prepareDatabase());
        host.create();
        StartupGlobals &g = app().start;
        // Rights are checked after the window is created but before it is loaded or shown; a
        // refusal adds the catalogue's stop text and ends the start.
        if (!checkRights(g.exeName, g.message, handOver)) {
            g.message = g.message + u"\r\n"_s + localMessage(u"ProgStopRun"_s);
            ui().messageBox(g.message, MsgIcon::Error, MsgButtons::Ok, g.exeName);
            requestEnd();
            return false;
        }
        host.loadAndPlace();
        host.show();
        return true;
    } catch (...) {
        logError(u"sub_Main"_s);
        // Requests the end so the caller knows the program is to stop.
        requestEnd();
        return false;
    }
}

} // namespace zelmora::startup
