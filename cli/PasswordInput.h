#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelmora::cli {

/// A password from standard input: one line from a pipe or a file, or typed
/// twice, hidden, at a terminal (where a typing error cannot be seen). Empty
/// after a one-line error on standard error that begins with command, when
/// no password was read, it is longer than maxLength bytes, or the two
/// typings differ.
std::optional<QByteArray> readPasswordInput(const QString &command, qsizetype maxLength);

} // namespace zelmora::cli
