#include "BatchArgs.h"
#include "Commands.h"

#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora::cli;

int main(int argc, char *argv[])
{
    // Pages are laid out with real font metrics, which needs a GUI application;
    // the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"zelmora-report"_s);

    QStringList arguments = QGuiApplication::arguments();
    arguments.removeFirst();
    const ParseResult parsed = parseArgs(arguments);
    if (!parsed.args) {
        printError(parsed.error);
        std::fputs("Try 'zelmora-report --help'.\n", stderr);
        return 2;
    }
    const BatchArgs &args = *parsed.args;
    if (args.help) {
        std::fputs(usage().toUtf8().constData(), stdout);
        return 0;
    }
    const QString &c = args.command;
    if (c == u"settings"_s)
        return runSettings(args);
    if (c == u"handover"_s)
        return runHandover(args);
    if (c == u"demo-db"_s)
        return runDemoDb(args);
    if (c == u"daily"_s)
        return runDaily(args);
    if (c == u"shift"_s)
        return runShift(args);
    return runMonthly(args);
}
