#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zelmora::rights {

/// A web user: a user of the suite with the group whose rights apply, the
/// Argon2id hash of the password (libsodium's string form, salt included) and
/// the stores of a chain's central database the user may see.
struct WebUser
{
    QString name;
    QString group;
    QByteArray passwordHash;
    /// "all" or store ids with commas, as web-user set --stores took them;
    /// empty: no store of a central database (a store's own database shows
    /// its reports whatever this holds).
    QString stores;
};

/// The users file: one user a line, "USER<TAB>GROUP<TAB>HASH", and
/// "<TAB>STORES" for a user given stores, UTF-8. It is written whole or not
/// at all, readable by its owner only.
class WebUsers
{
public:
    /// Reads the file; a file that is not there holds no users. Empty with the
    /// reason in error when it cannot be read, is malformed, or others may read it.
    static std::optional<WebUsers> load(const QString &path, QString *error);
    bool save(const QString &path, QString *error) const;

    const WebUser *find(const QString &name) const;
    void set(const WebUser &user);
    /// False when there was no such user.
    bool remove(const QString &name);
    const QList<WebUser> &users() const { return m_users; }

private:
    QList<WebUser> m_users;
};

/// The users file of the installation: DAT/web-users beside the program's bin/.
QString defaultUsersFile();

/// Why a user or group name cannot be stored (empty when it can): 1 to 32
/// characters, none of them blank, a control character or a tab.
QString nameProblem(const QString &name);

/// The Argon2id hash of a password in libsodium's string form; empty when
/// libsodium cannot work (no memory).
QByteArray hashPassword(const QByteArray &password);
/// True when the password matches the hash. Takes as long for a malformed hash.
bool verifyPassword(const QByteArray &passwordHash, const QByteArray &password);

/// Why a stores entry cannot be stored (empty when it can): 1 to 16384
/// characters, none of them blank, a control character or a tab. Whether its
/// ids are store ids is for the chain's rules to say.
QString storesProblem(const QString &stores);

/// Longest password accepted, so that hashing one costs what hashing any costs.
constexpr qsizetype kMaxPasswordLength = 1024;

} // namespace zelmora::rights
