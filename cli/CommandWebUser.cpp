#include "Commands.h"

#include "WebUsers.h"

#include <QFile>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// One line of standard input without its line end; nullopt at its end or past
// the longest password.
std::optional<QByteArray> readLine()
{
    QByteArray line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
        if (line.size() > web::kMaxPasswordLength)
            return std::nullopt;
        line.append(char(c));
    }
    if (line.isEmpty() && std::feof(stdin))
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<QByteArray> readHidden(const char *prompt)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<QByteArray> line = readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

// Once from a pipe; twice at a terminal, where a typing error cannot be seen.
std::optional<QByteArray> readPassword()
{
    if (!isatty(STDIN_FILENO)) {
        std::optional<QByteArray> password = readLine();
        if (!password || password->isEmpty()) {
            printError(u"web-user set: no password on standard input (or longer than %1 bytes)"_s.arg(
                web::kMaxPasswordLength));
            return std::nullopt;
        }
        return password;
    }
    std::optional<QByteArray> first = readHidden("Password: ");
    if (!first || first->isEmpty()) {
        printError(u"web-user set: no password given"_s);
        return std::nullopt;
    }
    const std::optional<QByteArray> second = readHidden("Password again: ");
    if (!second || *second != *first) {
        printError(u"web-user set: the two passwords differ; nothing stored"_s);
        return std::nullopt;
    }
    return first;
}

} // namespace

int runWebUser(const BatchArgs &args)
{
    const QString verb = args.positional.at(0);
    const QString path = args.users.isEmpty() ? web::defaultUsersFile() : args.users;
    QString error;
    std::optional<web::WebUsers> users = web::WebUsers::load(path, &error);
    if (!users) {
        printError(u"web-user: "_s + error);
        return 1;
    }

    if (verb == u"list"_s) {
        QString text;
        for (const web::WebUser &user : users->users())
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
            if (const QString problem = web::nameProblem(value); !problem.isEmpty()) {
                printError(u"web-user set: %1 %2"_s.arg(what, problem));
                return 2;
            }
        }
        const std::optional<QByteArray> password = readPassword();
        if (!password)
            return 1;
        const QByteArray hash = web::hashPassword(*password);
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
