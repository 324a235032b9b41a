#include "BatchArgs.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

struct CommandHelp
{
    QString name;
    QString synopsis; ///< what follows the command on its usage line
    QString summary;
    QString options;  ///< the Options section of COMMAND --help
    QString notes = {}; ///< paragraphs after the options
};

const QString kDbOptions = uR"(  --db CONN           the database: an SQLite file or an ADO-style connection
                      string ("Provider=PostgreSQL;Server=HOST;Database=DB;
                      User ID=USER;Password=..."); without it, the connection
                      the window program opens
  --ini FILE          the settings file; without it, the window program's
)"_s;

const QString kCsvOutput = uR"(  --csv FILE          the table rows as the preview's save writes them: UTF-8
                      with a byte-order mark, CR LF line ends; a folder gets
                      the file name the preview proposes; - for standard output
)"_s;

const QString kPageOutputs = uR"(  --pdf FILE          the report as PDF
  --text FILE         the report as receipt text; - for standard output
  --print PRINTER     print on a system printer, on "PDF" (a new file in the
                      documents folder) or on a receipt printer
                      "escpos:/dev/usb/lp0", "escpos:tcp://HOST[:PORT]" or
                      "escpos:file:PATH"; may be given more than once
)"_s;

const QString kReportOutputs = kCsvOutput + kPageOutputs;

const QString kOutputsNote =
    uR"(Outputs go together; without any, the receipt text goes to standard output.
A regular file is replaced whole or not at all; a device, a pipe or
/dev/stdout is written in place. Two outputs into one file are a usage error.
)"_s;

const QString kRangeOptions = uR"(  --from D            first business date of the range
  --to D              last business date of the range (both included)
)"_s;

const QString kDates = uR"(Dates:
  D is written YYYY/MM/DD or YYYY-MM-DD, month and day with one or two
  digits (2024/05/31, 2024-5-31). It is entered into the date field in the
  display form of the Calendar setting, as a user would type it.
)"_s;

// Every command's statuses; verify adds kExitFound.
QString exitStatus(bool verify, bool all, bool reports)
{
    QString text = u"Exit status:\n"_s;
    text += verify && !all ? u"  0   nothing found\n"_s
            : all          ? u"  0   done: the report was built and written; verify found nothing\n"_s
                           : u"  0   done\n"_s;
    text += uR"(  1   failure: no database, a failed query or report section, an output that
      could not be written (a one-line error on standard error)
  2   usage error: an unknown command or option, a missing value, a date that
      is no date or that the Calendar setting cannot show
)"_s;
    if (reports)
        text += u"  3   no data: the date or range holds no checks; nothing written\n"_s;
    if (verify || all)
        text += u"  4   verify found something\n"_s;
    return text;
}

const QList<CommandHelp> &commandHelp()
{
    static const QList<CommandHelp> help = {
        {u"daily"_s, u"--date D [OUTPUTS]"_s, u"daily business report of one business date"_s,
         u"  --date D            the business date\n"_s + kReportOutputs, kOutputsNote},
        {u"shift"_s, u"--date D --shift ID [OUTPUTS]"_s, u"shift handover report of one business date and shift"_s,
         u"  --date D            the business date\n"
         "  --shift ID          the shift's id (ShiftID)\n"_s
             + u"  --csv FILE          not available: the shift report has no table rows (exit 2)\n"_s
             + kPageOutputs,
         kOutputsNote},
        {u"monthly-f"_s, u"--from D --to D [OUTPUTS]"_s,
         u"monthly report F: net sales, customers and expenses per day"_s, kRangeOptions + kReportOutputs, kOutputsNote},
        {u"monthly-h"_s, u"--from D --to D [OUTPUTS]"_s,
         u"monthly report H: net sales, customers and average sale per day"_s,
         kRangeOptions + kReportOutputs, kOutputsNote},
        {u"monthly-p"_s, u"--from D --to D [OUTPUTS]"_s,
         u"monthly cashier report P: cash, payment types and total per day"_s,
         kRangeOptions + kReportOutputs, kOutputsNote},
        {u"verify"_s, u"--from D --to D [--csv FILE] [--text FILE]"_s,
         u"what the reports would miss or miscount in a range"_s,
         kRangeOptions
             + uR"(  --csv FILE          the findings as CSV (UTF-8 with a byte-order mark, CR LF)
  --text FILE         the findings as text, one a line
)"_s,
         uR"(Without --csv and --text the findings go to standard output. Never writes to
the database. One finding a line: rule, table, key, business date, amount
(under the view rate, as the reports show it) and why. The rules:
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
        {u"demo-db"_s, u"FILE [--seed N] [--days N] [--checks-per-day N]"_s,
         u"write a demo restaurant database (SQLite) to FILE"_s,
         uR"(  --seed N            the seed: the same seed gives the same data (default 1)
  --days N            days of data up to 2024/05/31, the business date
                      (default 120)
  --checks-per-day N  checks on each day (default 60)
)"_s},
        {u"settings"_s, u"get APP SECTION KEY | set APP SECTION KEY VALUE"_s,
         u"read or write a value of the per-user settings store"_s,
         uR"(  get APP SECTION KEY        print the value
  set APP SECTION KEY VALUE  store the value
)"_s},
        {u"handover"_s, u"--user U --group G --menu-db CONN"_s,
         u"leave the main menu's hand-over values for one start"_s,
         uR"(  --user U            the signed-in user's id
  --group G           the user's group
  --menu-db CONN      the menu database's connection string
)"_s},
        {u"web-user"_s, u"set USER --group G | remove USER | list [--users FILE]"_s,
         u"add, change, remove or list the users of zelmora-web"_s,
         uR"(  set USER --group G  store a password for the suite user USER of group G,
                      read from standard input (twice at a terminal)
  remove USER         remove the user
  list                print each user and group (never a password hash)
  --users FILE        the users file; without it, DAT/web-users of the
                      installation
)"_s},
    };
    return help;
}

const CommandHelp *findCommand(const QString &name)
{
    for (const CommandHelp &c : commandHelp()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

bool parseWhole(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

bool takesDbOptions(const QString &command)
{
    return command != u"demo-db"_s && command != u"settings"_s && command != u"handover"_s
           && command != u"web-user"_s;
}

} // namespace

QStringList commandNames()
{
    QStringList names;
    for (const CommandHelp &c : commandHelp())
        names.append(c.name);
    return names;
}

QString usage()
{
    QString text = uR"(Usage: zelmora-report [--db CONN] [--ini FILE] COMMAND [OPTIONS]
  or:  zelmora-report COMMAND --help
  or:  zelmora-report --version
Builds the sales reports of the Zelmora back office without a window, audits
the sales data, and writes a demo database.

Commands:
)"_s;
    for (const CommandHelp &c : commandHelp())
        text += u"  "_s + c.name.leftJustified(11) + c.summary + u"\n"_s;
    text += u"\nOptions:\n"_s + kDbOptions + uR"(  --date D            the business date (daily, shift)
  --shift ID          the shift's id (shift)
  --from D            first business date of the range (monthly-f, monthly-h,
                      monthly-p, verify)
  --to D              last business date of the range, included (same commands)
  --csv FILE          the table rows as CSV, UTF-8 with a byte-order mark and
                      CR LF line ends; a folder gets the file name the preview
                      proposes (daily, monthly-f, monthly-h, monthly-p, verify)
  --pdf FILE          the report as PDF (daily, shift, monthly-f, monthly-h,
                      monthly-p)
  --text FILE         the receipt text of a report, or the findings of verify
                      (- for standard output, with --csv too)
  --print PRINTER     print on a system printer, on "PDF" or on a receipt
                      printer ("escpos:/dev/usb/lp0",
                      "escpos:tcp://HOST[:PORT]", "escpos:file:PATH"); more
                      than once for several (reports)
  --seed N            seed of the demo data (demo-db, default 1)
  --days N            days of demo data (demo-db, default 120)
  --checks-per-day N  checks on each day (demo-db, default 60)
  --user U            the user to hand over (handover)
  --group G           the user's group (handover)
  --menu-db CONN      the menu database's connection string (handover)
  --users FILE        the web users file (web-user)
  -h, --help          show this help, or a command's with COMMAND --help
      --version       show the version
Reports without --csv, --pdf, --text or --print write their receipt text to
standard output; verify writes its findings there.

)"_s + kDates + u"\n"_s + exitStatus(false, true, true);
    return text;
}

QString commandUsage(const QString &command)
{
    const CommandHelp *c = findCommand(command);
    if (!c)
        return {};
    const QString prefix = takesDbOptions(command) ? u"zelmora-report [--db CONN] [--ini FILE] "_s
                                                   : u"zelmora-report "_s;
    QString text = u"Usage: "_s + prefix + c->name + u" "_s + c->synopsis + u"\n"_s;
    QString summary = c->summary;
    summary[0] = summary[0].toUpper();
    text += summary + u".\n\nOptions:\n"_s + c->options;
    if (takesDbOptions(command))
        text += kDbOptions;
    text += u"  -h, --help          show this help\n"_s;
    if (!c->notes.isEmpty())
        text += u"\n"_s + c->notes;
    if (c->synopsis.contains(u" D "_s))
        text += u"\n"_s + kDates;
    const bool reports = command == u"daily"_s || command == u"shift"_s;
    text += u"\n"_s + exitStatus(command == u"verify"_s, false, reports);
    return text;
}

QString versionText()
{
    return u"zelmora-report %1.%2.%3\n"_s.arg(ZELMORA_VERSION_MAJOR).arg(ZELMORA_VERSION_MINOR).arg(
        ZELMORA_VERSION_PATCH);
}

QString normaliseDateArg(const QString &text)
{
    static const QRegularExpression pattern(u"^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})$"_s);
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? date.toString(u"yyyy/MM/dd"_s) : QString();
}

ParseResult parseArgs(const QStringList &arguments)
{
    BatchArgs args;
    const auto fail = [](const QString &message) { return ParseResult{std::nullopt, message}; };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (arg == u"--help"_s || arg == u"-h"_s) {
            args.help = true;
            continue;
        }
        if (arg == u"--version"_s) {
            args.version = true;
            continue;
        }
        if (arg.startsWith(u"--"_s)) {
            QString name = arg.mid(2);
            QString value;
            bool hasValue = false;
            if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                hasValue = true;
            } else if (i + 1 < arguments.size()) {
                value = arguments.at(++i);
                hasValue = true;
            }
            if (!hasValue)
                return fail(u"option --%1 needs a value"_s.arg(name));
            qint64 number = 0;
            const bool output = name == u"csv"_s || name == u"pdf"_s || name == u"text"_s || name == u"print"_s;
            if (output && value.isEmpty())
                return fail(u"--%1 needs %2, not an empty text"_s.arg(name, name == u"print"_s ? u"a printer"_s
                                                                                            : u"a file name"_s));
            if (name == u"db"_s)
                args.db = value;
            else if (name == u"ini"_s)
                args.ini = value;
            else if (name == u"date"_s)
                args.date = value;
            else if (name == u"shift"_s)
                args.shift = value;
            else if (name == u"from"_s)
                args.from = value;
            else if (name == u"to"_s)
                args.to = value;
            else if (name == u"csv"_s)
                args.csv = value;
            else if (name == u"pdf"_s)
                args.pdf = value;
            else if (name == u"text"_s)
                args.text = value;
            else if (name == u"print"_s)
                args.print.append(value);
            else if (name == u"user"_s)
                args.user = value;
            else if (name == u"group"_s)
                args.group = value;
            else if (name == u"menu-db"_s)
                args.menuDb = value;
            else if (name == u"users"_s)
                args.users = value;
            else if (name == u"seed"_s) {
                if (!parseWhole(value, &number))
                    return fail(u"--seed needs a whole number"_s);
                args.seed = number;
            } else if (name == u"days"_s || name == u"checks-per-day"_s) {
                if (!parseWhole(value, &number) || number < 1 || number > 100000)
                    return fail(u"--%1 needs a whole number from 1 to 100000"_s.arg(name));
                (name == u"days"_s ? args.days : args.checksPerDay) = int(number);
            } else
                return fail(u"unknown option --%1"_s.arg(name));
            continue;
        }
        if (args.command.isEmpty()) {
            if (!findCommand(arg))
                return fail(u"unknown command %1"_s.arg(arg));
            args.command = arg;
        } else {
            args.positional.append(arg);
        }
    }
    if (args.help || args.version)
        return {args, {}};
    if (args.command.isEmpty())
        return fail(u"no command given"_s);

    const QString &c = args.command;
    const bool ranged = c.startsWith(u"monthly-"_s) || c == u"verify"_s;
    const bool report = c == u"daily"_s || c == u"shift"_s || ranged;
    if (report && !args.positional.isEmpty())
        return fail(u"unexpected argument %1"_s.arg(args.positional.first()));
    if ((c == u"daily"_s || c == u"shift"_s) && args.date.isEmpty())
        return fail(u"%1 needs --date D"_s.arg(c));
    if (c == u"shift"_s && args.shift.trimmed().isEmpty())
        return fail(u"shift needs --shift ID"_s);
    if (ranged && (args.from.isEmpty() || args.to.isEmpty()))
        return fail(u"%1 needs --from D and --to D"_s.arg(c));
    for (const auto &[option, value] : {std::pair{u"date"_s, args.date}, {u"from"_s, args.from}, {u"to"_s, args.to}}) {
        if (!value.isEmpty() && normaliseDateArg(value).isEmpty())
            return fail(u"--%1: %2 is not a date (write YYYY/MM/DD or YYYY-MM-DD)"_s.arg(option, value));
    }
    if (c == u"verify"_s) {
        if (!args.pdf.isEmpty() || !args.print.isEmpty())
            return fail(u"verify writes --csv and --text only"_s);
        if (normaliseDateArg(args.to) < normaliseDateArg(args.from))
            return fail(u"verify: --to %1 is before --from %2"_s.arg(args.to, args.from));
    }
    if (args.pdf == u"-"_s)
        return fail(u"--pdf: - (standard output) is for --text and --csv only"_s);
    // Two outputs into one file would leave only the last of them.
    QList<std::pair<QString, QString>> outputs; // option, where it goes
    const auto where = [](const QString &path) {
        return path == u"-"_s ? u"standard output"_s : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    for (const auto &[option, path] : {std::pair{u"--csv"_s, args.csv}, {u"--pdf"_s, args.pdf}, {u"--text"_s, args.text}})
        if (!path.isEmpty())
            outputs.append({option, where(path)});
    for (const QString &printer : args.print)
        if (printer.startsWith(u"escpos:file:"_s))
            outputs.append({u"--print"_s, where(printer.mid(12))});
    for (qsizetype i = 0; i < outputs.size(); ++i)
        for (qsizetype j = i + 1; j < outputs.size(); ++j)
            if (outputs.at(i).second == outputs.at(j).second)
                return fail(u"%1 and %2 both write %3"_s.arg(outputs.at(i).first, outputs.at(j).first,
                                                              outputs.at(i).second));
    if (c == u"demo-db"_s && args.positional.size() != 1)
        return fail(u"demo-db needs one FILE"_s);
    if (c == u"settings"_s) {
        const QString verb = args.positional.value(0);
        if (!((verb == u"get"_s && args.positional.size() == 4) || (verb == u"set"_s && args.positional.size() == 5)))
            return fail(u"settings get APP SECTION KEY | settings set APP SECTION KEY VALUE"_s);
    }
    if (c == u"handover"_s && (args.user.isEmpty() || args.group.isEmpty() || args.menuDb.isEmpty()))
        return fail(u"handover needs --user U --group G --menu-db CONN"_s);
    if (c == u"web-user"_s) {
        const QString verb = args.positional.value(0);
        const bool named = args.positional.size() == 2;
        if (!((verb == u"set"_s && named && !args.group.isEmpty()) || (verb == u"remove"_s && named)
              || (verb == u"list"_s && args.positional.size() == 1)))
            return fail(u"web-user set USER --group G | web-user remove USER | web-user list"_s);
    }
    return {args, {}};
}

} // namespace zelmora::cli
