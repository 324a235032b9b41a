// Lays out a 40-page report (tables and Chinese paragraphs) on the report page
// and renders it to PDF and to receipt text, timing each phase.
//
//   bench_page [OUTPUT_FOLDER]   keeps bench_page.pdf and bench_page.txt there

#include "output/Document.h"
#include "output/Renderers.h"
#include "output/ReportPage.h"
#include "support/SampleDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

// Prints one aligned row per phase: the name padded to 22 columns, the milliseconds to 6, then the
// free-form detail.
void report(const char *phase, qint64 ms, const QString &detail)
{
    std::printf("%-22s %6lld ms  %s\n", phase, static_cast<long long>(ms), qPrintable(detail));
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform the caller chose, otherwise offscreen so no display is needed; it must be
    // set before QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // With no folder argument the outputs land here and are deleted when temp is destroyed at the
    // end of main.
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);

    QElapsedTimer timer;
    timer.start();
    ReportPage page;
    const int days = zelmora::support::writeSampleDocument(page);
    // This phase times both constructing the page and writing the sample report into it.
    const qint64 layoutMs = timer.elapsed();
    int items = 0;
    for (const auto &p : page.document().pages)
        items += int(p.items.size());
    report("layout", layoutMs,
           QString::number(page.pageCount()) + u" pages, "_s + QString::number(days) + u" reports, "_s
               + QString::number(items) + u" items"_s);

    timer.restart();
    const QString pdfPath = QDir(folder).filePath(u"bench_page.pdf"_s);
    QString error;
    if (!writePdf(page, pdfPath, &error)) {
        std::fprintf(stderr, "PDF failed: %s\n", qPrintable(error));
        return 1;
    }
    report("pdf", timer.elapsed(), QString::number(QFileInfo(pdfPath).size()) + u" bytes"_s);

    timer.restart();
    // The text is timed before it is written to disk; if the file cannot be opened, the write is
    // silently skipped.
    const QString text = receiptText(page);
    const qint64 textMs = timer.elapsed();
    QFile textFile(QDir(folder).filePath(u"bench_page.txt"_s));
    if (textFile.open(QIODevice::WriteOnly))
        textFile.write(text.toUtf8());
    report("receipt text", textMs,
           QString::number(text.count(u'\n')) + u" lines, "_s + QString::number(text.toUtf8().size()) + u" bytes"_s);

    timer.restart();
    // The pixel size is the page size times 96/1440, truncated; for example, 12240 gives 816.
    QImage image(int(page.pageWidth() * 96 / 1440), int(page.pageHeight() * 96 / 1440), QImage::Format_RGB32);
    // All pages paint into one reused image that is never saved, so only painting time is
    // measured; each painter ends before the next is made.
    for (int p = 0; p < page.pageCount(); ++p) {
        QPainter painter(&image);
        paintPage(painter, page, p, 96);
    }
    report("preview (96 dpi)", timer.elapsed(), QString::number(page.pageCount()) + u" pages painted"_s);

    // The message appears only for a named folder, since the temporary one is removed on exit.
    if (argc > 1)
        std::printf("kept %s and bench_page.txt\n", qPrintable(pdfPath));
    return 0;
}
