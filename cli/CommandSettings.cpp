#include "Commands.h"

#include "base/SettingsStore.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

void printError(const QString &message)
{
    std::fprintf(stderr, "zelmora-report: %s\n", message.toUtf8().constData());
}

int runSettings(const BatchArgs &args)
{
    const QStringList &p = args.positional;
    if (p.at(0) == u"get"_s) {
        std::printf("%s\n", settings::get(p.at(1), p.at(2), p.at(3)).toUtf8().constData());
        // A value lost on its way out (a full disk, a closed pipe) is a failure.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            printError(u"settings get: cannot write to standard output"_s);
            return 1;
        }
        return 0;
    }
    QString error;
    if (!settings::set(p.at(1), p.at(2), p.at(3), p.at(4), &error)) {
        printError(error);
        return 1;
    }
    return 0;
}

int runHandover(const BatchArgs &args)
{
    // What the main menu leaves for one start of a sub-program.
    QString error;
    if (!settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, args.menuDb, &error)
        || !settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, args.group, &error)
        || !settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, args.user, &error)) {
        printError(error);
        return 1;
    }
    return 0;
}

} // namespace zelmora::cli
