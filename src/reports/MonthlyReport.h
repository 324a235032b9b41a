#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::reports {

/// The hidden work grid of the monthly reports: rows of 5 text cells with a row tag.
class WorkGrid
{
public:
    struct Row
    {
        QStringList cells;
        QString tag;
    };
    void clear() { m_rows.clear(); }
    int rowCount() const { return int(m_rows.size()); }
    const Row &row(int index) const { return m_rows.at(index); }
    Row &row(int index) { return m_rows[index]; }
    void addRow(const QStringList &cells, const QString &tag = {}) { m_rows.append({cells, tag}); }

private:
    QList<Row> m_rows;
};

/// Refills the work grid with one row per day of the range and a total row.
void QryMonthRPT(const QString &txtDateB, const QString &txtDateE, WorkGrid &fgTmp);

/// Report F and H buttons: true when the preview is to be shown (modally).
bool cmdPrintF_Click(const QString &txtDateB, const QString &txtDateE, WorkGrid &fgTmp, output::ReportTarget &window);
bool cmdPrintH_Click(const QString &txtDateB, const QString &txtDateE, WorkGrid &fgTmp, output::ReportTarget &window);
/// Report P button: true when the preview is to be shown (modeless).
bool cmdPrintTM88J_Click(const QString &txtDateB, const QString &txtDateE, output::ReportTarget &window);

} // namespace zelmora::reports
