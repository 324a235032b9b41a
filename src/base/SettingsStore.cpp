/*
 * Reads and writes the per-user settings store through QSettings, opening a fresh QSettings for
 * each call. Each value is addressed as application/section/key. Outside Windows, get first scans
 * the INI file itself for a hand-written value under group application and key "section\key",
 * which is how QSettings writes a nested key in INI form. Only when that finds nothing does get
 * fall back to QSettings. set syncs at once and turns a failed sync into a reason built by
 * writeFailure.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace zelmora::settings {

namespace {

std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    // On Windows the store is this registry key under HKEY_CURRENT_USER; elsewhere it is the INI
    // file that storeFile names.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(storeFile(), QSettings::IniFormat);
#endif
}

QString groupKey(const QString &application, const QString &section, const QString &key)
{
    // ("App", "Main", "Width") gives "App/Main/Width"; QSettings reads each slash as a group
    // boundary.
    return application + QLatin1Char('/') + section + QLatin1Char('/') + key;
}

// QSettings quotes every value it writes that holds ";" or ","; unquoted, such
// a value was written by a person, and QSettings would cut it at ";" (a
// comment) and split it at "," (a list). Returns that value as written.
std::optional<QString> handWrittenValue(const QString &path, const QString &group, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file is read as UTF-8 and split on "\n"; trimming later removes any "\r".
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QString current;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Group and key are compared with exact case, unlike the lookups in IniFile.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The first line that matches decides the result; later duplicates are never looked at.
        if (current != group || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        // "Path=a;b" returns "a;b". "Path=\"a;b\"" and "Path=abc" return nothing, which leaves the
        // reading to QSettings.
        if (value.startsWith(u'"') || !(value.contains(u';') || value.contains(u',')))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QString writeFailure(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason = u"cannot be written"_s;
    // The checks run from most to least specific, and the first one that holds gives the reason.
    // When none holds, the message falls back to "cannot be written".
    if (file.isDir())
        reason = u"is a folder"_s;
    else if (folder.exists() && !folder.isDir())
        reason = u"is in "_s + folder.filePath() + u", which is not a folder"_s;
    else if (!folder.exists())
        reason = u"is in a folder that cannot be created"_s;
    else if (file.exists() && !file.isWritable())
        reason = u"is read-only"_s;
    else if (!folder.isWritable())
        reason = u"is in a folder that is read-only"_s;
    return u"the settings store "_s + path + u" "_s + reason + u"; nothing was stored"_s;
}

} // namespace

QString storeFile()
{
#ifdef Q_OS_WIN
    return {};
#else
    // ZELMORA_SETTINGS comes before XDG_CONFIG_HOME. With neither set and a home of /home/u, the
    // path is "/home/u/.config/zelmora/settings.ini".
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
#ifndef Q_OS_WIN
    if (const std::optional<QString> literal = handWrittenValue(storeFile(), application, section + u'\\' + key))
        return *literal;
#endif
    auto store = openStore();
    // A missing key gives an invalid QVariant, which converts to an empty string.
    return store->value(groupKey(application, section, key)).toString();
}

bool set(const QString &application, const QString &section, const QString &key, const QString &value,
         QString *error)
{
    auto store = openStore();
    store->setValue(groupKey(application, section, key), value);
    // The sync writes the value at once, so status() reflects this write and not a later one.
    store->sync();
    if (store->status() == QSettings::NoError)
        return true;
    // error may be null, in which case only false is returned.
    if (error)
        *error = writeFailure(storeFile());
    return false;
}

} // namespace zelmora::settings
