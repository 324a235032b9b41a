/*
 * Reads and writes single values of the per-user settings store. Each call opens its own QSettings
 * and drops it on return, so no handle stays open between calls. On Windows the store is a
 * registry key; elsewhere it is the INI file that storeFile chooses.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace zelmora::settings {

namespace {

std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(storeFile(), QSettings::IniFormat);
#endif
}

QString groupKey(const QString &application, const QString &section, const QString &key)
{
    // Joined with "/", which QSettings treats as group separators.
    return application + QLatin1Char('/') + section + QLatin1Char('/') + key;
}

} // namespace

QString storeFile()
{
#ifdef Q_OS_WIN
    return {};
#else
    // ZELMORA_SETTINGS wins over XDG_CONFIG_HOME; a variable that is set but empty counts as
    // unset.
    const QString overridden = qEnvironmentVariable("ZELMORA_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zelmora/settings.ini");
#endif
}

QString get(const QString &application, const QString &section, const QString &key)
{
    auto store = openStore();
    return store->value(groupKey(application, section, key)).toString();
}

void set(const QString &application, const QString &section, const QString &key, const QString &value)
{
    auto store = openStore();
    store->setValue(groupKey(application, section, key), value);
    // Flushed before the store object goes out of scope at the end of the call.
    store->sync();
}

} // namespace zelmora::settings
