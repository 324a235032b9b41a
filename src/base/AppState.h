#pragma once

#include <QString>

#include <memory>

namespace zelmora {

namespace db {
class Connection;
}

/// Settings read from the settings file at start-up, and start-up's own state.
struct StartupGlobals
{
    QString iniFile;
    QString logFile;
    QString errorFile;
    QString customerName;
    QString calendar;
    QString dateSeparator;
    QString logoFile;
    QString userId;
    QString amountFormat;
    /// Shared message text that a failing step fills before it shows it.
    QString message;

    /// Filled by the rights check.
    QString groupId;
    QString menuConnectionString;

    /// P: the folder of the executable; E: its base name without extension.
    QString programDir;
    QString exeName;
};

/// The shared connection and the date quote of its dialect.
struct ConnectionGlobals
{
    QString appId;
    QString connectionString;
    QString password;
    QString dateQuote;
    std::shared_ptr<db::Connection> shared;
    /// Why the shared connection could not be opened, as the driver said it
    /// (passwords masked); empty when it opened.
    QString openFailure;
};

/// Suite parameters loaded at start-up that this program reads.
struct SuiteParams
{
    /// Current business date of the suite, "YYYY/MM/DD".
    QString opDate;
    QString storeName;
    QString posId;
    QString deductLabel;
    QString custApp;
};

/// Report settings held by the main window for the reports.
struct ReportSettings
{
    /// View rate as a whole percentage P; scaled(x) = floor(P * x / 100).
    int viewRatePercent = 100;
    /// 1 when amounts keep one decimal ("General Number").
    int oneDecimal = 0;
    QString ShiftReportByPOSID = QStringLiteral("N");
};

struct AppState
{
    StartupGlobals start;
    ConnectionGlobals conn;
    SuiteParams suite;
    ReportSettings report;
};

/// The one place from which every global setting is reached. Tests reset it
/// with app() = AppState{}. Start-up writes it before any report thread
/// exists and the end after they are gone; in between it is only read, on
/// any thread (the web server's workers read the log paths, its request
/// threads the date style), so nothing may write it while reports run.
AppState &app();

} // namespace zelmora
