#include "Startup.h"

#include "AppState.h"
#include "IniFile.h"
#include "Logs.h"
#include "MsgCatalogue.h"
#include "SuiteParams.h"
#include "UiServices.h"
#include "db/ADODB.h"
#include "rights/Rights.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {
bool g_endRequested = false;
constexpr int kLoginNameLength = 20;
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

void initProgramLocation()
{
    StartupGlobals &g = app().start;
    if (g.programDir.isEmpty())
        g.programDir = QCoreApplication::applicationDirPath();
    if (g.exeName.isEmpty())
        g.exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString loginName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

void ChkLogSize(const QString &logFile, double limitKb)
{
    try {
        QFileInfo info(logFile);
        if (info.exists() && info.isFile() && double(info.size()) > limitKb * 1024)
            QFile::remove(logFile);
    } catch (...) {
    }
}

bool ChkFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool ChkDevIDE()
{
#ifdef ZELMORA_DEVELOPMENT_BUILD
    return qEnvironmentVariable("ZELMORA_DEV") == u"1"_s;
#else
    return false;
#endif
}

void InitGlobal(const QString &fileName, const std::optional<QString> &directory)
{
    try {
        initProgramLocation();
        StartupGlobals &g = app().start;
        QDir::setCurrent(g.programDir);
        const QString name = fileName.isEmpty() ? u"IDPARAM.INI"_s : fileName;
        if (directory) {
            g.gIniFile = QDir(*directory).filePath(name);
            g.gLogFile = QDir(*directory).filePath(g.exeName + u".LOG"_s);
            g.gErrFile = QDir(*directory).filePath(g.exeName + u".ERR"_s);
        } else {
            // The ".." stays as it is, as the suite's other programs build it.
            g.gIniFile = g.programDir + u"/../DAT/"_s + name;
            g.gLogFile = g.programDir + u"/../LOG/"_s + g.exeName + u".LOG"_s;
            g.gErrFile = g.programDir + u"/../LOG/"_s + g.exeName + u".ERR"_s;
        }
        ChkLogSize(g.gLogFile, 100);
        ChkLogSize(g.gErrFile, 100);

        const auto param = [&g](const QString &key) { return ReadINI(g.gIniFile, u"PARAM"_s, key); };
        g.gCustName = param(u"CustName"_s);
        g.gCorpName = param(u"CorpName"_s);
        g.gCalendar = param(u"Calendar"_s);
        if (g.gCalendar.isEmpty())
            g.gCalendar = u"YYYY/MM/DD"_s;
        g.gDateSep = param(u"DateSep"_s);
        if (g.gDateSep.isEmpty())
            g.gDateSep = u"/"_s;
        g.gLogoFile = param(u"LogoFile"_s);
        const QString defUser = param(u"DefUserID"_s);
        g.gUserID = defUser.isEmpty() ? loginName().left(kLoginNameLength) : defUser;
        g.gAmtFmt = param(u"AmtFmt"_s);
        if (g.gAmtFmt.isEmpty())
            g.gAmtFmt = u"#,##0"_s;
        g.gCaptionFile = param(u"CaptionFile"_s);
        app().conn.gDateQuot = u"'"_s;
    } catch (...) {
        WriteErrMsg(u"InitGlobal"_s);
    }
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

bool sub_Main(MainWindowHost &host)
{
    try {
        clearEndRequest();
        initProgramLocation();
        QDir::setCurrent(app().start.programDir);
        InitGlobal(u"IDPARAM.INI"_s);
        InitMsgDB();
        db::basADODB_InitGCNT();
        if (endRequested())
            return false;
        fdQN3_InitQN3();
        QObject *window = host.create();
        StartupGlobals &g = app().start;
        if (!rights::SetRight(g.exeName, g.gMsg, window)) {
            g.gMsg = g.gMsg + u"\r\n"_s + LocalMsg(u"ProgStopRun"_s);
            ui().messageBox(g.gMsg, MsgIcon::Error, MsgButtons::Ok, g.exeName);
            requestEnd();
            return false;
        }
        host.loadAndPlace();
        host.show();
        return true;
    } catch (...) {
        WriteErrMsg(u"sub_Main"_s);
        return false;
    }
}

} // namespace zelmora::startup
