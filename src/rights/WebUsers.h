#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zelmora::rights {

/// A web user: a user of the suite with the group whose rights apply, and the
/// Argon2id hash of the password (libsodium's string form, salt included).
struct WebUser
{
    QString name;
    QString group;
    QByteArray passwordHash;
};

/// The users file: one user a line, "USER<TAB>GROUP<TAB>HASH", UTF-8. It is
/// written whole or not at all, readable by its owner only.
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

/// Longest password accepted, so that hashing one costs what hashing any costs.
constexpr qsizetype kMaxPasswordLength = 1024;

} // namespace zelmora::rights
