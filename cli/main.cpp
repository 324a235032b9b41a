/*
 * Runs the batch report program. It sets up a GUI application on the offscreen platform unless
 * another platform is chosen, and registers the system printers when built with them. It then
 * parses the arguments and runs the command. A parse error prints its message and a hint, and
 * exits with code 2.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include "startup/ReadOnlySession.h"

#ifdef ZELMORA_SYSTEM_PRINTERS
#include "printing/QtSystemPrinters.h"
#include "output/SystemPrinters.h"
#endif

#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora::cli;

int main(int argc, char *argv[])
{
    zelmora::startup::quietMissingRuntimeDir();
    // Pages are laid out with real font metrics, which needs a GUI application;
    // the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"zelmora-report"_s);
#ifdef ZELMORA_SYSTEM_PRINTERS
    // systemPrinters lives until main returns, so the registered pointer stays valid while the
    // command runs.
    const zelmora::printing::QtSystemPrinters systemPrinters;
    zelmora::output::setSystemPrinters(&systemPrinters);
#endif

    QStringList arguments = QGuiApplication::arguments();
    // The program path is dropped, so parseArgs sees only the user's arguments.
    arguments.removeFirst();
    const ParseResult parsed = parseArgs(arguments);
    if (!parsed.args) {
        printError(parsed.error);
        std::fputs("Try 'zelmora-report --help'.\n", stderr);
        return 2;
    }
    return runCommandLine(*parsed.args);
}
