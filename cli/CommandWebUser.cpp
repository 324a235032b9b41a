#include "Commands.h"
#include "PasswordInput.h"

#include "rights/WebUsers.h"

#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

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
            text += user.name + u'\t' + user.group + u'\n';
        const QByteArray bytes = text.toUtf8();
        return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) ? 0 : 1;
    }

    const QString name = args.positional.at(1);
    if (verb == u"remove"_s) {
        if (!users->remove(name)) {
            printError(u"web-user remove: no user %1 in %2"_s.arg(name, path));
            return 1;
        }
    } else {
        for (const auto &[what, value] : {std::pair{u"USER"_s, name}, {u"--group"_s, args.group}}) {
            if (const QString problem = rights::nameProblem(value); !problem.isEmpty()) {
                printError(u"web-user set: %1 %2"_s.arg(what, problem));
                return 2;
            }
        }
        const std::optional<QByteArray> password = readPasswordInput(u"web-user set"_s, rights::kMaxPasswordLength);
        if (!password)
            return 1;
        const QByteArray hash = rights::hashPassword(*password);
        if (hash.isEmpty()) {
            printError(u"web-user set: the password could not be hashed (out of memory)"_s);
            return 1;
        }
        users->set({name, args.group, hash});
    }
    if (!users->save(path, &error)) {
        printError(u"web-user: "_s + error);
        return 1;
    }
    return 0;
}

} // namespace zelmora::cli
