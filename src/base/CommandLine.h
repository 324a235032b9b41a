#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace zelmora::cmdline {

/// An option of a program's command line: "--name VALUE" or "--name=VALUE",
/// or, without a value name, a flag "--name".
struct Option
{
    QString name;
    QString valueName;
    QString help;

    bool isFlag() const { return valueName.isEmpty(); }
};

/// A command line read against its options.
struct Arguments
{
    /// Each option given with its value (empty for a flag), in order.
    QList<std::pair<QString, QString>> given;
    QStringList positional;
    bool help = false;    ///< --help or -h
    bool version = false; ///< --version

    /// The option's last value; empty when it was not given.
    QString value(const QString &name) const;
    /// Every value of the option, in order.
    QStringList values(const QString &name) const;
    bool isSet(const QString &name) const;
};

struct ParseResult
{
    std::optional<Arguments> args;
    /// The usage error when args is empty.
    QString error;
    /// The option the error is about, when it is an unknown one.
    QString unknownOption;
};

/// Finds an option by name; none for an option the program does not know.
using OptionLookup = std::function<const Option *(const QString &name)>;

/// Reads the arguments after the program name, the one grammar of every
/// Zelmora program: "--help", "-h" and "--version" anywhere; an option as the
/// lookup finds it, its value after "=" or as the next argument; anything
/// else positional.
ParseResult parse(const QStringList &arguments, const OptionLookup &lookup);
ParseResult parse(const QStringList &arguments, const QList<Option> &options);

/// A help entry as help2man reads it: the left part from column 2, the text
/// beside it from column on, its words wrapped at 80 columns.
QString helpEntry(const QString &left, const QString &text, qsizetype column = 22);
/// The entry of an option: "--name VALUE" and its help.
QString helpEntry(const Option &option, qsizetype column = 22);

/// The version of every program of the build ("1.0.0").
QString version();
/// The --version line: "PROGRAM VERSION" and a line end.
QString versionLine(const QString &program);

} // namespace zelmora::cmdline
