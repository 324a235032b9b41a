#include "BatchArgs.h"
#include "Commands.h"

#ifdef ZELMORA_SYSTEM_PRINTERS
#include "printing/QtSystemPrinters.h"
#include "output/SystemPrinters.h"
#endif

#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora::cli;

namespace {

QtMessageHandler g_qtHandler = nullptr;

// Run from cron or a service, the program has no XDG_RUNTIME_DIR and needs
// none; Qt's warning about it would be the only line on standard error.
void quietMissingRuntimeDir(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"_s))
        return;
    g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    g_qtHandler = qInstallMessageHandler(quietMissingRuntimeDir);
    // Pages are laid out with real font metrics, which needs a GUI application;
    // the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"zelmora-report"_s);
#ifdef ZELMORA_SYSTEM_PRINTERS
    const zelmora::printing::QtSystemPrinters systemPrinters;
    zelmora::output::setSystemPrinters(&systemPrinters);
#endif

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
