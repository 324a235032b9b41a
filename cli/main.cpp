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
    return runCommandLine(*parsed.args);
}
