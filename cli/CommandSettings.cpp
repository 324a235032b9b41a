/*
 * Runs the command-line commands that read and write stored settings, leave the main menu's
 * handover values, and list the shifts. Settings go through settings::get and settings::set. A
 * database password is read from input, scrambled with the startup key and stored under a fixed
 * application and section, and that same pair is refused when it is read back. Each command
 * returns 0, returns 1 on a failure reported with printError, or returns 2 for a refused request.
 * Output to standard output counts as failed when flushing it reports an error.
 */
#include "Commands.h"

#include "BatchSession.h"
#include "PasswordInput.h"

#include "base/SettingsStore.h"
#include "db/ConnectionString.h"
#include "base/Error.h"
#include "db/Connection.h"
#include "startup/ConnectionSetup.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// Where the main menu keeps the scrambled database password of an application id.
const QString kPasswordApp = u"MX_TOR"_s;
const QString kPasswordSection = u"DBPWD"_s;
constexpr qsizetype kMaxPasswordLength = 1024;

// Both names are compared without case, so any spelling of the password pair is caught by settings
// get.
bool isStoredPassword(const QString &application, const QString &section)
{
    return application.compare(kPasswordApp, Qt::CaseInsensitive) == 0
           && section.compare(kPasswordSection, Qt::CaseInsensitive) == 0;
}

int printLine(const QString &text, const QString &command)
{
    std::printf("%s\n", text.toUtf8().constData());
    // A value lost on its way out (a full disk, a closed pipe) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        printError(command + u": cannot write to standard output"_s);
        return 1;
    }
    return 0;
}

int setPassword(const QString &application)
{
    // An empty optional ends the command with status 1 and no further message here.
    const std::optional<QByteArray> password = readPasswordInput(u"settings set-password"_s, kMaxPasswordLength);
    if (!password)
        return 1;
    QString error;
    if (!settings::set(kPasswordApp, kPasswordSection, application,
                       startup::scramble(QString::fromUtf8(*password), startup::scramblingKey()), &error)) {
        printError(error);
        return 1;
    }
    return 0;
}

} // namespace

void printError(const QString &message)
{
    std::fprintf(stderr, "zelmora-report: %s\n", message.toUtf8().constData());
}

int runSettings(const BatchArgs &args)
{
    // Positional arguments are the verb, then application, section, key and, for a write, the
    // value. Any verb other than set-password or get writes.
    const QStringList &p = args.positional;
    if (p.at(0) == u"set-password"_s)
        return setPassword(p.at(1));
    if (p.at(0) == u"get"_s) {
        if (isStoredPassword(p.at(1), p.at(2))) {
            printError(u"settings get: a stored password is never shown; "
                       u"store a new one with settings set-password APP"_s);
            return 2;
        }
        // A connection string stored with its password shows it masked.
        return printLine(db::maskPassword(settings::get(p.at(1), p.at(2), p.at(3))), u"settings get"_s);
    }
    QString error;
    if (!settings::set(p.at(1), p.at(2), p.at(3), p.at(4), &error)) {
        printError(error);
        return 1;
    }
    return 0;
}

int runHandover(const BatchArgs &args)
{
    // What the main menu leaves for one start of a sub-program.
    QString error;
    // The three writes stop at the first failure, and the ones already made stay stored.
    if (!settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, args.menuDb, &error)
        || !settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, args.group, &error)
        || !settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, args.user, &error)) {
        printError(error);
        return 1;
    }
    return 0;
}

int runShifts(const BatchArgs &args)
{
    BatchSession session;
    if (const int status = session.start(args))
        return status;
    // The main window's shift list, one tab-separated line a shift.
    QString text;
    // All lines are gathered before anything is printed, so a query that fails partway leaves
    // standard output empty.
    try {
        db::Result rows =
            startup::sharedConnection().execute(u"Select ShiftID, ShiftName, TimeB, TimeE FROM SHIFT ORDER BY ShiftID"_s);
        for (; !rows.eof(); rows.next()) {
            QStringList fields;
            for (int i = 0; i < 4; ++i)
                fields.append(rows.field(i).text().trimmed());
            text += fields.join(u'\t') + u"\n"_s;
        }
    } catch (...) {
        printError(u"shifts: "_s + currentErrorInfo().text);
        return 1;
    }
    std::fputs(text.toUtf8().constData(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        printError(u"shifts: cannot write to standard output"_s);
        return 1;
    }
    return 0;
}

} // namespace zelmora::cli
