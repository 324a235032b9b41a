#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::cli {

/// The parsed command line of zelmora-report.
struct BatchArgs
{
    QString command;      ///< daily, shift, monthly-f, monthly-h, monthly-p, demo-db, settings, handover
    QStringList positional;
    QString db;           ///< --db: an SQLite file or a connection string
    QString ini;          ///< --ini: the settings file
    QString date, shift, from, to;
    QString csv, pdf, text;
    QStringList print;    ///< --print, may be given more than once
    std::optional<qint64> seed;
    std::optional<int> days, checksPerDay;
    QString user, group, menuDb;
    bool help = false;
};

struct ParseResult
{
    std::optional<BatchArgs> args;
    QString error; ///< the usage error when args is empty
};

/// Parses the arguments after the program name.
ParseResult parseArgs(const QStringList &arguments);

/// The --help text.
QString usage();

/// A date written YYYY/MM/DD or YYYY-MM-DD as "YYYY/MM/DD"; empty when it is no date.
QString normaliseDateArg(const QString &text);

} // namespace zelmora::cli
