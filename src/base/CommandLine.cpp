/*
 * Reads a program's argument list into Arguments and formats help and version text. parse walks
 * the arguments once, left to right, and records each known option with its value in the order
 * given, so that value() returns the last one and values() returns them all. The list overload
 * wraps a linear name search as the lookup. The first usage error stops the walk and comes back in
 * ParseResult in place of arguments.
 */
#include "CommandLine.h"

using namespace Qt::StringLiterals;

namespace zelmora::cmdline {

namespace {

// Full width of a help line, counted from the line start, so the indent column uses part of it.
constexpr qsizetype kLineWidth = 80;

} // namespace

QString Arguments::value(const QString &name) const
{
    const QStringList all = values(name);
    return all.isEmpty() ? QString() : all.last();
}

QStringList Arguments::values(const QString &name) const
{
    QStringList all;
    // Scans the whole list, so an option given several times yields each of its values, in order.
    for (const auto &[option, value] : given) {
        if (option == name)
            all.append(value);
    }
    return all;
}

bool Arguments::isSet(const QString &name) const
{
    for (const auto &entry : given) {
        if (entry.first == name)
            return true;
    }
    return false;
}

ParseResult parse(const QStringList &arguments, const OptionLookup &lookup)
{
    Arguments args;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--help"_s || arg == u"-h"_s) {
            args.help = true;
            continue;
        }
        if (arg == u"--version"_s) {
            args.version = true;
            continue;
        }
        // Only a double-dash argument is an option; a single-dash one other than "-h", such as
        // "-x" or "-", stays positional.
        if (!arg.startsWith(u"--"_s)) {
            args.positional.append(arg);
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> value;
        // Only the first "=" splits, so "--name=a=b" gives value "a=b".
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const Option *option = lookup(name);
        // Only this error fills unknownOption; the other usage errors leave it empty.
        if (!option)
            return {std::nullopt, u"unknown option --%1"_s.arg(name), name};
        if (option->isFlag()) {
            // An empty value after "=" still counts as given, so "--flag=" is rejected too.
            if (value)
                return {std::nullopt, u"option --%1 takes no value"_s.arg(name), {}};
            args.given.append({name, QString()});
            continue;
        }
        if (!value) {
            if (i + 1 >= arguments.size())
                return {std::nullopt, u"option --%1 needs a value"_s.arg(name), {}};
            // The next argument is taken as the value even when it starts with "--", and the loop
            // then skips it.
            value = arguments.at(++i);
        }
        args.given.append({name, *value});
    }
    return {args, {}, {}};
}

ParseResult parse(const QStringList &arguments, const QList<Option> &options)
{
    return parse(arguments, [&options](const QString &name) -> const Option * {
        for (const Option &option : options) {
            if (option.name == name)
                return &option;
        }
        return nullptr;
    });
}

QString helpEntry(const QString &left, const QString &text, qsizetype column)
{
    QStringList lines{QString()};
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        QString &line = lines.last();
        // Example: with column 22 and a 50-character line, an 8-character word needs 22+50+1+8 =
        // 81 > 80 and starts a new line. A word wider than the space is never split; it gets a
        // line of its own.
        if (!line.isEmpty() && column + line.size() + 1 + word.size() > kLineWidth)
            lines.append(word);
        else
            line += (line.isEmpty() ? QString() : u" "_s) + word;
    }
    const QString head = u"  "_s + left;
    const QString indent(column, u' ');
    // A left part that reaches the column goes on its own line, and the text starts on the next
    // line at the indent.
    QString out = head.size() < column ? head.leftJustified(column) : head + u"\n"_s + indent;
    out += lines.join(u"\n"_s + indent);
    return out + u"\n"_s;
}

QString helpEntry(const Option &option, qsizetype column)
{
    return helpEntry(u"--"_s + option.name + (option.isFlag() ? QString() : u" "_s + option.valueName), option.help,
                     column);
}

QString version()
{
    return u"%1.%2.%3"_s.arg(ZELMORA_VERSION_MAJOR).arg(ZELMORA_VERSION_MINOR).arg(ZELMORA_VERSION_PATCH);
}

QString versionLine(const QString &program)
{
    return program + u" "_s + version() + u"\n"_s;
}

} // namespace zelmora::cmdline
