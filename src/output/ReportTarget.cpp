#include "ReportTarget.h"

#include "OutputFile.h"

#include "startup/Error.h"
#include "startup/Logs.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

QString csvField(const QString &cell)
{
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

void ReportTarget::ResetPage(std::optional<int> pvFGCols)
{
    try {
        vsp.setPreviewPage(1);
        vsp.setTableSeparators(u"|;"_s);
        vsp.setSpacing(120, 70);
        vsp.setMarginTop(1200);
        vsp.setMarginBottom(1000);
        vsp.setBaseFont(u"細明體"_s, 10);
        vsp.setFontBold(false);
        m_displayMode = kUserZoom;
        vsp.setTextAlign(6);

        if (pvFGCols && *pvFGCols < 0)
            throw Error(u"無效的欄數: "_s + QString::number(*pvFGCols));
        fgList.setColumnCount(pvFGCols.value_or(100));
        m_saveVisible = pvFGCols.has_value();
        fgList.clear();
    } catch (...) {
        startup::WriteErrLog(u"ResetPage"_s);
    }
}

void ReportTarget::AddFGLine(const QString &pvLine)
{
    try {
        // The separators are read at each call: a report may change them after ResetPage.
        const QString separators = vsp.tableSeparators();
        if (separators.size() < 2)
            throw Error(u"表格分隔字元不足兩個: \""_s + separators + u"\""_s);
        const QChar columnSeparator = separators.at(0);
        const QChar rowSeparator = separators.at(1);

        QString line = pvLine;
        if (line.endsWith(rowSeparator))
            line.chop(1);
        if (line.isEmpty()) {
            fgList.appendRow({});
            return;
        }
        // A body of several rows becomes several grid rows, one per row.
        const QStringList rows = line.split(rowSeparator);
        for (const QString &row : rows)
            fgList.appendRow(row.isEmpty() ? QStringList() : row.split(columnSeparator));
    } catch (...) {
        startup::WriteErrMsg(u"AddFGLine"_s);
    }
}

QString ReportTarget::defaultCsvName(const QString &programName) const
{
    QString name = fvHeader.isEmpty() ? programName + u"報表輸出"_s : fvHeader;
    name.replace(u'/', u'-');
    name.replace(u'\\', u'-');
    return name;
}

} // namespace zelmora::output
