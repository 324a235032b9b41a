#pragma once

#include <QString>

namespace zelmora {

/// The per-user settings store shared with the suite's other programs,
/// addressed by application, section and key. On Linux an INI file at
/// $XDG_CONFIG_HOME/zelmora/settings.ini, or the file ZELMORA_SETTINGS names;
/// on Windows the registry store of the suite. A missing value reads as empty.
namespace settings {

/// A value written into the file by hand (unquoted, holding ";" or ",")
/// reads back whole, as the person wrote it.
QString get(const QString &application, const QString &section, const QString &key);
/// False, with the reason in error, when the store could not be written.
bool set(const QString &application, const QString &section, const QString &key, const QString &value,
         QString *error = nullptr);
/// The file that holds the store on this platform (empty on Windows).
QString storeFile();

} // namespace settings
} // namespace zelmora
