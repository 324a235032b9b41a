#include "BatchArgs.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

const QSet<QString> kCommands = {u"daily"_s,     u"shift"_s,   u"monthly-f"_s, u"monthly-h"_s,
                                 u"monthly-p"_s, u"demo-db"_s, u"settings"_s,  u"handover"_s};

bool parseWhole(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

QString usage()
{
    return uR"(Usage: zelmora-report [--db CONN] [--ini FILE] COMMAND [OPTIONS]

Reports (outputs, any together: --csv FILE --pdf FILE --text FILE --print PRINTER):
  daily      --date D               daily business report
  shift      --date D --shift ID    shift handover report
  monthly-f  --from D --to D        monthly report F (net sales, customers, expenses)
  monthly-h  --from D --to D        monthly report H (net sales, customers, average)
  monthly-p  --from D --to D        monthly cashier report P

Other commands:
  demo-db FILE [--seed N] [--days N] [--checks-per-day N]
                                    write a demo restaurant database (SQLite)
  settings get APP SECTION KEY      read a value of the per-user settings store
  settings set APP SECTION KEY VALUE
                                    write a value of the per-user settings store
  handover --user U --group G --menu-db CONN
                                    leave the main menu's hand-over values for one start

D is a date written YYYY/MM/DD or YYYY-MM-DD. --db takes an SQLite file or an
ADO-style connection string ("Provider=PostgreSQL;Server=…;Database=…;User ID=…").
Exit status: 0 done, 1 the report could not be built or written, 2 usage error.
)"_s;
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
            if (!kCommands.contains(arg))
                return fail(u"unknown command %1"_s.arg(arg));
            args.command = arg;
        } else {
            args.positional.append(arg);
        }
    }
    if (args.help)
        return {args, {}};
    if (args.command.isEmpty())
        return fail(u"no command given"_s);

    const QString &c = args.command;
    const bool report = c == u"daily"_s || c == u"shift"_s || c.startsWith(u"monthly-"_s);
    if (report && !args.positional.isEmpty())
        return fail(u"unexpected argument %1"_s.arg(args.positional.first()));
    if ((c == u"daily"_s || c == u"shift"_s) && args.date.isEmpty())
        return fail(u"%1 needs --date D"_s.arg(c));
    if (c == u"shift"_s && args.shift.trimmed().isEmpty())
        return fail(u"shift needs --shift ID"_s);
    if (c.startsWith(u"monthly-"_s) && (args.from.isEmpty() || args.to.isEmpty()))
        return fail(u"%1 needs --from D and --to D"_s.arg(c));
    if (c == u"demo-db"_s && args.positional.size() != 1)
        return fail(u"demo-db needs one FILE"_s);
    if (c == u"settings"_s) {
        const QString verb = args.positional.value(0);
        if (!((verb == u"get"_s && args.positional.size() == 4) || (verb == u"set"_s && args.positional.size() == 5)))
            return fail(u"settings get APP SECTION KEY | settings set APP SECTION KEY VALUE"_s);
    }
    if (c == u"handover"_s && (args.user.isEmpty() || args.group.isEmpty() || args.menuDb.isEmpty()))
        return fail(u"handover needs --user U --group G --menu-db CONN"_s);
    return {args, {}};
}

} // namespace zelmora::cli
