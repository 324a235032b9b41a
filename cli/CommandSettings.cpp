#include "Commands.h"

#include "startup/SettingsStore.h"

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
        return 0;
    }
    settings::set(p.at(1), p.at(2), p.at(3), p.at(4));
    return 0;
}

int runHandover(const BatchArgs &args)
{
    // What the main menu leaves for one start of a sub-program.
    settings::set(u"SYS"_s, u"ID"_s, u"IDMENUCNTSTR"_s, args.menuDb);
    settings::set(u"SYS"_s, u"ID"_s, u"GrpID"_s, args.group);
    settings::set(u"SYS"_s, u"ID"_s, u"UserID"_s, args.user);
    return 0;
}

} // namespace zelmora::cli
