#pragma once

#include "BatchArgs.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace zelmora::cli {

/// An output as the command line names it: the option and where it goes.
using NamedOutput = std::pair<QString, QString>;

/// The files the arguments' outputs name (--csv, --pdf, --text, and each
/// --print of a receipt printer that is a file or a device). A folder is left
/// out: it names its file only once the report is built.
QList<NamedOutput> namedOutputs(const BatchArgs &args);

/// The usage error when two outputs end in one file: the same device and
/// inode once the file exists, the same path once links and "." are
/// resolved, or standard output however it is spelled ("-", "/dev/stdout",
/// "/dev/fd/1", or a file that standard output is redirected to). Empty when
/// every output has a file of its own.
QString conflictingOutputs(const QList<NamedOutput> &outputs);
QString conflictingOutputs(const BatchArgs &args);

/// The file an output writes: path itself, or inside a folder (an existing
/// one, or a path ending in "/") the proposed name with its extension.
QString outputFile(const QString &path, const QString &proposedName, const QString &extension);

/// One output about to be written.
struct PlannedOutput
{
    QString option;  ///< as the command line names it; empty for standard output without one
    QString file;    ///< the file it ends in; empty for a printer
    QString name;    ///< as the closing line names it
    QString failure; ///< what a failure says before the reason
    std::function<bool(QString *error)> write;
};

/// Writes every output, each whether or not another failed, once no two of
/// them end in one file. Returns 0; 1 after a line for each failure and,
/// when there were several outputs, one that says which were written; 2 when
/// two outputs end in one file, before anything is written.
int writePlannedOutputs(const QList<PlannedOutput> &outputs);

} // namespace zelmora::cli
