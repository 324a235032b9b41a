#include "ReadOnlySession.h"

#include "ConnectionSetup.h"
#include "ReportContextSetup.h"
#include "ReportSettings.h"
#include "Startup.h"
#include "SuiteParams.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "base/GlobalSettings.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/MessageCatalogue.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {

bool looksLikeConnectionString(const QString &db)
{
    return db.contains(QLatin1Char('=')) && !QFileInfo(db).isFile();
}

// The driver's reason, masked, after the string that could not be opened.
QString reasonOf(const QString &reason)
{
    return reason.isEmpty() ? QString() : u" ("_s + db::maskPassword(reason).simplified() + u")"_s;
}

// Empty when the shared connection is open, else why not.
QString openDatabase(const QString &db, QString *fileFolder)
{
    ConnectionGlobals &conn = app().conn;
    if (db.isEmpty()) {
        // As the window program: the connection string of the settings store.
        *fileFolder = app().start.programDir;
        openSharedConnection();
        if (endRequested() || !conn.shared || !conn.shared->isOpen())
            return u"cannot open the database: "_s
                   + (conn.connectionString.isEmpty()
                          ? u"no connection string is set (give --db)"_s
                          : db::maskPassword(conn.connectionString) + reasonOf(conn.openFailure));
        return {};
    }
    QString connectionString = db;
    if (!looksLikeConnectionString(db)) {
        const QFileInfo file(db);
        if (!file.isFile())
            return u"cannot open the database: "_s + db + u" (no such file)"_s;
        // A path typed on the command line is the caller's, not the program's.
        // Quoted, so that a path holding ";" or blanks names exactly that file.
        connectionString = u"Provider=SQLite;Data Source="_s + db::quoteConnectionValue(file.absoluteFilePath());
    }
    // A connection string typed on the command line names its files from the caller's folder.
    *fileFolder = QDir::currentPath();
    if (!connectShared(connectionString, *fileFolder))
        return u"cannot open the database: "_s + db::maskPassword(connectionString) + reasonOf(conn.openFailure);
    return {};
}

QtMessageHandler g_qtHandler = nullptr;

void skipMissingRuntimeDir(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"_s))
        return;
    g_qtHandler(type, context, message);
}

} // namespace

void quietMissingRuntimeDir()
{
    g_qtHandler = qInstallMessageHandler(skipMissingRuntimeDir);
}

ReadOnlySession::ReadOnlySession()
{
    setUi(&m_ui);
}

ReadOnlySession::~ReadOnlySession()
{
    if (&ui() == &m_ui)
        setUi(nullptr);
    // The connections close while Qt's database registry still exists.
    app().conn.shared.reset();
    db::closeMessageCatalogue();
}

QString ReadOnlySession::start(const QString &db, const QString &ini, QStringList *notices,
                               const std::function<QString(bool *readStore)> &onConnected)
{
    const QString problem = runSteps(db, ini, notices, onConnected);
    const StartupGlobals &start = app().start;
    m_installation = {start.exeName,       start.programDir,    start.errorFile,
                      start.customerName,  start.calendar,      start.dateSeparator,
                      start.amountFormat,  app().conn.connectionString};
    m_context = startup::reportContext();
    return problem;
}

QString ReadOnlySession::runSteps(const QString &db, const QString &ini, QStringList *notices,
                                  const std::function<QString(bool *readStore)> &onConnected)
{
    clearEndRequest();
    if (!ini.isEmpty()) {
        const QFileInfo file(ini);
        // Start-up reads a settings file it cannot open as an empty one; say why instead.
        const QString why = !file.exists()       ? u"no such file"_s
                            : file.isDir()       ? u"is a folder"_s
                            : !file.isReadable() ? u"cannot be read"_s
                                                 : QString();
        if (!why.isEmpty())
            return u"--ini %1: %2"_s.arg(ini, why);
    }
    // The current folder stays the caller's: the command line's paths are relative to it.
    loadInstallationSettings(ini);
    chooseLogFolder();
    if (const QString problem = dateSettingsProblem(); !problem.isEmpty())
        return problem;

    // Most installations run reports without a catalogue: the box is recorded only.
    openMessageCatalogue();

    if (const QString problem = openDatabase(db, &m_fileFolder); !problem.isEmpty())
        return problem;
    try {
        sharedConnection().makeReadOnly();
    } catch (...) {
        return u"cannot open the database read-only: "_s + currentErrorInfo().text;
    }
    if (onConnected) {
        bool readStore = true;
        if (const QString problem = onConnected(&readStore); !problem.isEmpty() || !readStore)
            return problem;
    }
    if (!loadSuiteParams(SuiteRepair::ReadOnly) && notices)
        notices->append(u"the suite's business date (parameter OPDATE) is no date: today, %1, stands in for this run"_s
                            .arg(app().suite.opDate));
    try {
        loadReportSettings();
    } catch (...) {
        return u"cannot read the report settings: "_s + currentErrorInfo().text;
    }
    return {};
}

std::shared_ptr<db::Connection> ReadOnlySession::openAnotherConnection() const
{
    std::shared_ptr<db::Connection> connection = db::Connection::open(app().conn.connectionString, 10, m_fileFolder);
    connection->makeReadOnly();
    return connection;
}

QString chooseLogFolder()
{
    StartupGlobals &g = app().start;
    const QFileInfo installed(g.programDir + u"/../LOG"_s);
    QString folder = installed.isDir() && installed.isWritable() ? installed.absoluteFilePath() : QString();
    if (folder.isEmpty()) {
        QString state = qEnvironmentVariable("XDG_STATE_HOME");
        if (state.isEmpty())
            state = QDir::homePath() + u"/.local/state"_s;
        folder = state + u"/zelmora"_s;
        QDir().mkpath(folder);
    }
    const QDir dir(QDir::cleanPath(folder));
    g.errorFile = dir.filePath(g.exeName + u".ERR"_s);
    g.logFile = dir.filePath(g.exeName + u".LOG"_s);
    trimLog(g.logFile);
    trimLog(g.errorFile);
    return g.errorFile;
}

} // namespace zelmora::startup
