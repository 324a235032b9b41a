// The table export and its CSV on arbitrary report rows: the grid holds the
// rows the report exported, and the CSV must read back as the grid's rows,
// whatever the cells hold.
//
// Input: the report's CSV column count (one line, "-" for a report without
// one), then one report element per line: "=" and a text line, "!" and a
// line the export leaves out, or an export row whose cells "|" separates;
// in a cell or a text "\n", "\r" and "\\" stand for a line break, a
// carriage return and a backslash.

#include "FuzzSupport.h"

#include "output/ReportExport.h"
#include "output/ReportModel.h"
#include "output/ReportTarget.h"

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
    bool ok = false;
    const int columns = fuzz::text(f.at(0)).toInt(&ok);

    ReportModel model;
    // A grid of more than a few hundred columns only measures the allocator.
    model.exportColumns = ok ? std::optional<int>(qBound(0, columns, 300)) : std::nullopt;
    ModelBuilder b(model);
    QList<QStringList> exported;
    const QString lines = fuzz::text(f.at(1));
    for (const QString &line : lines.split(u'\n')) {
        if (line.startsWith(u'=')) {
            const QString text = fuzz::unescape(line.mid(1));
            b.line(text);
            exported.append(text.isEmpty() ? QStringList() : QStringList{text});
        } else if (line.startsWith(u'!')) {
            b.note(fuzz::unescape(line.mid(1)));
        } else {
            QStringList cells;
            for (const QString &cell : line.split(u'|'))
                cells.append(fuzz::unescape(cell));
            b.exportRow(cells);
            exported.append(cells);
        }
    }

    const MirrorGrid grid = exportGrid(model);
    if (grid.columnCount() != model.exportColumns.value_or(0))
        fuzz::fail("the grid has another column count than the report asked for");
    if (grid.rowCount() != exported.size())
        fuzz::fail("the grid has another number of rows than the report exported");
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.row(r) != exported.at(r))
            fuzz::fail("a grid row is not the row the report exported", grid.row(r).join(u'|'));
    }

    const QByteArray csv = grid.toCsv();
    if (!csv.startsWith("\xEF\xBB\xBF"))
        fuzz::fail("the CSV has no byte-order mark");
    const QList<QStringList> records = readCsv(QString::fromUtf8(csv.mid(3)), &ok);
    if (!ok)
        fuzz::fail("the CSV does not read as CSV", QString::fromUtf8(csv));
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
