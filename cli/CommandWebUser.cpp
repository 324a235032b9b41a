/*
 * Runs the web-user command on a users file: list prints each user, remove drops one, and any
 * other verb sets a user's group, password hash and stores. The file is loaded from --users or the
 * default path, changed in memory and saved back only after the change succeeds. A failed remove
 * or a refused argument therefore leaves the file untouched.
 */
#include "Commands.h"
#include "PasswordInput.h"

#include "chain/StoreIds.h"
#include "rights/WebUsers.h"

#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// As the users file keeps them: "all", or the ids once each in the order given.
QString storesEntry(const QString &option)
{
    const chain::StoreChoice choice = *chain::readStoreChoice(option, nullptr);
    return choice.all ? u"all"_s : choice.ids.join(u',');
}

} // namespace

int runWebUser(const BatchArgs &args)
{
    const QString verb = args.positional.at(0);
    const QString path = args.users.isEmpty() ? rights::defaultUsersFile() : args.users;
    QString error;
    std::optional<rights::WebUsers> users = rights::WebUsers::load(path, &error);
    if (!users) {
        printError(u"web-user: "_s + error);
        return 1;
    }

    if (verb == u"list"_s) {
        QString text;
        for (const rights::WebUser &user : users->users())
            text += user.name + u'\t' + user.group + u'\t' + (user.stores.isEmpty() ? u"(none)"_s : user.stores) + u'\n';
        const QByteArray bytes = text.toUtf8();
        // A short write returns 1 with no message.
        return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) ? 0 : 1;
    }

    const QString name = args.positional.at(1);
    if (verb == u"remove"_s) {
        // Removing an unknown user fails before the save, so the file is not rewritten.
        if (!users->remove(name)) {
            printError(u"web-user remove: no user %1 in %2"_s.arg(name, path));
            return 1;
        }
    } else {
        // The user name and the group pass the same name check, and the message says which of the
        // two failed.
        for (const auto &[what, value] : {std::pair{u"USER"_s, name}, {u"--group"_s, args.group}}) {
            if (const QString problem = rights::nameProblem(value); !problem.isEmpty()) {
                printError(u"web-user set: %1 %2"_s.arg(what, problem));
                return 2;
            }
        }
        if (!args.stores.isEmpty()) {
            if (const QString problem = rights::storesProblem(storesEntry(args.stores)); !problem.isEmpty()) {
                printError(u"web-user set: --stores "_s + problem);
                return 2;
            }
        }
        // The password is read only after every argument is accepted, so a usage error exits with
        // 2 before any input is read.
        const std::optional<QByteArray> password = readPasswordInput(u"web-user set"_s, rights::kMaxPasswordLength);
        if (!password)
            return 1;
        const QByteArray hash = rights::hashPassword(*password);
        if (hash.isEmpty()) {
            printError(u"web-user set: the password could not be hashed (out of memory)"_s);
            return 1;
        }
        // A new password or group keeps the stores unless --stores names others.
        const rights::WebUser *existing = users->find(name);
        // --stores replaces the stores. Otherwise an existing user keeps theirs and a new user
        // gets none, which list shows as (none).
        const QString stores = !args.stores.isEmpty() ? storesEntry(args.stores)
                               : existing             ? existing->stores
                                                      : QString();
        users->set({name, args.group, hash, stores});
    }
    if (!users->save(path, &error)) {
        printError(u"web-user: "_s + error);
        return 1;
    }
    return 0;
}

} // namespace zelmora::cli
