// The mirror grid's lines and its CSV on arbitrary report lines: the CSV
// must read back as the grid's rows, whatever the cells hold.
//
// Input: options (one line), then one appendMirrorRow call per line, where "\n",
// "\r" and "\\" stand for a line break, a carriage return and a backslash.
// Options: a column count for resetPage ("-" for none), then optionally a
// blank and two table separators.

#include "FuzzSupport.h"

#include "output/ReportTarget.h"
#include "base/Error.h"

#include <QTemporaryDir>

using namespace zelmora;
using namespace zelmora::output;
using namespace Qt::StringLiterals;

namespace {

// A plain RFC 4180 reader: fields split at commas, quoted fields with "" for
// a quote, records ended by CR LF outside quotes.
QList<QStringList> readCsv(const QString &text, bool *ok)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    *ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
            fieldStarted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            fields.append(field);
            records.append(fields);
            fields.clear();
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == u'"' || c == u'\r' || c == u'\n') {
            *ok = false; // a quote inside a bare field, or a bare line break
            return records;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted || fieldStarted || !fields.isEmpty())
        *ok = false; // the last record has no CR LF
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static QTemporaryDir settingsDir;
    qputenv("ZELMORA_SETTINGS", (settingsDir.path() + u"/settings.ini"_s).toLocal8Bit());
    fuzz::installQuietUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 2);
    const QString options = fuzz::text(f.at(0));
    const QString columnsText = options.section(u' ', 0, 0);
    const QString separators = options.section(u' ', 1, 1);

    ReportTarget target;
    bool ok = false;
    const int columns = columnsText.toInt(&ok);
    // A grid of more than a few hundred columns only measures the allocator.
    target.resetPage(ok ? std::optional<int>(qBound(-5, columns, 300)) : std::nullopt);
    if (!separators.isEmpty()) {
        try {
            target.page.setTableSeparators(separators);
        } catch (const Error &) {
        }
    }
    const QString lines = fuzz::text(f.at(1));
    for (const QString &line : lines.split(u'\n'))
        target.appendMirrorRow(fuzz::unescape(line));

    const QByteArray csv = target.mirror.toCsv();
    if (!csv.startsWith("\xEF\xBB\xBF"))
        fuzz::fail("the CSV has no byte-order mark");
    const QList<QStringList> records = readCsv(QString::fromUtf8(csv.mid(3)), &ok);
    if (!ok)
        fuzz::fail("the CSV does not read as CSV", QString::fromUtf8(csv));
    const MirrorGrid &grid = target.mirror;
    if (records.size() != grid.rowCount())
        fuzz::fail("the CSV has another number of lines than the grid has rows", QString::fromUtf8(csv));
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList expected;
        for (const QString &cell : grid.row(r))
            expected.append(QString::fromUtf8(cell.toUtf8())); // unpaired surrogates become U+FFFD
        while (expected.size() < grid.columnCount())
            expected.append(QString());
        // A grid of no columns still writes one empty field for an empty row.
        if (expected.isEmpty())
            expected.append(QString());
        if (records.at(r) != expected)
            fuzz::fail("a CSV line does not read back as its row", QString::fromUtf8(csv));
    }
    return 0;
}
