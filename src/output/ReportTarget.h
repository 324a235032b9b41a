#pragma once

#include "ReportModel.h"
#include "ReportPage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::output {

/// The hidden mirror grid: one row per line or table body a report writes.
class MirrorGrid
{
public:
    int columnCount() const { return m_columns; }
    void setColumnCount(int columns) { m_columns = columns; }
    int rowCount() const { return int(m_rows.size()); }
    void clear() { m_rows.clear(); }
    const QStringList &row(int index) const { return m_rows.at(index); }
    void appendRow(const QStringList &cells) { m_rows.append(cells); }

    /// The grid as CSV: UTF-8 with a byte-order mark, CR LF line ends, one
    /// field per column on every line, quoted only where a field holds a
    /// comma, a quote or a line break.
    QByteArray toCsv() const;

private:
    int m_columns = 100;
    QList<QStringList> m_rows;
};

/// Writes the grid's CSV whole or not at all; on failure an existing file
/// stays untouched and error says why.
bool saveCsv(const MirrorGrid &grid, const QString &path, QString *error = nullptr);

/// What a report writes onto: the page, its mirror grid and the default file
/// name. The preview window owns one and shows it; the batch program owns one
/// and saves it.
class ReportTarget
{
public:
    ReportPage page;
    MirrorGrid mirror;
    /// The report's title, used as the default CSV file name.
    QString title;
    /// The report last written through writeReport.
    ReportModel model;

    /// Display modes of the page view: the whole page fitted into the view,
    /// or the page at the zoom the user chose (actual size until then).
    static constexpr int kWholePage = 0;
    static constexpr int kUserZoom = 3;

    /// The CSV file name a save proposes: title, or programName + "報表輸出"
    /// when it is empty, with path separators replaced by "-" so that a title
    /// holding dates ("…2024/05/02 至 2024/05/31") stays one file name.
    QString defaultCsvName(const QString &programName) const;

    /// Whether "存檔" is offered: only after resetPage was given a column count.
    bool saveVisible() const { return m_saveVisible; }

    /// How the preview shows the page (kUserZoom after load and reset).
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode) { m_displayMode = mode; }

    /// Page set-up before a report writes; a negative column count throws
    /// zelmora::Error and changes nothing.
    void resetPage(std::optional<int> columns = std::nullopt);
    /// A report is writing on the target (the window runs its events meanwhile).
    bool inUse() const { return m_inUse; }
    void setInUse(bool inUse) { m_inUse = inUse; }

    /// Lays the report out on the page at its current position and takes
    /// its title and table rows.
    void writeReport(ReportModel report);

private:
    bool m_saveVisible = false;
    bool m_inUse = false;
    int m_displayMode = kUserZoom;
};

} // namespace zelmora::output
