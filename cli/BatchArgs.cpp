/*
 * Parses zelmora-report's command line and writes its help from two tables built once on first
 * use: the command specs (one per report kind of the registry, then the fixed commands that are
 * not reports) and the option specs, each naming the commands that take it, its value name, its
 * help, a function that stores it and an optional check. parseArgs first finds the command, then
 * lets cmdline::parse read the arguments through a lookup that offers only the options that
 * command takes. It then checks and stores each value, and last runs the positional,
 * required-option and output-conflict checks. usage, commandUsage and exitStatusSection read the
 * same tables, so the help lists the options and exit statuses that parsing and the commands use.
 */
#include "BatchArgs.h"

#include "OutputTargets.h"

#include "chain/StoreIds.h"
#include "db/Dates.h"
#include "base/CommandLine.h"
#include "reports/ReportRegistry.h"

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// The reports' lists are built on first use, after every file's statics.
QStringList reportIds(bool (*wanted)(const reports::ReportKind &))
{
    // Walks reportKinds in registry order, so the ids keep that order; the list is empty when no
    // kind matches.
    QStringList ids;
    for (const reports::ReportKind &kind : reports::reportKinds()) {
        if (wanted(kind))
            ids.append(kind.id);
    }
    return ids;
}

const QStringList &allReports()
{
    // The lambda wants every kind; the list is built on the first call and the same list is
    // returned after that.
    static const QStringList ids = reportIds([](const reports::ReportKind &) { return true; });
    return ids;
}

QStringList chainReportIds()
{
    // The kinds whose chain member is set; they appear in the --store help and in the error given
    // when a store's report is asked with several stores.
    return reportIds([](const reports::ReportKind &k) { return k.chain.has_value(); });
}

bool isReport(const QString &command)
{
    // True only for registry ids; verify, shifts and the other fixed commands count as reports
    // only if the registry holds such an id.
    return reports::findReportKind(command) != nullptr;
}

/// Takes --date D, or --from D --to D.
bool takesDateOrRange(const QString &command)
{
    const reports::ReportKind *kind = reports::findReportKind(command);
    // An unknown command has no kind and so gives false.
    return kind && kind->dates == reports::DatesAsked::DateOrRange;
}

/// Takes --from D --to D only.
bool takesRange(const QString &command)
{
    const reports::ReportKind *kind = reports::findReportKind(command);
    // verify is no report kind but takes --from and --to only, so it is added by name.
    return command == u"verify"_s || (kind && kind->dates == reports::DatesAsked::Range);
}

const QString kChainSync = u"chain-sync"_s;

QStringList rangedCommands()
{
    // The commands offered --from and --to: the reports whose kind is ranged, plus verify (which
    // needs them) and chain-sync (for which they are optional, see checkRequired).
    return reportIds([](const reports::ReportKind &k) { return k.ranged(); }) + QStringList{u"verify"_s, kChainSync};
}

QStringList onDatabase()
{
    // The commands that read the sales database and so take --db and --ini; usage() compares an
    // option's command list with this one to print a short phrase instead of every name.
    return allReports() + QStringList{u"verify"_s, u"shifts"_s, kChainSync};
}


struct CommandSpec
{
    // What parseArgs matches the first non-option argument against, and the word shown on the
    // usage line.
    QString name;
    QString synopsis; ///< what follows the command on its usage line
    // One lower-case phrase with no full stop: usage() prints it after the name padded to 11
    // columns, and commandUsage upper-cases its first letter and adds the stop.
    QString summary;
    QString notes = {}; ///< paragraphs after the options
};

// One entry per option and command set; one name may have several entries (store, csv, text) with
// other help and checks, and lookups take the first entry whose commands contain the command.
struct OptionSpec
{
    QString name;
    QString valueName;
    // An option given with a command not in this list is unknown to the parser for that command.
    QStringList commands;
    QString help;
    // Called only after check passes; most store functions overwrite, while --print appends so it
    // may be given more than once.
    void (*store)(BatchArgs &, const QString &);
    QString (*check)(const QString &name, const QString &value) = nullptr; ///< the usage error, or empty
};

// Example: --csv "" gives "--csv needs a file name, not an empty text", and --print "" asks for a
// printer instead.
QString notEmpty(const QString &name, const QString &value)
{
    return value.isEmpty() ? u"--%1 needs %2, not an empty text"_s.arg(name, name == u"print"_s ? u"a printer"_s
                                                                                                 : u"a file name"_s)
                           : QString();
}

QString aChartFile(const QString &name, const QString &value)
{
    // The suffix test ignores case, so "Sales.PNG" passes; "-" alone means SVG on standard output.
    return value == u"-"_s || value.endsWith(u".svg"_s, Qt::CaseInsensitive)
                   || value.endsWith(u".png"_s, Qt::CaseInsensitive)
               ? QString()
               : u"--%1 needs a file ending in .svg or .png, or - for SVG on standard output"_s.arg(name);
}

QString aStoreChoice(const QString &name, const QString &value)
{
    // The result of readStoreChoice converts to false when the text is no store choice, and the
    // reason it writes into problem follows the option's name.
    QString problem;
    return chain::readStoreChoice(value, &problem) ? QString() : u"--%1: %2"_s.arg(name, problem);
}

QString aDate(const QString &name, const QString &value)
{
    // Accepted only when db::readDate gives a valid date, so "2024/02/30" or "yesterday" is
    // refused here, before any command runs.
    return db::readDate(value).isValid()
               ? QString()
               : u"--%1: %2 is not a date (write YYYY/MM/DD or YYYY-MM-DD)"_s.arg(name, value);
}

QString aWholeNumber(const QString &name, const QString &value)
{
    bool ok = false;
    // toLongLong leaves ok false for text that is not a whole number in qint64's range, such as
    // "1.5" or "12x".
    value.toLongLong(&ok);
    return ok ? QString() : u"--%1 needs a whole number"_s.arg(name);
}

QString aCount(const QString &name, const QString &value)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // Read as a long long first, so "0", "100001" and text beyond int's range are all refused
    // before the store function's toInt sees them.
    return ok && n >= 1 && n <= 100000 ? QString() : u"--%1 needs a whole number from 1 to 100000"_s.arg(name);
}

// The commands that are not reports.
QList<CommandSpec> otherCommandSpecs()
{
    // Appended after the report kinds, so usage lists the reports first; each note ends in a
    // newline because commandUsage adds it as it stands.
    return {
        {u"shifts"_s, QString(), u"list the shifts: id, name, start and end, one a line"_s,
         u"The id is what shift --shift takes.\n"_s},
        {u"verify"_s, u"--from D --to D [--csv FILE] [--text FILE]"_s,
         u"what the reports would miss or miscount in a range"_s,
         uR"(Without --csv and --text the findings go to standard output; each takes a
file, a folder, a device or - as a report's outputs do. Never writes to the
database. One finding a line: rule, table, key, business date, amount (under
the view rate, as the reports show it) and why. The rules:
  1   settled checks without a business date from a day that is closed
  2   checks and items whose business date is not "YYYY/MM/DD 00:00:00"
  3   items whose check number names no check
  4   items booked to another day than their check
  5   settled checks whose shift is not configured
  6   checks paid several ways whose PayAmt1 to PayAmt4 exceed the check total
  7   days on which the reports disagree beyond what their definitions
      explain (voided, unsettled and rule-5 checks): a fault of the program
Rows that no date places (an item without a check or a date) are reported
whatever the range. A summary line ends the output.
)"_s},
        {u"chain-init"_s, u"--central CONN"_s, u"create a chain's central database (safe to run again)"_s,
         u"CONN is a PostgreSQL connection string; its password is never printed.\n"_s},
        {kChainSync, u"--central CONN --store ID [--from D --to D]"_s,
         u"copy the store's closed business days into the central database"_s,
         uR"(The store is the --db database. Each business day before the store's
business date is copied in one transaction that replaces the store's rows of
that day, with its shifts, codes and parameters and the store's settings
(store name, Calendar, DateSep, AmtFmt, POS id, DayStartHour). Without
--from and --to every closed day after the last one synced is copied.
Prints the days, checks and items copied.
)"_s},
        {u"demo-db"_s, u"FILE [--seed N] [--days N] [--checks-per-day N]"_s,
         u"write a demo restaurant database (SQLite) to FILE"_s},
        {u"settings"_s, u"get APP SECTION KEY | set APP SECTION KEY VALUE | set-password APP"_s,
         u"read or write a value of the per-user settings store"_s,
         uR"(Commands:
  get APP SECTION KEY        print the value; a stored password is never
                             printed, and one inside a connection string
                             shows as ****
  set APP SECTION KEY VALUE  store the value
  set-password APP           read the database password of application id APP
                             from standard input (twice at a terminal, once
                             from a pipe), scramble it with the installation's
                             key and store it where the main menu does
                             (MX_TOR, DBPWD, APP)
)"_s},
        {u"handover"_s, u"--user U --group G --menu-db CONN"_s,
         u"leave the main menu's hand-over values for one start"_s},
        {u"web-user"_s, u"set USER --group G [--stores S1,S2|all] | remove USER | list [--users FILE]"_s,
         u"add, change, remove or list the users of zelmora-web"_s,
         uR"(Commands:
  set USER --group G  store a password for the suite user USER of group G,
                      read from standard input (twice at a terminal);
                      --stores names the stores of a chain's central
                      database the user may see, or all of them; without
                      it a new user sees no store of a central database
                      and a user already there keeps the stores they had
  remove USER         remove the user
  list                print each user, group and stores (never a password
                      hash); (none) for no store of a central database.
                      A store's own database shows its reports to every
                      user whatever the stores.
)"_s},
    };
}

// What follows a report's command on its usage line.
QString reportSynopsis(const reports::ReportKind &kind)
{
    // Example: a Date kind that takes a shift gives "--date D --shift ID [OUTPUTS]", and a Range
    // kind "--from D --to D [OUTPUTS]".
    QString dates;
    switch (kind.dates) {
    case reports::DatesAsked::Date:
        dates = kind.takesShift ? u"--date D --shift ID"_s : u"--date D"_s;
        break;
    case reports::DatesAsked::Range:
        dates = u"--from D --to D"_s;
        break;
    case reports::DatesAsked::DateOrRange:
        dates = u"--date D | --from D --to D"_s;
        break;
    }
    // OUTPUTS stands for the output options, which the command's Options section lists one by one.
    return dates + u" [OUTPUTS]"_s;
}

const QList<CommandSpec> &commandSpecs()
{
    // Built once: report kinds in registry order, then the other commands; findCommand returns
    // pointers into this list, which live as long as the program.
    static const QList<CommandSpec> specs = [] {
        QList<CommandSpec> all;
        for (const reports::ReportKind &kind : reports::reportKinds())
            all.append({kind.id, reportSynopsis(kind), kind.summary, kind.notes});
        all += otherCommandSpecs();
        return all;
    }();
    return specs;
}


const QList<OptionSpec> &optionSpecs()
{
    // The order matters: findOption and commandLineOption return the first entry that matches name
    // and command, and commandLineOption pairs entries with its own list by index. With no command
    // yet, the first entry of a name wins, such as the report's --store over chain-sync's.
    static const QList<OptionSpec> specs = {
        {u"db"_s, u"CONN"_s, onDatabase(),
         u"the sales database: an SQLite file or an ADO-style connection string "
         u"(\"Provider=PostgreSQL;Server=HOST;Database=DB;User ID=USER;Password=...\"); "
         u"without it, the connection the window program opens"_s,
         [](BatchArgs &a, const QString &v) { a.db = v; }},
        {u"ini"_s, u"FILE"_s, onDatabase(),
         u"the installation's settings file IDPARAM.INI (store name, Calendar, "
         u"DateSep, AmtFmt); without it, the window program's ../DAT/IDPARAM.INI"_s,
         [](BatchArgs &a, const QString &v) { a.ini = v; }},
        {u"store"_s, u"ID"_s, allReports(),
         u"on a central database (--db): that store's report, as the store's own database gives it; \"all\" "
         u"or a comma-separated list of ids: the chain's report ("_s + chainReportIds().join(u", "_s) + u")"_s,
         [](BatchArgs &a, const QString &v) { a.store = v; }, aStoreChoice},
        {u"store"_s, u"ID"_s, {kChainSync}, u"the store's id in the chain: 1 to 16 letters, digits, '-' or '_'"_s,
         [](BatchArgs &a, const QString &v) { a.store = v; }, aStoreChoice},
        {u"central"_s, u"CONN"_s, {u"chain-init"_s, kChainSync}, u"the chain's central PostgreSQL database"_s,
         [](BatchArgs &a, const QString &v) { a.central = v; }},
        {u"date"_s, u"D"_s, reportIds([](const reports::ReportKind &k) { return k.dates != reports::DatesAsked::Range; }), u"the business date"_s,
         [](BatchArgs &a, const QString &v) { a.date = v; }, aDate},
        {u"shift"_s, u"ID"_s, reportIds([](const reports::ReportKind &k) { return k.takesShift; }), u"the shift's id (ShiftID; zelmora-report shifts lists them)"_s,
         [](BatchArgs &a, const QString &v) { a.shift = v; }},
        {u"from"_s, u"D"_s, rangedCommands(), u"first business date of the range"_s,
         [](BatchArgs &a, const QString &v) { a.from = v; }, aDate},
        {u"to"_s, u"D"_s, rangedCommands(), u"last business date of the range (both included)"_s,
         [](BatchArgs &a, const QString &v) { a.to = v; }, aDate},
        {u"csv"_s, u"FILE"_s, reportIds([](const reports::ReportKind &k) { return k.hasTable; }),
         u"the table rows as the preview's save writes them: UTF-8 with a byte-order mark, CR LF line ends"_s,
         [](BatchArgs &a, const QString &v) { a.csv = v; }, notEmpty},
        {u"json"_s, u"FILE"_s, allReports(),
         u"the report as JSON: title, dates, figures and tables with their column names, amounts as exact "
         u"decimal texts; - for standard output"_s,
         [](BatchArgs &a, const QString &v) { a.json = v; }, notEmpty},
        {u"pdf"_s, u"FILE"_s, allReports(), u"the report as PDF"_s, [](BatchArgs &a, const QString &v) { a.pdf = v; },
         notEmpty},
        {u"text"_s, u"FILE"_s, allReports(), u"the report as receipt text"_s,
         [](BatchArgs &a, const QString &v) { a.text = v; }, notEmpty},
        {u"chart"_s, u"FILE"_s, reportIds([](const reports::ReportKind &k) { return k.hasChart; }), u"the report's chart alone, as SVG (FILE.svg, or -) or PNG (FILE.png)"_s,
         [](BatchArgs &a, const QString &v) { a.chart = v; }, aChartFile},
        {u"print"_s, u"PRINTER"_s, allReports(),
         u"print on a system printer, on \"PDF\" (a new file in the documents folder, named on standard error) "
         u"or on a receipt printer \"escpos:/dev/usb/lp0\", \"escpos:tcp://HOST[:PORT]\" or "
         u"\"escpos:file:PATH\"; may be given more than once"_s,
         [](BatchArgs &a, const QString &v) { a.print.append(v); }, notEmpty},
        {u"csv"_s, u"FILE"_s, {u"verify"_s}, u"the findings as CSV (UTF-8 with a byte-order mark, CR LF)"_s,
         [](BatchArgs &a, const QString &v) { a.csv = v; }, notEmpty},
        {u"text"_s, u"FILE"_s, {u"verify"_s}, u"the findings as text, one a line"_s,
         [](BatchArgs &a, const QString &v) { a.text = v; }, notEmpty},
        {u"seed"_s, u"N"_s, {u"demo-db"_s}, u"the seed: the same seed gives the same data (default 1)"_s,
         [](BatchArgs &a, const QString &v) { a.seed = v.toLongLong(); }, aWholeNumber},
        {u"days"_s, u"N"_s, {u"demo-db"_s}, u"days of data up to 2024/05/31, the business date (default 120)"_s,
         [](BatchArgs &a, const QString &v) { a.days = v.toInt(); }, aCount},
        {u"checks-per-day"_s, u"N"_s, {u"demo-db"_s}, u"checks on each day (default 60)"_s,
         [](BatchArgs &a, const QString &v) { a.checksPerDay = v.toInt(); }, aCount},
        {u"user"_s, u"U"_s, {u"handover"_s}, u"the signed-in user's id"_s,
         [](BatchArgs &a, const QString &v) { a.user = v; }},
        {u"group"_s, u"G"_s, {u"handover"_s, u"web-user"_s}, u"the user's group"_s,
         [](BatchArgs &a, const QString &v) { a.group = v; }},
        {u"menu-db"_s, u"CONN"_s, {u"handover"_s}, u"the menu database's connection string"_s,
         [](BatchArgs &a, const QString &v) { a.menuDb = v; }},
        {u"users"_s, u"FILE"_s, {u"web-user"_s},
         u"the web users file; without it, DAT/web-users of the installation"_s,
         [](BatchArgs &a, const QString &v) { a.users = v; }},
        {u"stores"_s, u"S1,S2|all"_s, {u"web-user"_s},
         u"the stores of a chain's central database the web user may see: store ids with commas, or all"_s,
         [](BatchArgs &a, const QString &v) { a.stores = v; }, aStoreChoice},
    };
    return specs;
}

const CommandSpec *findCommand(const QString &name)
{
    // Linear search by exact name; nullptr for any name that is no command.
    for (const CommandSpec &c : commandSpecs()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

const OptionSpec *findOption(const QString &name, const QString &command)
{
    // With an empty command any entry of the name matches, which lets parseArgs tell an option
    // that belongs to another command from one that exists for none.
    for (const OptionSpec &o : optionSpecs()) {
        if (o.name == name && (command.isEmpty() || o.commands.contains(command)))
            return &o;
    }
    return nullptr;
}

// The option as the command line's grammar reads it; none when the command does not take it.
const cmdline::Option *commandLineOption(const QString &name, const QString &command)
{
    // Built from optionSpecs in the same order, so entry i here is the grammar's form of spec i;
    // the pointers returned stay valid for the program's life.
    static const QList<cmdline::Option> options = [] {
        QList<cmdline::Option> all;
        for (const OptionSpec &o : optionSpecs())
            all.append({o.name, o.valueName, o.help});
        return all;
    }();
    const QList<OptionSpec> &specs = optionSpecs();
    // The same rule as findOption, by index, so the option handed to the parser belongs to the
    // spec that parseArgs later finds for it.
    for (qsizetype i = 0; i < specs.size(); ++i) {
        if (specs.at(i).name == name && (command.isEmpty() || specs.at(i).commands.contains(command)))
            return &options.at(i);
    }
    return nullptr;
}

bool takesDates(const QString &command)
{
    // A command takes dates when an option whose value name is D (date, from or to) lists it:
    // verify and chain-sync do, shifts does not.
    for (const OptionSpec &o : optionSpecs()) {
        if (o.valueName == u"D"_s && o.commands.contains(command))
            return true;
    }
    return false;
}

using cmdline::helpEntry;

QString optionLeft(const OptionSpec &o)
{
    // Example: the date entry gives "--date D", the left column of its help line.
    return u"--"_s + o.name + u" "_s + o.valueName;
}

QString optionsOf(const QString &command)
{
    // Only the entries that list the command, in table order, one help line each.
    QString text;
    for (const OptionSpec &o : optionSpecs()) {
        if (o.commands.contains(command))
            text += helpEntry(optionLeft(o), o.help);
    }
    return text;
}

QString exitStatusText(const QString &command, int status)
{
    // An empty command stands for the general usage: status 1 then falls to the last, generic
    // text, and status 2 gains most of the clauses.
    const bool report = isReport(command);
    switch (status) {
    case 0:
        return report                   ? u"done: the report was built and written"_s
               : command == u"verify"_s ? u"nothing found"_s
                                        : u"done"_s;
    case 1:
        if (report)
            return u"failure: no database, a failed query or report section, an output that could not be "
                   u"written (one line on standard error, the detail in the error log)"_s;
        if (command == u"verify"_s)
            return u"failure: no database, a failed query, an output that could not be written"_s;
        if (command == u"shifts"_s)
            return u"failure: no database or a failed query"_s;
        if (command == u"demo-db"_s)
            return u"failure: the file could not be written, or it exists and is no demo database"_s;
        if (command == u"settings"_s)
            return u"failure: the settings store could not be written, or no password was read"_s;
        if (command == u"handover"_s)
            return u"failure: the settings store could not be written"_s;
        if (command == u"chain-init"_s)
            return u"failure: the central database cannot be reached or the schema cannot be made"_s;
        if (command == kChainSync)
            return u"failure: the store or the central database cannot be reached, or a day could not be "
                   u"copied (the line names the store and the reason; the days copied before stay)"_s;
        if (command == u"web-user"_s)
            return u"failure: the users file could not be read or written, no password was read, or no such "
                   u"user to remove"_s;
        return u"failure: no database, a failed query or report section, an output that could not be "
               u"written (one line on standard error, the detail in the error log)"_s;
    case 2: {
        QString text = u"usage error: an unknown command or option, a missing value"_s;
        // Each clause is added only for commands that can make that mistake, so a command's help
        // lists just its own usage errors.
        if (command.isEmpty() || takesDates(command))
            text += u", a date that is no date or that the Calendar setting cannot show"_s;
        if (command.isEmpty() || takesRange(command) || takesDateOrRange(command))
            text += u", a range that ends before it starts"_s;
        if (takesDateOrRange(command))
            text += u", both --date and a range"_s;
        if (command.isEmpty() || isReport(command) || command == u"verify"_s)
            text += u", two outputs that end in one file"_s;
        if (command.isEmpty() || command == u"settings"_s)
            text += u", a stored password asked for"_s;
        if (command.isEmpty() || command == u"web-user"_s)
            text += u", a user name or group the suite cannot hold"_s;
        return text;
    }
    case 3:
        // Example: for a Range report the text reads "no data: the range holds no checks, or a
        // store of --store ...".
        if (isReport(command))
            return u"no data: the %1 holds no checks, or a store of --store has not synced it to the end "
                   u"(named with its last day; a chain report is written with that line, one store's is not)"_s.arg(
                takesDateOrRange(command) ? u"date or range"_s : takesRange(command) ? u"range"_s : u"date"_s);
        return u"no data: the %1 holds no checks; nothing written"_s.arg(
            command.isEmpty() || takesDateOrRange(command) ? u"date or range"_s
            : takesRange(command)                           ? u"range"_s
                                                          : u"date"_s);
    case 4:
        // Only verify exits with 4, so the general usage names it.
        return command.isEmpty() ? u"verify found something"_s : u"something found"_s;
    }
    return {};
}

QString exitStatusSection(const QString &command)
{
    QString text = u"Exit status:\n"_s;
    // The statuses come from exitStatuses, so the section lists the same statuses for the command
    // that the general usage does.
    for (const int status : exitStatuses(command))
        text += helpEntry(QString::number(status), exitStatusText(command, status), 6);
    return text;
}

// Printed in the general usage, and in a command's usage only when that command takes dates.
const QString kDates = uR"(Dates:
  D is written YYYY/MM/DD or YYYY-MM-DD, month and day with one or two
  digits (2024/05/31, 2024-5-31). It is entered into the date field in the
  display form of the Calendar setting, as a user would type it.
)"_s;

// Printed only in the general usage.
const QString kSettings = uR"(Settings:
  The installation's settings file (--ini FILE, else ../DAT/IDPARAM.INI beside
  the program) gives the store name, the date form (Calendar, DateSep) and the
  amount format. The per-user settings store ($XDG_CONFIG_HOME/zelmora/
  settings.ini, or the file ZELMORA_SETTINGS names; read and written with
  zelmora-report settings) gives the application id, the connection string
  and the scrambled password used without --db, and the receipt printer. The
  sales database (xxPARAM) gives the business date, the view rate, the name
  on the reports and their signature lines. The batch program writes nothing
  to the database.

Files:
  ../LOG/zelmora-report.ERR beside the program, when the user can write
  there, else $XDG_STATE_HOME/zelmora/zelmora-report.ERR
  (~/.local/state/zelmora): the error log, with the detail of a failure.
)"_s;

QString checkPositional(const BatchArgs &args)
{
    // The positional arguments no longer hold the command itself, which parseArgs removes.
    const QString &c = args.command;
    const QStringList &p = args.positional;
    if (c == u"demo-db"_s)
        return p.size() == 1 ? QString() : u"demo-db needs one FILE"_s;
    if (c == u"settings"_s) {
        const QString verb = p.value(0);
        // Counts include the verb: "settings get APP SECTION KEY" leaves four positional arguments
        // and "set-password APP" two.
        const bool fits = (verb == u"get"_s && p.size() == 4) || (verb == u"set"_s && p.size() == 5)
                          || (verb == u"set-password"_s && p.size() == 2);
        return fits ? QString()
                    : u"settings get APP SECTION KEY | settings set APP SECTION KEY VALUE | "
                      u"settings set-password APP"_s;
    }
    if (c == u"web-user"_s) {
        const QString verb = p.value(0);
        const bool named = p.size() == 2;
        // set needs --group; remove and list refuse --stores, which only set uses.
        const bool fits = (verb == u"set"_s && named && !args.group.isEmpty())
                          || (verb == u"remove"_s && named && args.stores.isEmpty())
                          || (verb == u"list"_s && p.size() == 1 && args.stores.isEmpty());
        return fits ? QString()
                    : u"web-user set USER --group G [--stores S1,S2|all] | web-user remove USER | web-user list"_s;
    }
    // Every other command takes no positional argument, and the first extra one is named in the
    // error.
    return p.isEmpty() ? QString() : u"unexpected argument %1"_s.arg(p.first());
}

QString checkRequired(const BatchArgs &args)
{
    // The checks run in order and the first message found is the only one returned.
    const QString &c = args.command;
    const reports::ReportKind *report = reports::findReportKind(c);
    if (report && report->dates == reports::DatesAsked::Date && args.date.isEmpty())
        return u"%1 needs --date D"_s.arg(c);
    if (report && report->takesShift && args.shift.trimmed().isEmpty())
        return u"%1 needs --shift ID"_s.arg(c);
    // A DateOrRange report takes exactly one form: --date alone, or --from and --to together.
    if (takesDateOrRange(c)) {
        const bool ranged = !args.from.isEmpty() || !args.to.isEmpty();
        if (!args.date.isEmpty() && ranged)
            return u"%1 takes --date D or --from D --to D, not both"_s.arg(c);
        if (args.date.isEmpty() && (args.from.isEmpty() || args.to.isEmpty()))
            return u"%1 needs --date D, or --from D and --to D"_s.arg(c);
    }
    // True for Range commands (verify included) and for a DateOrRange report given no --date;
    // chain-sync is neither, so its own range rule follows below.
    const bool ranged = takesRange(c) || (takesDateOrRange(c) && args.date.isEmpty());
    if (takesRange(c) && (args.from.isEmpty() || args.to.isEmpty()))
        return u"%1 needs --from D and --to D"_s.arg(c);
    // Example: --from 2024/05/31 --to 2024/05/01 gives "--to 2024/05/01 is before --from
    // 2024/05/31"; both dates already passed aDate.
    if (ranged && db::readDate(args.to) < db::readDate(args.from))
        return u"%1: --to %2 is before --from %3"_s.arg(c, args.to, args.from);
    if ((c == u"chain-init"_s || c == kChainSync) && args.central.isEmpty())
        return u"%1 needs --central CONN"_s.arg(c);
    if (c == kChainSync) {
        // A non-empty --store was already accepted by aStoreChoice during parsing, which is what
        // lets the result be dereferenced; single() rules out "all" and lists.
        if (args.store.isEmpty() || !chain::readStoreChoice(args.store, nullptr)->single())
            return u"chain-sync needs --store ID, one store"_s;
        if (args.from.isEmpty() != args.to.isEmpty())
            return u"chain-sync takes --from D and --to D together"_s;
        if (!args.from.isEmpty() && db::readDate(args.to) < db::readDate(args.from))
            return u"chain-sync: --to %1 is before --from %2"_s.arg(args.to, args.from);
    }
    // A report given "all" or several store ids; only a kind with chain set can build it, and the
    // chain's report has no chart.
    const bool chainReport =
        report && !args.store.isEmpty() && !chain::readStoreChoice(args.store, nullptr)->single();
    if (chainReport && !report->chain)
        return u"%1 is a store's report: --store takes one store id (the chain's reports are %2)"_s.arg(
            c, chainReportIds().join(u", "_s));
    if (chainReport && !args.chart.isEmpty())
        return u"%1: the chain's report has no chart"_s.arg(c);
    // handover needs all three values together.
    if (c == u"handover"_s && (args.user.isEmpty() || args.group.isEmpty() || args.menuDb.isEmpty()))
        return u"handover needs --user U --group G --menu-db CONN"_s;
    return {};
}

} // namespace

QStringList commandNames()
{
    // In commandSpecs order: reports first, then the fixed commands.
    QStringList names;
    for (const CommandSpec &c : commandSpecs())
        names.append(c.name);
    return names;
}

QList<int> exitStatuses(const QString &command)
{
    // The empty command is the general usage and lists every status; 3 is for reports only and 4
    // for verify only.
    if (command.isEmpty())
        return {0, 1, 2, 3, 4};
    if (isReport(command))
        return {0, 1, 2, 3};
    if (command == u"verify"_s)
        return {0, 1, 2, 4};
    return {0, 1, 2};
}

QString usage()
{
    QString text = uR"(Usage: zelmora-report [--db CONN] [--ini FILE] [--store ID|all] COMMAND [OPTIONS]
  or:  zelmora-report COMMAND --help
  or:  zelmora-report --version
Builds the sales reports of the Zelmora back office without a window, audits
the sales data, lists the shifts, keeps the settings store and writes a demo
database.

Commands:
)"_s;
    for (const CommandSpec &c : commandSpecs())
        text += u"  "_s + c.name.leftJustified(11) + c.summary + u"\n"_s;
    text += u"\nOptions:\n"_s;
    for (const OptionSpec &o : optionSpecs()) {
        // Compared as whole lists, so only options whose command list equals onDatabase (db and
        // ini) get the short phrase.
        const QString commands = o.commands == onDatabase() ? u"every command that reads the database"_s
                                                           : o.commands.join(u", "_s);
        text += helpEntry(optionLeft(o), o.help + u" ("_s + commands + u")"_s);
    }
    text += uR"(  -h, --help          show this help, or a command's with COMMAND --help
      --version       show the version
Reports without --csv, --json, --pdf, --text or --print write their receipt
text to standard output; verify writes its findings there.

)"_s + kDates + u"\n"_s + kSettings + u"\n"_s + exitStatusSection({});
    return text;
}

QString commandUsage(const QString &command)
{
    const CommandSpec *c = findCommand(command);
    if (!c)
        return {};
    // Commands that read the database show --db and --ini on their usage line.
    const QString prefix = onDatabase().contains(command) ? u"zelmora-report [--db CONN] [--ini FILE] "_s
                                                         : u"zelmora-report "_s;
    QString text = u"Usage: "_s + prefix + c->name + (c->synopsis.isEmpty() ? QString() : u" "_s + c->synopsis)
                   + u"\n"_s;
    QString summary = c->summary;
    // The summary must not be empty, since its first character is upper-cased in place.
    summary[0] = summary[0].toUpper();
    text += summary + u".\n\nOptions:\n"_s + optionsOf(command) + u"  -h, --help          show this help\n"_s;
    if (!c->notes.isEmpty())
        text += u"\n"_s + c->notes;
    if (takesDates(command))
        text += u"\n"_s + kDates;
    text += u"\n"_s + exitStatusSection(command);
    return text;
}

QString versionText()
{
    return cmdline::versionLine(u"zelmora-report"_s);
}

ParseResult parseArgs(const QStringList &arguments)
{
    // An empty args with the message is what every failure returns.
    const auto fail = [](const QString &message) { return ParseResult{std::nullopt, message}; };
    const auto isOption = [](const QString &arg) { return arg.startsWith(u"--"_s) || arg == u"-h"_s; };

    // Every option but --help and --version takes a value, so the command is
    // the first argument that is neither an option nor an option's value.
    BatchArgs args;
    // Example: "--db x.db daily --date 2024/05/31" skips --db and its value and finds daily;
    // "--db=x.db" carries its value, so nothing after it is skipped.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (isOption(arg)) {
            if (arg != u"--help"_s && arg != u"-h"_s && arg != u"--version"_s && !arg.contains(u'='))
                ++i;
            continue;
        }
        // The first argument that is neither option nor value must be a command, so a file name
        // given before demo-db is reported as an unknown command.
        if (!findCommand(arg))
            return fail(u"unknown command %1"_s.arg(arg));
        args.command = arg;
        break;
    }

    // The lookup uses the command found above; with no command every option name is offered.
    const cmdline::ParseResult read = cmdline::parse(
        arguments, [&args](const QString &name) { return commandLineOption(name, args.command); });
    if (!read.args) {
        // When the parser rejects an option that another command takes, the message names this
        // command, otherwise the parser's own error stands.
        if (!read.unknownOption.isEmpty() && !args.command.isEmpty() && findOption(read.unknownOption, {}))
            return fail(u"unknown option --%1 for %2"_s.arg(read.unknownOption, args.command));
        return fail(read.error);
    }
    args.help = read.args->help;
    args.version = read.args->version;
    args.positional = read.args->positional;
    // The parser returns the command among the positional arguments; removeOne drops its first
    // occurrence only.
    args.positional.removeOne(args.command);
    for (const auto &[name, value] : read.args->given) {
        // The same command was given to the parser's lookup, so every given name has a spec here.
        const OptionSpec *option = findOption(name, args.command);
        // The check runs before the store, so a refused value is never stored, and the first
        // refused value ends parsing.
        if (option->check) {
            if (const QString problem = option->check(name, value); !problem.isEmpty())
                return fail(problem);
        }
        option->store(args, value);
    }
    // Help and version skip the command and required checks, so "daily --help" works without
    // --date.
    if (args.help || args.version)
        return {args, {}};
    if (args.command.isEmpty())
        return fail(u"no command given"_s);
    // All three checks run before any result is read; the first non-empty message, in this order,
    // is returned.
    for (const QString &problem : {checkPositional(args), checkRequired(args), conflictingOutputs(args)}) {
        if (!problem.isEmpty())
            return fail(problem);
    }
    return {args, {}};
}

} // namespace zelmora::cli
