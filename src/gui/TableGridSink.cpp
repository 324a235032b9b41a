/*
 * Adapts a QTableWidget to the grid calls by translating between grid rows, which count the header
 * as row 0, and table rows, shifting every count and index by fixedRows.
 */
#include "TableGridSink.h"

#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace zelmora::gui {

void TableGridSink::setRedraw(bool on)
{
    m_table->setUpdatesEnabled(on);
}

int TableGridSink::rowCount() const
{
    return m_table->rowCount() + fixedRows();
}

void TableGridSink::setRowCount(int rows)
{
    // Clamped at 0, so a grid of only the fixed row, or fewer rows, empties the table.
    m_table->setRowCount(std::max(0, rows - fixedRows()));
}

void TableGridSink::setColumnCount(int columns)
{
    m_table->setColumnCount(columns);
}

void TableGridSink::addRow(const QString &tabSeparated)
{
    QStringList fields = tabSeparated.split(u'\t');
    // Every field is followed by a tab, so the last piece is not a field.
    if (tabSeparated.endsWith(u'\t'))
        fields.removeLast();
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    for (int column = 0; column < fields.size() && column < m_table->columnCount(); ++column)
        m_table->setItem(row, column, new QTableWidgetItem(fields.at(column)));
}

void TableGridSink::setCurrentRow(int row)
{
    // Grid row 0 is the header, which cannot be current, so it and rows past the end clear the
    // current cell.
    if (row >= fixedRows() && row < rowCount())
        m_table->setCurrentCell(row - fixedRows(), std::max(0, m_table->currentColumn()));
    else
        m_table->setCurrentCell(-1, -1);
}

} // namespace zelmora::gui
