#pragma once

#include "base/UiServices.h"
#include "reports/ReportContext.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zelmora::db {
class Connection;
}

namespace zelmora::startup {

/// What a report program's start-up read of the installation, for the
/// commands that name it or hand it on.
struct Installation
{
    QString programName; ///< the program's base name, which proposed file names begin with
    QString programDir;
    QString errorLog;    ///< the error log's path
    /// The installation's settings file's values.
    QString customerName;
    QString calendar;
    QString dateSeparator;
    QString amountFormat;
    /// The sales database's connection string as opened.
    QString connectionString;
};

/// The start-up of a program that only reads the store's database to build
/// reports (the batch program, the web server), with the window program's
/// steps: the installation's settings file, the message catalogue, the
/// connection, the suite parameters and the report settings. The connection
/// only reads. Boxes the steps would show are recorded, not shown.
class ReadOnlySession
{
public:
    ReadOnlySession();
    /// Closes the shared connection and the message catalogue.
    ~ReadOnlySession();
    ReadOnlySession(const ReadOnlySession &) = delete;
    ReadOnlySession &operator=(const ReadOnlySession &) = delete;

    /// Runs the start-up steps for the settings file ini and the database db
    /// (an SQLite file or a connection string; empty: the settings store's).
    /// Returns empty when a report can be built, else one line that says why,
    /// passwords masked. What the run goes on despite (a stored business date
    /// that is no date stands in as today) is appended to notices.
    ///
    /// onConnected, when given, runs on the open connection before the suite
    /// parameters are read (a chain's central database points it at one
    /// store there): it returns the line that says why the start-up cannot go
    /// on, or empty, and clears readStore when no store's parameters are to be
    /// read (the chain's own reports).
    QString start(const QString &db, const QString &ini, QStringList *notices,
                  const std::function<QString(bool *readStore)> &onConnected = {});

    /// One more read-only connection to the database start() opened, for a
    /// report on another thread (open it on that thread). Throws db::DbError,
    /// passwords masked, when it cannot be opened.
    std::shared_ptr<db::Connection> openAnotherConnection() const;

    /// The suite's current business date as the session found it.
    QDate businessDate() const { return m_context.businessDate; }

    /// The report context of the start-up, taken once it has run: its
    /// connection, the installation's date and amount forms, and the store's
    /// parameters and report settings where they were read. A value, which
    /// nothing changes while reports run.
    const reports::ReportContext &reportContext() const { return m_context; }
    const Installation &installation() const { return m_installation; }

    /// Everything the steps asked of the user interface.
    RecordingUi &recorder() { return m_ui; }

private:
    QString runSteps(const QString &db, const QString &ini, QStringList *notices,
                     const std::function<QString(bool *readStore)> &onConnected);

    RecordingUi m_ui;
    /// Where a relative database file of the connection string is.
    QString m_fileFolder;
    reports::ReportContext m_context;
    Installation m_installation;
};

/// A report program's error log: its name with .ERR (and its activity log
/// .LOG) in the LOG folder beside the program's folder when the user can
/// write there, else in $XDG_STATE_HOME/zelmora (~/.local/state/zelmora).
/// Sets the log paths of the start-up settings and returns the error log's.
QString chooseLogFolder();

/// Keeps Qt's warning that XDG_RUNTIME_DIR is not set off standard error: a
/// report program run from cron or a service has none and needs none.
void quietMissingRuntimeDir();

} // namespace zelmora::startup
