#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace zelmora::startup {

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
    /// Step 9: run the window's load step once, then placeForm.
    virtual void loadAndPlace() = 0;
    /// Step 10: show the window, modeless.
    virtual void show() = 0;
};

/// The start-up sequence after the single-instance test (steps 2 to 10).
/// Returns true when the main window was shown and the program lives on.
bool runStartup(MainWindowHost &host);

/// Why the Calendar and DateSep of the settings file cannot be used, naming
/// the file and both values; empty when a date shows in them and reads back.
QString dateSettingsProblem();

/// Set by a start-up step that ends the program (no connection, refused rights).
bool endRequested();
void requestEnd();
void clearEndRequest();

} // namespace zelmora::startup
