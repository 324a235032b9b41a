/*
 * Ties a report to its two outputs, the page and the mirror grid. resetPage restores page set-up
 * and empties the grid before a report. writeReport lays the report onto the page and, when the
 * report has export columns, replaces the title and grid that a CSV save uses. MirrorGrid turns
 * its rows into CSV bytes, which saveCsv writes through writeOutputFile, putting a message on
 * failure.
 */
#include "ReportTarget.h"

#include "OutputFile.h"
#include "ReportExport.h"
#include "ReportLayout.h"

#include "base/Error.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

QString csvField(const QString &cell)
{
    // Only a comma, quote, CR or LF forces quotes; inner quotes are doubled, so a"b becomes
    // "a""b".
    const bool needsQuotes = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n')
                             || cell.contains(u'\r');
    if (!needsQuotes)
        return cell;
    QString quoted = cell;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

QByteArray MirrorGrid::toCsv() const
{
    QString text;
    for (const QStringList &cells : m_rows) {
        // Every line carries one field per column; a row wider than the grid
        // keeps its extra cells rather than losing them.
        const qsizetype fields = std::max<qsizetype>(m_columns, cells.size());
        // Short rows are padded with empty fields: 3 columns and the row x give x,, on the line.
        for (qsizetype i = 0; i < fields; ++i) {
            if (i > 0)
                text += u',';
            if (i < cells.size())
                text += csvField(cells.at(i));
        }
        text += u"\r\n"_s;
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool saveCsv(const MirrorGrid &grid, const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = u"無法儲存檔案 "_s + path + u": "_s + why;
        return false;
    };
    if (path.isEmpty())
        return fail(u"沒有檔名"_s);

    QString why;
    if (!writeOutputFile(path, grid.toCsv(), &why))
        return fail(why);
    if (error)
        error->clear();
    return true;
}

void ReportTarget::resetPage(std::optional<int> columns)
{
    // Checked before any setting changes, so a throw leaves the page and grid as they were.
    if (columns && *columns < 0)
        throw Error(u"無效的欄數: "_s + QString::number(*columns));
    page.setPreviewPage(1);
    page.setSpacing(120, 70);
    page.setMarginTop(1200);
    page.setMarginBottom(1000);
    page.setBaseFont(u"細明體"_s, 10);
    page.setFontBold(false);
    m_displayMode = kUserZoom;
    page.setTextAlign(Align::Center);
    // Without a count the grid gets 100 columns and saving stays hidden.
    mirror.setColumnCount(columns.value_or(100));
    m_saveVisible = columns.has_value();
    mirror.clear();
}

void ReportTarget::writeReport(ReportModel report)
{
    // The page layout happens before the report moves into model, which takes it last.
    layOut(report, page);
    // A report without a CSV leaves the title and rows a save would use as they are.
    if (report.exportColumns) {
        title = report.title;
        mirror = exportGrid(report);
    }
    model = std::move(report);
}

QString ReportTarget::defaultCsvName(const QString &programName) const
{
    QString name = title.isEmpty() ? programName + u"報表輸出"_s : title;
    name.replace(u'/', u'-');
    name.replace(u'\\', u'-');
    return name;
}

} // namespace zelmora::output
