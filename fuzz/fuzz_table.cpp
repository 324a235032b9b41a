// The report page's table format and body parsers, and addTable, on
// arbitrary separators, formats, headers and bodies.
//
// Input: options, format, header (one line each), then the body.
// Options: the first two characters are the table separators (the page's
// "|;" when they are no pair); a third, a digit, is the text alignment code;
// an "r" among the rest asks for the header on every page, an "s" writes the
// body a row at a time as the shift report does.

#include "FuzzSupport.h"

#include "output/Renderers.h"
#include "output/ReportPage.h"
#include "base/Error.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

using namespace zelmora;
using namespace zelmora::output;
using namespace Qt::StringLiterals;

namespace {

// Rows joined again give the body back, but for one trailing row separator.
void checkSplit(const QString &body, QChar column, QChar row)
{
    const QList<QStringList> rows = splitTableBody(body, column, row);
    QStringList joined;
    for (const QStringList &cells : rows)
        joined.append(cells.join(column));
    QString expected = body;
    if (expected.endsWith(row))
        expected.chop(1);
    if (joined.join(row) != expected && !(rows.isEmpty() && body.isEmpty()))
        fuzz::fail("the split body does not join back", body);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir settingsDir;
    qputenv("ZELMORA_SETTINGS", (settingsDir.path() + u"/settings.ini"_s).toLocal8Bit());
    // Never destroyed: Qt's font caches then stay reachable to the end,
    // rather than being torn down after the application during exit.
    static auto *application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    fuzz::installQuietUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 4);
    const QString options = fuzz::text(f.at(0));
    const QString format = fuzz::text(f.at(1));
    const QString header = fuzz::unescape(fuzz::text(f.at(2)));
    const QString body = fuzz::text(f.at(3));

    ReportPage page;
    page.setMarginTop(1200);
    page.setMarginBottom(1000);
    try {
        page.setTableSeparators(options.left(2));
    } catch (const Error &) {
        // The reset value stays.
    }
    if (options.size() > 2 && options.at(2).isDigit())
        page.setTextAlign(options.at(2).digitValue());
    const bool repeat = options.mid(3).contains(u'r');
    const bool rowAtATime = options.mid(3).contains(u's');
    const QChar column = page.tableSeparators().at(0);
    const QChar row = page.tableSeparators().at(1);

    checkSplit(body, column, row);
    checkSplit(header, column, row);
    try {
        const TableFormat parsed = TableFormat::parse(format, column, row);
        for (const TableColumn &c : parsed.columns) {
            if (c.width <= 0)
                fuzz::fail("a parsed column has no width", format);
        }
    } catch (const Error &) {
        // A malformed format is refused with a message; that is the point.
    }

    page.startDocument();
    try {
        if (rowAtATime) {
            for (const QStringList &cells : splitTableBody(body, column, row))
                page.addTable(format, header, cells.join(column) + row, std::nullopt, std::nullopt, repeat);
        } else {
            page.addTable(format, header, body, vbColor(65535), std::nullopt, repeat);
        }
        page.writeParagraph(body.left(64));
        page.addTable(format, header, body, std::nullopt, vbColor(0xC0C0C0), repeat);
    } catch (const Error &) {
    }
    page.endDocument();
    receiptText(page);
    return 0;
}
