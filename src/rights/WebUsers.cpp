/*
 * Keeps the web users file and checks passwords against it. load turns each tab-separated line
 * into a WebUser, rejecting bad names, groups, hashes or stores, and refuses a file that others
 * than its owner may read. save writes the in-memory list back through QSaveFile with owner-only
 * permissions. find, set and remove work on that list by name, so set replaces a user of the same
 * name instead of adding a second. hashPassword and verifyPassword use libsodium's Argon2id string
 * functions, each after initSodium has run.
 */
#include "WebUsers.h"

#include "base/GlobalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace zelmora::rights {

namespace {

bool initSodium()
{
    // sodium_init returns 0 when it first succeeds, 1 when already done and -1 on failure; the
    // function-local static runs it once per process, and a failure is kept rather than retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Any read, write or execute bit for group or others makes load refuse the file.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther
                                             | QFileDevice::ExeOther;

} // namespace

namespace {

// Length counts UTF-16 units, so a character outside the basic plane counts as two. isSpace is
// true for tab and newline, so no field can hold the line's separators: "ann lee" fails here.
QString fieldProblem(const QString &text, qsizetype longest)
{
    if (text.isEmpty() || text.size() > longest)
        return u"must have 1 to %1 characters"_s.arg(longest);
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return u"must not hold a blank or a control character"_s;
    }
    return {};
}

} // namespace

QString nameProblem(const QString &name)
{
    return fieldProblem(name, 32);
}

QString storesProblem(const QString &stores)
{
    return fieldProblem(stores, 16 * 1024);
}

std::optional<WebUsers> WebUsers::load(const QString &path, QString *error)
{
    WebUsers users;
    QFile file(path);
    // A missing file is an empty user list without an error, so the first save creates it.
    if (!file.exists())
        return users;
    // Hashes are slow to crack, not impossible: a file others can read is a leak to stop at once.
    if (file.permissions() & kOthers) {
        *error = path + u" can be read by others than its owner (chmod 600 it)"_s;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return std::nullopt;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // trimmed also drops a trailing CR, so a file with CR LF line ends reads the same.
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        // value() gives an empty array past the end, so a short line reaches the check below with
        // empty fields instead of indexing out of range.
        const QString name = QString::fromUtf8(fields.value(0));
        const QString group = QString::fromUtf8(fields.value(1));
        // A file written before users had stores has three fields.
        const QString stores = QString::fromUtf8(fields.value(3));
        // Example: "ann<TAB>sales<TAB>$argon2id$..." has three fields and empty stores and is
        // accepted. A fourth field must pass storesProblem. The size test comes first, so at(2) is
        // only read once three fields exist.
        if (fields.size() < 3 || fields.size() > 4 || !nameProblem(name).isEmpty() || !nameProblem(group).isEmpty()
            || !fields.at(2).startsWith("$argon2id$") || (fields.size() == 4 && !storesProblem(stores).isEmpty())) {
            *error = u"%1: line %2 is not USER<TAB>GROUP<TAB>HASH[<TAB>STORES]"_s.arg(path).arg(lineNumber);
            return std::nullopt;
        }
        // Through set, a later line with an already seen name replaces the earlier one.
        users.set({name, group, fields.at(2), stores});
    }
    return users;
}

bool WebUsers::save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. The permissions
    // are set before any hash is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly)) {
        *error = path + u": "_s + file.errorString();
        return false;
    }
    for (const WebUser &user : m_users) {
        QByteArray line = user.name.toUtf8() + '\t' + user.group.toUtf8() + '\t' + user.passwordHash;
        // A user without stores is written with three fields, which load reads back as empty
        // stores.
        if (!user.stores.isEmpty())
            line += '\t' + user.stores.toUtf8();
        file.write(line + '\n');
    }
    // commit also fails when any write above failed, and the existing file then stays as it was.
    if (!file.commit()) {
        *error = path + u": "_s + file.errorString();
        return false;
    }
    return true;
}

// The pointer goes into m_users and holds only until the list is next changed by set or remove.
const WebUser *WebUsers::find(const QString &name) const
{
    for (const WebUser &user : m_users) {
        if (user.name == name)
            return &user;
    }
    return nullptr;
}

void WebUsers::set(const WebUser &user)
{
    for (WebUser &existing : m_users) {
        if (existing.name == user.name) {
            existing = user;
            return;
        }
    }
    m_users.append(user);
}

bool WebUsers::remove(const QString &name)
{
    // set keeps names unique, so at most one user is removed.
    return m_users.removeIf([&](const WebUser &user) { return user.name == name; }) > 0;
}

QString defaultUsersFile()
{
    // cleanPath folds the "..", so the path names the DAT folder beside the program's folder.
    return QDir::cleanPath(QDir(programDir()).filePath(u"../DAT/web-users"_s));
}

QByteArray hashPassword(const QByteArray &password)
{
    if (!initSodium())
        return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), quint64(password.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // crypto_pwhash_str leaves a NUL-terminated string in out, and the copy stops at that NUL.
    return QByteArray(out);
}

bool verifyPassword(const QByteArray &passwordHash, const QByteArray &password)
{
    if (!initSodium())
        return false;
    // A hash of our own cost stands in for a malformed one, so that the time
    // taken says nothing about what is stored.
    static const QByteArray standIn = hashPassword(QByteArray(16, 'x'));
    // A hash must fit libsodium's string size and carry the Argon2id prefix to count as well
    // formed.
    const bool wellFormed = passwordHash.size() < crypto_pwhash_STRBYTES && passwordHash.startsWith("$argon2id$");
    const QByteArray &hash = wellFormed ? passwordHash : standIn;
    const bool match =
        crypto_pwhash_str_verify(hash.constData(), password.constData(), quint64(password.size())) == 0;
    // wellFormed is tested after the verify has run, so both cases spend the hashing time.
    return wellFormed && match;
}

} // namespace zelmora::rights
