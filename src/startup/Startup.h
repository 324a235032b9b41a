#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace zelmora::startup {

/// Fills the global settings from the settings file: paths of the settings
/// file and the logs, the PARAM keys with their defaults, gUserID, gDateQuot.
/// Without a directory the files sit in P/../DAT and P/../LOG.
void InitGlobal(const QString &fileName = QStringLiteral("IDPARAM.INI"),
                const std::optional<QString> &directory = std::nullopt);

/// Deletes the log when it is longer than limit kilobytes (default 100).
void ChkLogSize(const QString &logFile, double limitKb = 100);

/// True when the path names an existing file that is not a directory.
bool ChkFile(const QString &path);

/// Development mode: on when the environment variable ZELMORA_DEV is 1, and
/// only in a build configured with ZELMORA_DEVELOPMENT (never installed).
bool ChkDevIDE();

/// The login name as the system gives it.
QString loginName();

/// Sets P and E from the running executable unless they are already set.
void initProgramLocation();

/// Holds the single-instance lock for the life of the process.
class InstanceLock
{
public:
    /// Tries to become the only running instance of executable E.
    static std::unique_ptr<InstanceLock> acquire(const QString &exeName);

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}
    std::unique_ptr<QLockFile> m_lock;
};

/// The window-side steps of start-up, provided by the window program.
class MainWindowHost
{
public:
    virtual ~MainWindowHost() = default;
    /// Step 7: create the main window, not yet shown.
    virtual QObject *create() = 0;
    /// Step 9: run the window's load step once, then SetFormPos.
    virtual void loadAndPlace() = 0;
    /// Step 10: show the window, modeless.
    virtual void show() = 0;
};

/// The start-up sequence after the single-instance test (steps 2 to 10).
/// Returns true when the main window was shown and the program lives on.
bool sub_Main(MainWindowHost &host);

/// Set by a start-up step that ends the program (no connection, refused rights).
bool endRequested();
void requestEnd();
void clearEndRequest();

} // namespace zelmora::startup
