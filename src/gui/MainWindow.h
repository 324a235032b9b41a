#pragma once

#include "StoreSelection.h"

#include "reports/ReportDates.h"
#include "reports/ReportRegistry.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::gui {

class PreviewWindow;
class ProgressPanel;

/// The main report window: a header bar, the tabs of the shift, daily and
/// monthly reports with their date fields and buttons, and a status bar with
/// the progress line and the exit button. Control names are the object names.
/// On a chain's central database the tabs show a store choice, and the
/// reports read the store chosen, or every store for the chain's reports.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(StoreSelection stores = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    /// Runs the load step the first time it is called.
    void load();

    /// The window's load step: header tooltips, status bar, buildForm, progress line.
    void loadForm();
    /// Report settings, default dates, the first tab, the business date and the shift grid.
    void buildForm();

    /// The progress line of the status bar.
    ProgressPanel &progressPanel() const { return *m_progressPanel; }

public Q_SLOTS:
    void closeWindow();
    void previousMonth();
    void nextMonth();
    void chooseShiftRow();
    /// A double-click on a date field: choose its date in the calendar picker.
    void pickDateFor(QLineEdit *field);
    /// The store choice: an entry of the stores' list, or every store after them.
    void chooseStore(int entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader();
    QWidget *buildShiftPage();
    QWidget *buildDailyPage();
    QWidget *buildMonthlyPage();
    void buildStatusBar();
    QLineEdit *dateField(const QString &name, qreal pointSize);
    QLineEdit *shiftField(const QString &name);
    QLabel *caption(const QString &name, const QString &text);
    /// Which fields a report button reads its dates from.
    enum class ReportDates { Shift, Daily, Range };
    /// How a report button's preview shows.
    enum class PreviewShown {
        Modal,     ///< the shared preview, the window waiting on it
        Modeless,  ///< the shared preview beside a usable window
        OwnWindow, ///< a preview of the run's own, the window waiting on it
    };
    /// A report button: the report it starts, its fields, its preview, and the
    /// procedure name its failures are logged under.
    struct ReportButton
    {
        QPushButton *button = nullptr;
        const reports::ReportKind *kind = nullptr;
        ReportDates dates = ReportDates::Daily;
        PreviewShown preview = PreviewShown::Modal;
        QString logName;
    };
    QPushButton *reportButton(const QString &name, const QString &text, bool yellow);
    /// A button that starts the registered report; its failures are logged as
    /// fmZelmora_NAME_Click.
    QPushButton *reportButton(const QString &name, const QString &text, bool yellow, const QString &report,
                              ReportDates dates, PreviewShown preview);
    /// Reads the button's fields and runs its report into the preview.
    void runReport(const ReportButton &button);
    void showPreview(gui::PreviewWindow &preview, PreviewShown how);
    QWidget *buildStoreChoice();
    void stepMonth(int step, const QString &logName);
    /// Every button that starts a report, disabled while one runs.
    QList<QPushButton *> reportButtons() const;
    /// The buttons, business date and shifts of the store chosen.
    void showStoreChoice();
    void loadShiftGrid();
    /// The context of a store's own report on the choice.
    reports::ReportContext reportContext() const;
    /// False, with the store named on the progress line, when the central
    /// database holds the chosen store's days only up to before last. The
    /// stores' rows are read again for it.
    bool storeHasSynced(const QDate &last);
    /// The chain's report over every store; the stores that have not synced
    /// the range to its end are named on the progress line as in the report.
    reports::ReportOutcome runChainReport(chain::ChainKind kind, const reports::DateRange &range,
                                          output::ReportTarget &target);

    StoreSelection m_stores;
    bool m_loaded = false;
    bool m_painted = false;
    /// While the shift grid is filled, its current row is no choice of the user's.
    bool m_loadingShifts = false;

    QFrame *m_headerBar = nullptr;
    /// The header's three labels: the program with its file date as tooltip,
    /// the program with its version, the business date.
    QLabel *m_fileDateLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_businessDateLabel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_storeChoice = nullptr;

    QLineEdit *m_shiftDateField = nullptr;
    QLineEdit *m_shiftIdField = nullptr;
    QLineEdit *m_shiftNameField = nullptr;
    QTableWidget *m_shiftGrid = nullptr;
    QPushButton *m_cashierButton = nullptr;
    QLineEdit *m_cashierField = nullptr;

    QLineEdit *m_dailyDateField = nullptr;

    QLineEdit *m_rangeBeginField = nullptr;
    QLineEdit *m_rangeEndField = nullptr;
    QToolButton *m_previousMonthButton = nullptr;
    QToolButton *m_nextMonthButton = nullptr;
    QList<ReportButton> m_reportButtons;

    QFrame *m_statusBar = nullptr;
    QLabel *m_modeLabel = nullptr;
    ProgressPanel *m_progressPanel = nullptr;
    QLabel *m_userLabel = nullptr;
    QPushButton *m_exitButton = nullptr;
};

} // namespace zelmora::gui
