#pragma once

#include "SuiteParams.h"

#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>

namespace zelmora::startup {

/// Holds the single-instance lock for the life of the process.
class InstanceLock
{
public:
    /// Tries to become the only running instance of executable exeName, with
    /// its lock file in folder (the user's runtime folder when empty).
    static InstanceLock acquire(const QString &exeName, const QString &folder = {});

    bool isHeld() const { return m_lock != nullptr; }
    /// Another running instance holds the lock: this start ends silently.
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    /// Why the lock could not be taken when no other instance holds it.
    const QString &failure() const { return m_failure; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_heldElsewhere = false;
    QString m_failure;
};

/// The window-side steps of start-up, provided by the window program.
class MainWindowHost
{
public:
    virtual ~MainWindowHost() = default;
    /// Step 5, on the open connection before the suite parameters are read:
    /// a database that is no store's own is made ready (a chain's central
    /// one is pointed at a store). Returns whether the suite parameters may
    /// be repaired, which only a store's own database allows.
    virtual SuiteRepair prepareDatabase() { return SuiteRepair::Repair; }
    /// Step 7: create the main window, not yet shown.
    virtual void create() = 0;
    /// Step 9: run the window's load step once, then placeForm.
    virtual void loadAndPlace() = 0;
    /// Step 10: show the window, modeless.
    virtual void show() = 0;
};

/// The start-up sequence after the single-instance test (steps 2 to 10).
/// It first takes the main menu's hand-over, whatever ends the start. A
/// lockFailure (the single-instance lock could not be taken, though no other
/// instance holds it) ends it as a failed step once the error log is known.
/// Returns true when the main window was shown and the program lives on.
bool runStartup(MainWindowHost &host, const QString &lockFailure = {});

/// The first steps of both programs: where the program is, then the
/// installation's settings file (iniFile, else IDPARAM.INI in ../DAT beside
/// the program).
void loadInstallationSettings(const QString &iniFile = {});

/// Opens the message catalogue that the settings file's IDMSG names (relative
/// to P). A missing file is announced in an information box and gives false;
/// start-up goes on without a catalogue.
bool openMessageCatalogue();

/// The text of a message key of the catalogue with %%1, %%2, %%3 filled
/// while the arguments are given in a row; the key itself when it is not in
/// the catalogue; empty (and logged under "LocalMsg") when the catalogue
/// cannot be read.
QString localMessage(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
                     const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);
/// The same lookup, logged under "IDMSG".
QString suiteMessage(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
                     const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);

/// Why the Calendar and DateSep of the settings file cannot be used, naming
/// the file and both values; empty when a date shows in them and reads back.
QString dateSettingsProblem();

/// Set by a start-up step that ends the program (no connection, refused rights).
bool endRequested();
void requestEnd();
void clearEndRequest();

} // namespace zelmora::startup
