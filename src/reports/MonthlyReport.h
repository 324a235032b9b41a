#pragma once

#include <QDate>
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

/// Called after each day row of a range has been built: day k of n (1-based).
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

/// The most days one statement of a monthly report names; a longer range
/// takes one statement of each kind per this many days. Oracle takes no more
/// than 1,000 values in an IN list.
constexpr int kDaysPerStatement = 1000;

/// The SQL list "(literal, literal, …)" of the date literals of the days from
/// first to last, both included.
QString sqlDayList(const QDate &first, const QDate &last);

/// Statements of the monthly reports over the days of a day list, one row per
/// business date found (column OPDate). A business date counts only where it
/// equals one of the list's literals, as a day's own "OPDate = literal" does.
/// The check sums of report F and H (query A):
QString sqlMonthCheckSums(const QString &days);
/// Items of the days' checks, in one pass: SumAmt the sale items of settled
/// checks (query B), ExpenseAmt the items whose name begins with "支出" on
/// checks in any state (query D).
QString sqlMonthItemTotals(const QString &days);
/// Negative-price items of the days that carry a department (query C):
QString sqlMonthMarkdownTotals(const QString &days);
/// The payment sums of report P.
QString sqlCashierDays(const QString &days);

/// Refills the work grid with one row per day of the range and a total row.
/// A failure is logged under "QryMonthRPT"; the rows written so far stay and
/// the result is false.
bool fillMonthGrid(const QString &txtDateB, const QString &txtDateE, WorkGrid &workGrid,
                 const DayProgress &progress = {});

/// Report F and H buttons: true when the preview is to be shown (modally).
bool printMonthlyReportF(const QString &txtDateB, const QString &txtDateE, WorkGrid &workGrid,
                     output::ReportTarget &window, MonthlyRun *run = nullptr);
bool printMonthlyReportH(const QString &txtDateB, const QString &txtDateE, WorkGrid &workGrid,
                     output::ReportTarget &window, MonthlyRun *run = nullptr);
/// Report P button: true when the preview is to be shown (modeless).
bool printMonthlyReportP(const QString &txtDateB, const QString &txtDateE, output::ReportTarget &window,
                         MonthlyRun *run = nullptr);

} // namespace zelmora::reports
