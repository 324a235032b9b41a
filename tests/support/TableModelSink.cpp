/*
 * Holds a grid of text rows, each with one extra QVariant, and tells views about changes through
 * QAbstractTableModel signals only while m_redraw is on. Every row keeps exactly m_columns cells,
 * because setRows, setCols and addRow pad or cut to that count, so reads need only bounds checks.
 * setRedraw(false) opens a model reset and setRedraw(true) closes it, so a batch of changes in
 * between reaches a view as one reset. The per-change begin and end calls are skipped in that
 * window so they do not nest inside the reset.
 */
#include "TableModelSink.h"

namespace zelmora::support {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows() || index.column() >= m_columns)
        return {};
    if (role == Qt::DisplayRole)
        return textMatrix(index.row(), index.column());
    if (role == Qt::UserRole)
        return m_cells.at(index.row()).data;
    return {};
}

void GridModel::setRows(int rows)
{
    // Negative counts become 0.
    rows = qMax(0, rows);
    const int old = this->rows();
    if (rows == old)
        return;
    if (rows < old) {
        if (m_redraw)
            beginRemoveRows({}, rows, old - 1);
        m_cells.resize(rows);
        if (m_redraw)
            endRemoveRows();
    } else {
        if (m_redraw)
            beginInsertRows({}, old, rows - 1);
        for (int r = old; r < rows; ++r)
            m_cells.append({QStringList(m_columns, QString()), {}});
        if (m_redraw)
            endInsertRows();
    }
    // Shrinking pulls a current row past the end back to the last row, and to -1 when no rows are
    // left; a lower current row is kept.
    if (m_currentRow >= rows)
        m_currentRow = rows - 1;
}

void GridModel::setCols(int columns)
{
    columns = qMax(0, columns);
    if (columns == m_columns)
        return;
    // Changing the column count alters every row, so it is announced as a reset rather than as
    // column inserts or removals.
    if (m_redraw)
        beginResetModel();
    m_columns = columns;
    for (Row &row : m_cells)
        row.cells.resize(columns);
    if (m_redraw)
        endResetModel();
}

QString GridModel::textMatrix(int row, int column) const
{
    if (row < 0 || row >= rows() || column < 0 || column >= m_columns)
        return {};
    return m_cells.at(row).cells.at(column);
}

void GridModel::setTextMatrix(int row, int column, const QString &text)
{
    if (row < 0 || row >= rows() || column < 0 || column >= m_columns)
        return;
    m_cells[row].cells[column] = text;
    if (m_redraw)
        Q_EMIT dataChanged(index(row, column), index(row, column));
}

void GridModel::addItem(const QString &tabSeparated)
{
    addRow(tabSeparated.split(u'\t'));
}

void GridModel::addRow(const QStringList &cells)
{
    // Extra cells are dropped and short lists are padded with null strings: with 3 columns, "a\tb"
    // gives a, b and an empty cell.
    QStringList row = cells.mid(0, m_columns);
    row.resize(m_columns);
    const int at = rows();
    if (m_redraw)
        beginInsertRows({}, at, at);
    m_cells.append({row, {}});
    if (m_redraw)
        endInsertRows();
}

QStringList GridModel::rowTexts(int row) const
{
    return row >= 0 && row < rows() ? m_cells.at(row).cells : QStringList();
}

QVariant GridModel::rowData(int row) const
{
    return row >= 0 && row < rows() ? m_cells.at(row).data : QVariant();
}

void GridModel::setRowData(int row, const QVariant &value)
{
    if (row < 0 || row >= rows())
        return;
    m_cells[row].data = value;
    // The change covers the whole row under Qt::UserRole; with no columns there is no valid index
    // to name, so nothing is emitted.
    if (m_redraw && m_columns > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1), {Qt::UserRole});
}

void GridModel::setRedraw(bool on)
{
    if (on == m_redraw)
        return;
    m_redraw = on;
    // One reset covers everything that changed while drawing was off.
    if (on)
        endResetModel();
    else
        beginResetModel();
}

} // namespace zelmora::support
