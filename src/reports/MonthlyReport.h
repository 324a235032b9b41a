#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

/// Called after each day of a range has been queried: day k of n (1-based).
using DayProgress = std::function<void(int day, int days)>;

/// What a caller other than the main window adds to a run of a monthly
/// report, and what it learns from it.
struct MonthlyRun
{
    /// The device to check and write on instead of the receipt printer of the
    /// settings store (the batch program names its own).
    std::optional<QString> printerName;
    /// Told of every day queried, besides the progress line's flood bar.
    DayProgress progress;
    /// Logged names of the procedures that failed during the run, in order.
    QStringList failures;
};

/// Statements of one day of the monthly reports; date is a SQL date literal.
/// The check sums of report F and H (query A).
QString sqlMonthCheckSums(const QString &date);
/// The payment sums of report P.
QString sqlCashierDay(const QString &date);

/// Refills the work grid with one row per day of the range and a total row.
/// A failure is logged under "QryMonthRPT"; the rows written so far stay and
/// the result is false.
bool QryMonthRPT(const QString &txtDateB, const QString &txtDateE, WorkGrid &fgTmp,
                 const DayProgress &progress = {});

/// Report F and H buttons: true when the preview is to be shown (modally).
bool cmdPrintF_Click(const QString &txtDateB, const QString &txtDateE, WorkGrid &fgTmp,
                     output::ReportTarget &window, MonthlyRun *run = nullptr);
bool cmdPrintH_Click(const QString &txtDateB, const QString &txtDateE, WorkGrid &fgTmp,
                     output::ReportTarget &window, MonthlyRun *run = nullptr);
/// Report P button: true when the preview is to be shown (modeless).
bool cmdPrintTM88J_Click(const QString &txtDateB, const QString &txtDateE, output::ReportTarget &window,
                         MonthlyRun *run = nullptr);

} // namespace zelmora::reports
