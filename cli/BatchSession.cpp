#include "BatchSession.h"
#include "base/GlobalSettings.h"

#include "Commands.h"

#include "startup/ConnectionSetup.h"
#include "db/Dialect.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "reports/ReportRun.h"
#include "reports/ReportSettings.h"
#include "output/Devices.h"
#include "output/OutputFile.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/Error.h"
#include "base/Logs.h"
#include "db/MessageCatalogue.h"
#include "startup/Startup.h"
#include "startup/SuiteParams.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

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

int openDatabase(const QString &db)
{
    ConnectionGlobals &conn = app().conn;
    if (db.isEmpty()) {
        // As the window program: the connection string of the settings store.
        startup::openSharedConnection();
        if (startup::endRequested() || !conn.shared || !conn.shared->isOpen()) {
            printError(u"cannot open the database: "_s +
                       (conn.connectionString.isEmpty()
                            ? u"no connection string is set (give --db)"_s
                            : db::maskPassword(conn.connectionString) + reasonOf(conn.openFailure)));
            return 1;
        }
        return 0;
    }
    QString connectionString = db;
    if (!looksLikeConnectionString(db)) {
        const QFileInfo file(db);
        if (!file.isFile()) {
            printError(u"cannot open the database: "_s + db + u" (no such file)"_s);
            return 1;
        }
        // A path typed on the command line is the caller's, not the program's.
        // Quoted, so that a path holding ";" or blanks names exactly that file.
        connectionString =
            u"Provider=SQLite;Data Source="_s + db::quoteConnectionValue(file.absoluteFilePath());
    }
    // A connection string typed on the command line names its files from the caller's folder.
    if (!startup::connectShared(connectionString, QDir::currentPath())) {
        printError(u"cannot open the database: "_s + db::maskPassword(connectionString) + reasonOf(conn.openFailure));
        return 1;
    }
    return 0;
}

} // namespace

BatchSession::BatchSession()
{
    m_ui.echoToStderr = true;
    setUi(&m_ui);
}

BatchSession::~BatchSession()
{
    setUi(nullptr);
    // The connections close while Qt's database registry still exists.
    app().conn.shared.reset();
    db::closeMessageCatalogue();
}

int BatchSession::start(const BatchArgs &args, Access access)
{
    startup::clearEndRequest();
    initProgramLocation();

    // The current folder stays the caller's: the command line's paths are relative to it.
    if (args.ini.isEmpty()) {
        loadGlobalSettings(u"IDPARAM.INI"_s);
    } else {
        const QFileInfo ini(args.ini);
        // Start-up reads a settings file it cannot open as an empty one; say why instead.
        const QString why = !ini.exists()     ? u"no such file"_s
                            : ini.isDir()     ? u"is a folder"_s
                            : !ini.isReadable() ? u"cannot be read"_s
                                              : QString();
        if (!why.isEmpty()) {
            printError(u"--ini %1: %2"_s.arg(args.ini, why));
            return 1;
        }
        loadGlobalSettings(ini.fileName(), ini.absolutePath());
    }
    if (const QString problem = startup::dateSettingsProblem(); !problem.isEmpty()) {
        printError(problem);
        return 1;
    }

    // Most installations run reports without a catalogue: say nothing.
    m_ui.echoToStderr = false;
    db::openMessageCatalogue();
    m_ui.echoToStderr = true;

    if (const int status = openDatabase(args.db))
        return status;

    if (access == Access::ReadOnly) {
        try {
            db::shared().makeReadOnly();
        } catch (...) {
            printError(u"cannot open the database read-only: "_s + currentErrorInfo().text);
            return 1;
        }
        // Start-up would write a repaired business date back: read it only.
        QString opDate;
        db::getParamValue(u"OPDATE"_s, opDate);
        const QDate stored = db::readDate(opDate);
        app().suite.opDate = stored.isValid() ? stored.toString(u"yyyy/MM/dd"_s) : QString();
    } else {
        startup::loadSuiteParams();
    }
    try {
        reports::loadReportSettings();
    } catch (...) {
        printError(u"cannot read the report settings: "_s + currentErrorInfo().text);
        return 1;
    }
    return 0;
}

FailureWatch::FailureWatch(QString command)
    : m_command(std::move(command)), m_mark(recordedFailures().size())
{
}

bool FailureWatch::logged() const
{
    return recordedFailures().size() != m_mark;
}

bool FailureWatch::incomplete() const
{
    const QStringList &all = recordedFailures();
    if (all.size() == m_mark)
        return false;
    QStringList names = all.mid(m_mark);
    names.removeDuplicates();
    printError(u"%1: the report is incomplete: %2 failed (see the error log %3)"_s.arg(
        m_command, names.join(u", "_s), QDir::toNativeSeparators(app().start.errorFile)));
    return true;
}

QDate BatchSession::businessDate() const
{
    return db::readDate(app().suite.opDate);
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    const QByteArray bytes = text.toUtf8();
    return path == u"-"_s ? output::writeStandardOutput(bytes, error)
                          : output::writeOutputFile(path, bytes, error);
}

int writeOutputs(output::ReportTarget &target, const BatchArgs &args)
{
    struct Output
    {
        QString name;    ///< as the messages name it
        QString failure; ///< what a failure says before the reason
        std::function<bool(QString *)> write;
    };
    QList<Output> outputs;
    if (!args.csv.isEmpty()) {
        // A --csv that names a folder gets the file name the preview's save proposes.
        QString csv = args.csv;
        if (csv != u"-"_s && (QFileInfo(csv).isDir() || csv.endsWith(u'/')))
            csv = QDir(csv).filePath(target.defaultCsvName(app().start.exeName) + u".csv"_s);
        const auto write = [&target, csv](QString *error) {
            return csv == u"-"_s ? output::writeStandardOutput(target.mirror.toCsv(), error)
                                 : output::saveCsv(target.mirror, csv, error);
        };
        outputs.append({csv, u"cannot write "_s + csv, write});
    }
    if (!args.pdf.isEmpty())
        outputs.append({args.pdf, u"cannot write "_s + args.pdf,
                        [&](QString *error) { return output::writePdf(target.page, args.pdf, error); }});
    if (!args.text.isEmpty())
        outputs.append({args.text, u"cannot write "_s + args.text, [&](QString *error) {
                            return writeTextFile(args.text, output::receiptText(target.page), error);
                        }});
    for (const QString &printer : args.print)
        outputs.append({printer, u"cannot print on "_s + printer, [&target, printer](QString *error) {
                            return output::printDocument(target.page, printer, 0, 0, error);
                        }});
    if (outputs.isEmpty())
        outputs.append({u"standard output"_s, u"cannot write to standard output"_s, [&](QString *error) {
                            return writeTextFile(u"-"_s, output::receiptText(target.page), error);
                        }});

    // Every output is tried, so that one that fails costs no other.
    QStringList written;
    QStringList notWritten;
    for (const Output &o : std::as_const(outputs)) {
        QString error;
        if (o.write(&error)) {
            written.append(o.name);
        } else {
            printError(o.failure + u": "_s + error);
            notWritten.append(o.name);
        }
    }
    if (notWritten.isEmpty())
        return 0;
    if (outputs.size() > 1)
        printError(u"written: %1; not written: %2"_s.arg(
            written.isEmpty() ? u"none"_s : written.join(u", "_s), notWritten.join(u", "_s)));
    return 1;
}

std::optional<QDate> dateFromArg(const QString &argument, const QString &option)
{
    const QDate date = db::readDate(normaliseDateArg(argument));
    if (!date.isValid()) {
        printError(u"--%1: %2 is not a date (write YYYY/MM/DD or YYYY-MM-DD)"_s.arg(option, argument));
        return std::nullopt;
    }
    // A report shows its date in the display form; one that reads back as
    // another date (a two-digit year of another century) would name the wrong day.
    const QString shown = db::displayDate(date);
    const QDate readBack = db::readDisplayDate(shown);
    if (readBack != date) {
        printError(u"--%1: %2 cannot be shown under Calendar=%3: it shows as \"%4\", which %5"_s.arg(
            option, date.toString(u"yyyy/MM/dd"_s), app().start.calendar, shown,
            readBack.isValid() ? u"reads as "_s + readBack.toString(u"yyyy/MM/dd"_s) : u"is no date"_s));
        return std::nullopt;
    }
    return date;
}

std::optional<int> exitBeforeWriting(const reports::ReportOutcome &outcome, const FailureWatch &failures,
                                     const QString &command, const QString &noData)
{
    using Status = reports::ReportOutcome::Status;
    if (outcome.status == Status::Refused) {
        // A box has gone to standard error already.
        if (!outcome.toldInBox)
            printError(outcome.message);
        return 1;
    }
    if (outcome.status == Status::Failed) {
        // A logged failure has gone to standard error as its box.
        if (!failures.logged())
            printError(command + u": the report could not be built"_s);
        return 1;
    }
    if (failures.incomplete() || !outcome.failures.isEmpty())
        return 1;
    if (outcome.status == Status::NoData) {
        printError(noData);
        return kExitNoData;
    }
    return std::nullopt;
}

} // namespace zelmora::cli
