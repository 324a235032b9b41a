#pragma once

#include "db/Lookups.h"

class QTableWidget;

namespace zelmora::gui {

/// Lets loadGrid fill a QTableWidget. The table's horizontal header is the
/// grid's one fixed row, so grid row r is table row r - 1.
class TableGridSink : public db::GridSink
{
public:
    explicit TableGridSink(QTableWidget *table) : m_table(table) {}

    void setRedraw(bool on) override;
    int fixedRows() const override { return 1; }
    int rowCount() const override;
    void setRowCount(int rows) override;
    void setColumnCount(int columns) override;
    void addRow(const QString &tabSeparated) override;
    void setCurrentRow(int row) override;

private:
    QTableWidget *m_table;
};

} // namespace zelmora::gui
