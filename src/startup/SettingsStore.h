#pragma once

#include <QString>

namespace zelmora {

/// The per-user settings store shared with the suite's other programs,
/// addressed by application, section and key. On Linux an INI file at
/// $XDG_CONFIG_HOME/zelmora/settings.ini, or the file ZELMORA_SETTINGS names;
/// on Windows the registry store of the suite. A missing value reads as empty.
namespace settings {

QString get(const QString &application, const QString &section, const QString &key);
void set(const QString &application, const QString &section, const QString &key, const QString &value);
/// The file that holds the store on this platform (empty on Windows).
QString storeFile();

} // namespace settings
} // namespace zelmora
