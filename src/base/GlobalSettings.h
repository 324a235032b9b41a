#pragma once

#include <QString>

#include <optional>

namespace zelmora {

/// Fills the global settings from the settings file: paths of the settings
/// file and the logs, the PARAM keys with their defaults, userId, dateQuote.
/// Without a directory the files sit in P/../DAT and P/../LOG. Throws what
/// reading the file throws; start-up logs it under "InitGlobal".
void loadGlobalSettings(const QString &fileName = QStringLiteral("IDPARAM.INI"),
                const std::optional<QString> &directory = std::nullopt);

/// Deletes the log when it is longer than limit kilobytes (default 100).
void trimLog(const QString &logFile, double limitKb = 100);

/// True when the path names an existing file that is not a directory.
bool isExistingFile(const QString &path);

/// The login name as the system gives it.
QString loginName();

/// Sets P and E from the running executable unless they are already set.
void initProgramLocation();
/// The folder of the running program (P), set first when it is not.
QString programDir();

} // namespace zelmora
