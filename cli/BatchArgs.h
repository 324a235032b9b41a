#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::cli {

/// The parsed command line of zelmora-report.
struct BatchArgs
{
    QString command;      ///< one of commandNames()
    QStringList positional;
    QString db;           ///< --db: an SQLite file or a connection string
    QString ini;          ///< --ini: the installation's settings file IDPARAM.INI
    QString store;        ///< --store: a store id, a comma-separated list of them or "all"
    QString central;      ///< --central: the chain's central database
    QString date, shift, from, to;
    QString csv, pdf, text, json;
    QString chart;        ///< --chart: FILE.svg, FILE.png or - (SVG)
    QStringList print;    ///< --print, may be given more than once
    std::optional<qint64> seed;
    std::optional<int> days, checksPerDay;
    QString user, group, menuDb;
    QString users;        ///< --users: the web users file
    QString stores;       ///< --stores: the web user's stores, ids with commas or "all"
    bool help = false;    ///< --help: the program's, or the command's when one is named
    bool version = false; ///< --version
};

struct ParseResult
{
    std::optional<BatchArgs> args;
    QString error; ///< the usage error when args is empty
};

/// Parses the arguments after the program name against the option table:
/// each option belongs to the commands it is listed for.
ParseResult parseArgs(const QStringList &arguments);

/// Every command the parser accepts, in the order --help lists them.
QStringList commandNames();

/// The --help text: every command, option, date form and exit status, laid
/// out as help2man reads it.
QString usage();
/// The text of COMMAND --help: its options, notes and exactly the exit
/// statuses it can return; empty for an unknown command.
QString commandUsage(const QString &command);
/// The exit statuses a command can return, in order.
QList<int> exitStatuses(const QString &command);
/// The --version line: "zelmora-report" and the project version.
QString versionText();

} // namespace zelmora::cli
