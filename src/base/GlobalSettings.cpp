/*
 * Locates the running program and its settings file, then fills the start-up globals shared
 * through app(). The paths rest on programDir and exeName, so initProgramLocation runs before any
 * path is built; loadGlobalSettings calls it itself. It then trims both logs and reads each PARAM
 * key from the settings file, putting a default in place of an empty value.
 */
#include "GlobalSettings.h"

#include "AppState.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora {

namespace {
constexpr int kLoginNameLength = 20;
} // namespace

void initProgramLocation()
{
    StartupGlobals &g = app().start;
    // Only empty fields are filled, so a value set earlier is kept and later calls do nothing
    // beyond the check.
    if (g.programDir.isEmpty())
        g.programDir = QCoreApplication::applicationDirPath();
    if (g.exeName.isEmpty())
        g.exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString programDir()
{
    initProgramLocation();
    return app().start.programDir;
}

QString loginName()
{
    QString name = qEnvironmentVariable("USER");
    // An empty USER falls back to the passwd entry of the real uid; the result is empty when both
    // are missing.
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

void trimLog(const QString &logFile, double limitKb)
{
    try {
        QFileInfo info(logFile);
        // The limit is in kilobytes: 100 gives 102400 bytes, and a log of exactly that size is
        // kept. A log over the limit is deleted whole, not shortened.
        if (info.exists() && info.isFile() && double(info.size()) > limitKb * 1024)
            QFile::remove(logFile);
    } catch (...) {
    }
}

bool isExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

void loadGlobalSettings(const QString &fileName, const std::optional<QString> &directory)
{
    initProgramLocation();
    StartupGlobals &g = app().start;
    // An empty name passed in explicitly also falls back to IDPARAM.INI, not just the default
    // argument.
    const QString name = fileName.isEmpty() ? u"IDPARAM.INI"_s : fileName;
    if (directory) {
        g.iniFile = QDir(*directory).filePath(name);
        g.logFile = QDir(*directory).filePath(g.exeName + u".LOG"_s);
        g.errorFile = QDir(*directory).filePath(g.exeName + u".ERR"_s);
    } else {
        // The ".." stays as it is, as the suite's other programs build it.
        g.iniFile = g.programDir + u"/../DAT/"_s + name;
        // With programDir "/opt/z/bin" and exeName "REP" this gives "/opt/z/bin/../LOG/REP.LOG".
        g.logFile = g.programDir + u"/../LOG/"_s + g.exeName + u".LOG"_s;
        g.errorFile = g.programDir + u"/../LOG/"_s + g.exeName + u".ERR"_s;
    }
    trimLog(g.logFile, 100);
    trimLog(g.errorFile, 100);

    // readIni opens and reads the file again on each call, once per key.
    const auto param = [&g](const QString &key) { return readIni(g.iniFile, u"PARAM"_s, key); };
    g.customerName = param(u"CustName"_s);
    g.calendar = param(u"Calendar"_s);
    if (g.calendar.isEmpty())
        g.calendar = u"YYYY/MM/DD"_s;
    g.dateSeparator = param(u"DateSep"_s);
    if (g.dateSeparator.isEmpty())
        g.dateSeparator = u"/"_s;
    g.logoFile = param(u"LogoFile"_s);
    const QString defUser = param(u"DefUserID"_s);
    // DefUserID wins when set; otherwise the login name is cut to 20 characters.
    g.userId = defUser.isEmpty() ? loginName().left(kLoginNameLength) : defUser;
    g.amountFormat = param(u"AmtFmt"_s);
    if (g.amountFormat.isEmpty())
        g.amountFormat = u"#,##0"_s;
    app().conn.dateQuote = u"'"_s;
}

} // namespace zelmora
