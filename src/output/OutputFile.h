#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace zelmora::output {

/// Writes bytes to the file a report output names. A regular file, or a path
/// where nothing is yet, is replaced whole through a temporary file and a
/// rename, so that a failure leaves the old file as it was. Anything else (a
/// printer's device node, a FIFO, a socket, /dev/stdout, or a link to one of
/// those) is written in place and appended to, never replaced: replacing it
/// would turn a printer or a pipe into a plain file, or a log into a new one.
/// "-" is standard output. Every write and the last flush are checked. False
/// with the reason in error.
bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *error);

/// True when path is written in place rather than replaced (see above).
bool isWrittenInPlace(const QString &path);

/// What a file created now gets: 0666 less the user's umask.
QFileDevice::Permissions newFilePermissions();

/// True for "-" and the names of standard output ("/dev/stdout", "/dev/fd/1",
/// "/proc/self/fd/1").
bool isStandardOutput(const QString &path);

/// Writes bytes to standard output; false with the reason when any byte is lost.
bool writeStandardOutput(const QByteArray &bytes, QString *error);

} // namespace zelmora::output
