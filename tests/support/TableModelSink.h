#pragma once

#include "db/Lookups.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace zelmora::support {

/// A grid of texts without a window, for loadGrid to fill. It keeps the
/// grid's notions of fixed heading rows, a current row and a data value per
/// row, and is a table model so that a view can show it when wanted.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /// Qt::DisplayRole gives the cell text; Qt::UserRole the row's data value.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int rows() const { return int(m_cells.size()); }
    int cols() const { return m_columns; }
    /// Removes rows at the end or appends empty ones.
    void setRows(int rows);
    /// Cuts every row to the columns or widens it with empty cells.
    void setCols(int columns);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows) { m_fixedRows = rows; }

    QString textMatrix(int row, int column) const;
    void setTextMatrix(int row, int column, const QString &text);
    /// Appends a row from tab-separated text, one field per column; fields
    /// beyond the column count are dropped.
    void addItem(const QString &tabSeparated);
    /// Appends a row of cells.
    void addRow(const QStringList &cells);
    QStringList rowTexts(int row) const;

    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &value);

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }

    /// While off, changes are gathered and views are told once when it is switched on.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }

private:
    struct Row
    {
        QStringList cells;
        QVariant data;
    };
    QList<Row> m_cells;
    int m_columns = 0;
    int m_fixedRows = 0;
    int m_currentRow = -1;
    bool m_redraw = true;
};

/// loadGrid's view of a GridModel.
class TableModelSink : public db::GridSink
{
public:
    explicit TableModelSink(GridModel &model) : m_model(model) {}

    void setRedraw(bool on) override { m_model.setRedraw(on); }
    int fixedRows() const override { return m_model.fixedRows(); }
    int rowCount() const override { return m_model.rows(); }
    void setRowCount(int rows) override { m_model.setRows(rows); }
    void setColumnCount(int columns) override { m_model.setCols(columns); }
    void addRow(const QString &tabSeparated) override { m_model.addItem(tabSeparated); }
    void setCurrentRow(int row) override { m_model.setCurrentRow(row); }

private:
    GridModel &m_model;
};

} // namespace zelmora::support
