/*
 * Maps the command name from the parsed arguments to the function that runs it, once help and
 * version requests are handled, and lists the names it knows. The table is built once: each report
 * kind comes first and shares runReportCommand, then the fixed commands follow.
 */
#include "Commands.h"

#include "reports/ReportRegistry.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

struct Command
{
    QString name;
    int (*run)(const BatchArgs &);
};

const QList<Command> &commands()
{
    // Built on the first call. The lookup takes the first name that matches, so a report kind
    // whose id equals a fixed command's name would hide that command.
    static const QList<Command> table = [] {
        QList<Command> all;
        for (const reports::ReportKind &kind : reports::reportKinds())
            all.append({kind.id, runReportCommand});
        all += QList<Command>{
            {u"verify"_s, runVerify},         {u"demo-db"_s, runDemoDb},         {u"settings"_s, runSettings},
            {u"handover"_s, runHandover},     {u"web-user"_s, runWebUser},       {u"chain-init"_s, runChainInit},
            {u"chain-sync"_s, runChainSync},  {u"shifts"_s, runShifts},
        };
        return all;
    }();
    return table;
}

int printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush, such as one on a closed pipe, prints an error line and
    // gives exit status 1.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0) {
        printError(u"cannot write to standard output"_s);
        return 1;
    }
    return 0;
}

} // namespace

QStringList dispatchedCommands()
{
    QStringList names;
    for (const Command &c : commands())
        names.append(c.name);
    return names;
}

int runCommandLine(const BatchArgs &args)
{
    if (args.help)
        return printOut(args.command.isEmpty() ? usage() : commandUsage(args.command));
    if (args.version)
        return printOut(versionText());
    for (const Command &c : commands()) {
        if (c.name == args.command)
            return c.run(args);
    }
    // An unknown name gives status 2, the status writePlannedOutputs also gives for outputs that
    // collide.
    printError(u"unknown command "_s + args.command);
    return 2;
}

} // namespace zelmora::cli
