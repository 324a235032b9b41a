// Prints a 40-page report (Chinese headings, tables, rules, bold and double
// size) to an ESC/POS file device, timing the rendering of the command stream
// and the whole print (render and send) and giving the byte count.
//
//   bench_escpos [OUTPUT_FOLDER]   keeps bench_escpos.bin there

#include "output/Devices.h"
#include "output/EscPos.h"
#include "output/ReportPage.h"
#include "support/SampleDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

void report(const char *phase, qint64 us, const QString &detail)
{
    std::printf("%-22s %8.1f ms  %s\n", phase, us / 1000.0, qPrintable(detail));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    // The settings store of the bench's own, so that the user's column setting does not count.
    qputenv("ZELMORA_SETTINGS", QDir(temp.path()).filePath(u"settings.ini"_s).toLocal8Bit());

    ReportPage page;
    const int days = zelmora::support::writeSampleDocument(page);
    std::printf("document               %d pages, %d reports, %d columns\n", page.pageCount(), days,
                escpos::receiptColumns());

    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = escpos::render(page, escpos::receiptColumns());
    report("render stream", timer.nsecsElapsed() / 1000, QString::number(bytes.size()) + u" bytes"_s);

    const QString path = QDir(folder).filePath(u"bench_escpos.bin"_s);
    const QString device = u"escpos:file:"_s + path;
    timer.restart();
    QString error;
    if (!printDocument(page, device, 0, 0, &error)) {
        std::fprintf(stderr, "print failed: %s\n", qPrintable(error));
        return 1;
    }
    report("print to file device", timer.nsecsElapsed() / 1000,
           QString::number(QFileInfo(path).size()) + u" bytes written"_s);

    timer.restart();
    if (!printDocument(page, device, 20, 20, &error)) {
        std::fprintf(stderr, "print failed: %s\n", qPrintable(error));
        return 1;
    }
    report("print one page", timer.nsecsElapsed() / 1000,
           QString::number(QFileInfo(path).size()) + u" bytes written"_s);

    if (argc > 1)
        std::printf("kept %s\n", qPrintable(path));
    return 0;
}
