#pragma once

#include "reports/MonthlyReport.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace zelmora::gui {

class ProgressPanel;

/// The main report window: a header bar, the tabs of the shift, daily and
/// monthly reports with their date fields and buttons, and a status bar with
/// the progress line and the exit button. Control names are the object names.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    /// Runs the load step the first time it is called.
    void load();
    bool isLoaded() const { return m_loaded; }

    /// The window's load step: header tooltips, status bar, buildForm, progress line.
    void loadForm();
    /// Report settings, default dates, the first tab, the business date and the shift grid.
    void buildForm();

    /// The progress line of the status bar.
    ProgressPanel &elaMsg() const { return *m_elaMsg; }

    /// The hidden work grid of the monthly reports.
    reports::WorkGrid workGrid;

public Q_SLOTS:
    void closeWindow();
    void previousMonth();
    void nextMonth();
    void chooseShiftRow();
    /// The report buttons: each reads its date fields and shows the preview.
    void runDailyReport();
    void runShiftReport();
    void runMonthlyReport(reports::MonthlyKind kind);
    /// A double-click on a date field: choose its date in the calendar picker.
    void pickDateFor(QLineEdit *field);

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
    QPushButton *reportButton(const QString &name, const QString &text, bool yellow);
    void stepMonth(int step, const QString &logName);
    /// Every button that starts a report, disabled while one runs.
    QList<QPushButton *> reportButtons() const;

    bool m_loaded = false;
    bool m_painted = false;
    /// While the shift grid is filled, its current row is no choice of the user's.
    bool m_loadingShifts = false;

    QFrame *m_elaHead = nullptr;
    QLabel *m_lblHead[3] = {};
    QTabWidget *m_tabPage = nullptr;

    QLineEdit *m_txtOPDateShift = nullptr;
    QLineEdit *m_txtNewShiftID = nullptr;
    QLineEdit *m_txtNewShiftName = nullptr;
    QTableWidget *m_fg0 = nullptr;
    QPushButton *m_cmdPrintShiftRpt = nullptr;
    QPushButton *m_cmdCasher = nullptr;
    QLineEdit *m_txtCasher = nullptr;

    QLineEdit *m_txtOPDate = nullptr;
    QPushButton *m_cmdPrintS = nullptr;

    QLineEdit *m_txtDateB = nullptr;
    QLineEdit *m_txtDateE = nullptr;
    QToolButton *m_cmdLeft = nullptr;
    QToolButton *m_cmdRight = nullptr;
    QPushButton *m_cmdPrintH = nullptr;
    QPushButton *m_cmdPrintF = nullptr;
    QPushButton *m_cmdPrintTM88J = nullptr;

    QFrame *m_elaSBar = nullptr;
    QLabel *m_lblMode = nullptr;
    ProgressPanel *m_elaMsg = nullptr;
    QLabel *m_lblStatus = nullptr;
    QPushButton *m_cmdExit = nullptr;
};

} // namespace zelmora::gui
