/*
 * Builds the report launcher window, with shift, daily and monthly tabs, a header with the version
 * and business date, and a status bar, and runs the reports its buttons are bound to. Each report
 * button is recorded with its report kind, the way its dates are read and the way its preview is
 * shown. runReport reads the matching date fields, checks that the store has synced, disables the
 * buttons, runs a single-store or chain report into a preview and shows it. load() fills the
 * window once from the database. The optional store choice re-enables buttons and reloads the
 * shift grid, and a double-click on a date field opens the shared calendar picker.
 */
#include "MainWindow.h"
#include "base/GlobalSettings.h"

#include "reports/ReportDates.h"
#include "ProgressPanel.h"
#include "startup/ReportSettings.h"
#include "TableGridSink.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ProgressMessages.h"
#include "PreviewWindow.h"
#include "FormDesign.h"
#include "CalendarDialog.h"
#include "reports/DailyReport.h"
#include "reports/MonthlyReport.h"
#include "reports/ReportRegistry.h"
#include "base/CommandLine.h"
#include "reports/ShiftReport.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "startup/Logs.h"
#include "startup/ReportContextSetup.h"
#include "startup/ReportOutcomes.h"
#include "startup/Startup.h"
#include "base/UiServices.h"
#include "startup/ConnectionSetup.h"
#include "startup/SharedLookups.h"
#include "chain/ChainReport.h"
#include "db/Connection.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace zelmora::gui {

using gui::designFont;
using gui::twips;

namespace {

// The shared preview may still be open without blocking (report P); it is
// shown again, this time modally, for the report just written.
void showModally(gui::PreviewWindow &preview)
{
    // Hidden first so that exec() shows it again, this time as a modal window that blocks until it
    // is closed.
    if (preview.isVisible())
        preview.hide();
    preview.exec();
}

// Design colours shared by the window, the header labels, the date and shift fields and the yellow
// report buttons.
const QColor kWindowGrey(0xE0, 0xE0, 0xE0);
const QColor kLightGreen(0xC0, 0xFF, 0xC0);
const QColor kGreen(0x80, 0xFF, 0x80);
const QColor kLightCyan(0x80, 0xFF, 0xFF);
const QColor kLightYellow(0xFF, 0xFF, 0x80);
const QColor kYellow(0xFF, 0xFF, 0x00);

// The text each date field starts with; buildForm replaces it with the default dates once the
// window is loaded.
const QString kDesignDate = u"89/12/12"_s;

// The executable as the suite ships it: the program folder, its name, and ".exe" on Windows.
QString executablePath()
{
    // Built from the start-up globals, so the file date in the tooltip is that of the executable
    // in the program folder.
    const StartupGlobals &g = app().start;
#ifdef Q_OS_WIN
    return QDir(g.programDir).filePath(g.exeName + u".exe"_s);
#else
    return QDir(g.programDir).filePath(g.exeName);
#endif
}

// A date and time as the window shows dates (the installation's calendar and
// separator), not in the machine's locale, followed by the time with seconds.
QString displayDateTime(const QDateTime &value)
{
    return db::displayDate(value.date(), startup::dateStyle()) + u" "_s + value.time().toString(u"HH:mm:ss"_s);
}

// A date field's text as the date it shows: the display form of the Calendar
// setting, or the stored form as it stands. Invalid when it is no date.
QDate readFieldDate(const QString &text)
{
    // The display form is tried first, then the stored form, so a field may hold either; both are
    // read with the installation's date style.
    const QDate date = db::readDisplayDate(text, startup::dateStyle());
    return date.isValid() ? date : db::readDate(text, startup::dateStyle());
}

// As readFieldDate; a text that is no date fails as a type mismatch.
QDate fieldDate(const QString &text)
{
    const QDate date = readFieldDate(text);
    // Callers catch this and log it under their own name.
    if (!date.isValid())
        throw Error(u"型態不符合"_s, 13);
    return date;
}

// What an earlier report or another tab left on the progress line.
void clearProgressLine()
{
    ProgressLine &line = ui().progressLine();
    line.setCaption(QString());
    line.setFlood(0);
}

// The report buttons stay disabled while the report runs and its modal
// preview is open; those the store choice disabled stay so after it.
class ButtonsDisabled
{
public:
    // runReport holds one inside its try block, so unwinding from an exception also restores the
    // buttons.
    explicit ButtonsDisabled(const QList<QPushButton *> &buttons)
    {
        for (QPushButton *button : buttons) {
            m_buttons.append({button, button->isEnabled()});
            button->setEnabled(false);
        }
    }
    ~ButtonsDisabled()
    {
        for (const auto &[button, enabled] : m_buttons)
            button->setEnabled(enabled);
    }
    // Not copyable, so each saved state is restored exactly once.
    ButtonsDisabled(const ButtonsDisabled &) = delete;
    ButtonsDisabled &operator=(const ButtonsDisabled &) = delete;

private:
    QList<std::pair<QPushButton *, bool>> m_buttons;
};

} // namespace

// The store selection decides the corner choice, which buttons are enabled, the business date and
// whether a report runs as a chain report.
MainWindow::MainWindow(StoreSelection stores, QWidget *parent) : QWidget(parent), m_stores(std::move(stores))
{
    setObjectName(u"fmZelmora"_s);
    setWindowTitle(u"fmZelmora"_s);
    setFont(designFont(u"新細明體"_s, 12));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    setPalette(palette);
    setAutoFillBackground(true);
    // 10770 by 7380 twips, which is 718 by 492 pixels at 96 dpi.
    resize(twips(10770, this), twips(7380, this));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(twips(60, this));

    buildHeader();
    layout->addWidget(m_headerBar);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabPage"_s);
    m_tabs->addTab(buildShiftPage(), u"交班表"_s);
    m_tabs->addTab(buildDailyPage(), u"日報表"_s);
    m_tabs->addTab(buildMonthlyPage(), u"月報表"_s);
    // A message about another tab's fields no longer holds.
    connect(m_tabs, &QTabWidget::currentChanged, this, [] { clearProgressLine(); });
    // Beside the tabs, so that every tab shows it.
    if (m_stores.isOffered())
        m_tabs->setCornerWidget(buildStoreChoice(), Qt::TopRightCorner);
    auto *tabMargin = new QHBoxLayout;
    tabMargin->setContentsMargins(twips(60, this), 0, twips(60, this), 0);
    tabMargin->addWidget(m_tabs);
    // Stretch 1 gives the tabs all the height that the fixed-height header and status bar leave.
    layout->addLayout(tabMargin, 1);

    buildStatusBar();
    layout->addWidget(m_statusBar);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildHeader()
{
    m_headerBar = new QFrame(this);
    m_headerBar->setObjectName(u"elaHead"_s);
    m_headerBar->setFrameShape(QFrame::Panel);
    m_headerBar->setFrameShadow(QFrame::Raised);
    m_headerBar->setFixedHeight(twips(495, this));
    auto *layout = new QHBoxLayout(m_headerBar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // Labels named lblHead0 to lblHead2 in header order, showing plain text.
    const auto headerLabel = [this](int index) {
        auto *label = new QLabel(m_headerBar);
        label->setObjectName(u"lblHead"_s + QString::number(index));
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    m_fileDateLabel = headerLabel(0);
    m_versionLabel = headerLabel(1);
    m_businessDateLabel = headerLabel(2);
    m_fileDateLabel->setText(u"Zelmora"_s);
    m_fileDateLabel->setFont(designFont(u"Times New Roman"_s, 15.75));
    m_fileDateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The side labels keep minimum widths while the version label between them takes the stretch.
    m_fileDateLabel->setMinimumWidth(twips(2400, this));

    m_versionLabel->setText(u"Zelmora"_s);
    m_versionLabel->setFont(designFont(u"MS Sans Serif"_s, 18));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    gui::setBackground(m_versionLabel, kLightGreen);

    m_businessDateLabel->setText(u"營業日:"_s);
    m_businessDateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_businessDateLabel->setMinimumWidth(twips(3000, this));
    gui::setBackground(m_businessDateLabel, kGreen);

    layout->addWidget(m_fileDateLabel);
    layout->addWidget(m_versionLabel, 1);
    layout->addWidget(m_businessDateLabel);
}

QWidget *MainWindow::buildStoreChoice()
{
    auto *choice = new QWidget;
    auto *layout = new QHBoxLayout(choice);
    layout->setContentsMargins(0, 0, twips(60, this), 0);
    layout->addWidget(caption(u"lblStore"_s, u"門市:"_s));
    m_storeChoice = new QComboBox;
    m_storeChoice->setObjectName(u"cboStore"_s);
    m_storeChoice->addItems(m_stores.entries());
    // setCurrentIndex does not emit activated, so setting the starting entry here does not call
    // chooseStore; only the user's choices do.
    m_storeChoice->setCurrentIndex(m_stores.currentEntry());
    m_storeChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_storeChoice, &QComboBox::activated, this, &MainWindow::chooseStore);
    layout->addWidget(m_storeChoice);
    return choice;
}

QLineEdit *MainWindow::dateField(const QString &name, qreal pointSize)
{
    // Created without a parent; adding it to a page's layout gives it one.
    auto *field = new QLineEdit(kDesignDate);
    field->setObjectName(name);
    field->setFont(designFont(u"新細明體"_s, pointSize));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(twips(2100, this));
    gui::setBackground(field, kLightCyan);
    // This window filters the field's events, so a double-click opens the calendar picker from
    // eventFilter.
    field->installEventFilter(this);
    return field;
}

QLineEdit *MainWindow::shiftField(const QString &name)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFont(designFont(u"細明體"_s, 12));
    gui::setBackground(field, kLightYellow);
    return field;
}

QLabel *MainWindow::caption(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QPushButton *MainWindow::reportButton(const QString &name, const QString &text, bool yellow)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumSize(twips(2700, this), twips(600, this));
    if (yellow)
        gui::setBackground(button, kYellow);
    return button;
}

QPushButton *MainWindow::reportButton(const QString &name, const QString &text, bool yellow, const QString &report,
                                      ReportDates dates, PreviewShown preview)
{
    QPushButton *button = reportButton(name, text, yellow);
    // The report kind is looked up by name once, when the button is built; runReport and
    // showStoreChoice dereference it.
    m_reportButtons.append({button, reports::findReportKind(report), dates, preview,
                            u"fmZelmora_"_s + name + u"_Click"_s});
    // The lambda captures the entry's index, not a reference, because appending later buttons may
    // reallocate the list.
    connect(button, &QPushButton::clicked, this, [this, index = m_reportButtons.size() - 1] {
        runReport(m_reportButtons.at(index));
    });
    return button;
}

QWidget *MainWindow::buildShiftPage()
{
    auto *page = new QFrame;
    page->setObjectName(u"vsElastic1"_s);
    page->setAutoFillBackground(true); // the window's grey, not the tab pane's white
    auto *grid = new QGridLayout(page);

    m_shiftDateField = dateField(u"txtOPDateShift"_s, 14.25);
    grid->addWidget(caption(u"Label3_2"_s, u"統計日期:"_s), 0, 0);
    grid->addWidget(m_shiftDateField, 0, 1);

    m_shiftIdField = shiftField(u"txtNewShiftID"_s);
    m_shiftIdField->setFixedWidth(twips(900, this));
    m_shiftNameField = shiftField(u"txtNewShiftName"_s);
    auto *shiftRow = new QHBoxLayout;
    shiftRow->addWidget(m_shiftIdField);
    shiftRow->addWidget(m_shiftNameField, 1);
    grid->addWidget(caption(u"Label1"_s, u"目前班別:"_s), 1, 0);
    grid->addLayout(shiftRow, 1, 1, 1, 2);

    // Starts empty with four columns; loadShiftGrid fills it from the SHIFT table.
    m_shiftGrid = new QTableWidget(0, 4);
    m_shiftGrid->setObjectName(u"fg0"_s);
    m_shiftGrid->setHorizontalHeaderLabels({u"班別"_s, u"班別名稱"_s, u"開始時間"_s, u"結束時間"_s});
    m_shiftGrid->verticalHeader()->hide();
    m_shiftGrid->horizontalHeader()->setSectionsClickable(false);
    m_shiftGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_shiftGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_shiftGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next control rather than from cell to cell.
    m_shiftGrid->setTabKeyNavigation(false);
    // The highlighted row is the chosen shift, whether the mouse or the arrow
    // keys moved it.
    connect(m_shiftGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Skipped while the rows are rebuilt, so filling or clearing the grid never writes the
        // shift fields.
        if (!m_loadingShifts)
            chooseShiftRow();
    });
    // Ctrl+click would take the highlight off the chosen shift: it stays on.
    connect(m_shiftGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Acts only when the selection has gone empty while a row is still current; selecting that
        // row again keeps the highlight in step with the shift fields.
        if (!m_loadingShifts && !m_shiftGrid->selectionModel()->hasSelection() && m_shiftGrid->currentRow() >= 0)
            m_shiftGrid->selectRow(m_shiftGrid->currentRow());
    });
    grid->addWidget(m_shiftGrid, 2, 0, 1, 3);

    // The shift report takes its date from the shift date field and uses a new preview window for
    // each run.
    QPushButton *shiftReportButton = reportButton(u"cmdPrintShiftRpt"_s, u"TM88列印"_s, false, u"shift"_s,
                                                  ReportDates::Shift, PreviewShown::OwnWindow);
    m_cashierButton = reportButton(u"cmdCasher"_s, u"設定收銀員"_s, false);
    // Hidden; runReport sends a cashier only while the field is visible, so while these stay
    // hidden the request carries an empty cashier.
    m_cashierButton->hide();
    m_cashierField = shiftField(u"txtCasher"_s);
    m_cashierField->hide();
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(shiftReportButton);
    buttons->addWidget(m_cashierButton);
    buttons->addWidget(m_cashierField);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 3, 3, 1);
    // Column 2 and row 2 take the spare room, so the shift name field and the grid grow with the
    // window.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget *MainWindow::buildDailyPage()
{
    auto *page = new QFrame;
    page->setObjectName(u"vsElastic2"_s);
    page->setAutoFillBackground(true); // the window's grey, not the tab pane's white
    auto *layout = new QGridLayout(page);

    // The daily field keeps the window's own font.
    m_dailyDateField = dateField(u"txtOPDate"_s, 12);
    // Both daily buttons read the one daily date field as a one-day range.
    QPushButton *dailyReportButton = reportButton(u"cmdPrintS"_s, u"日報表 (TM88列印)"_s, true, u"daily"_s,
                                                  ReportDates::Daily, PreviewShown::Modal);
    QPushButton *dailyHourlyButton = reportButton(u"cmdPrintHourlyS"_s, u"時段銷售表"_s, false, u"hourly"_s,
                                                  ReportDates::Daily, PreviewShown::Modal);
    // Stretched empty rows 0 and 4 and columns 0 and 3 push the controls to the middle, a little
    // above centre, because row 4 stretches twice as much as row 0.
    layout->setRowStretch(0, 1);
    layout->addWidget(caption(u"Label3_0"_s, u"統計日期:"_s), 1, 1, Qt::AlignRight);
    layout->addWidget(m_dailyDateField, 1, 2);
    layout->addWidget(dailyReportButton, 2, 1, 1, 2);
    layout->addWidget(dailyHourlyButton, 3, 1, 1, 2);
    layout->setRowStretch(4, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(3, 1);
    return page;
}

QWidget *MainWindow::buildMonthlyPage()
{
    auto *page = new QFrame;
    page->setObjectName(u"vsElastic3"_s);
    page->setAutoFillBackground(true); // the window's grey, not the tab pane's white
    auto *layout = new QVBoxLayout(page);

    m_rangeBeginField = dateField(u"txtDateB"_s, 14.25);
    m_rangeEndField = dateField(u"txtDateE"_s, 14.25);
    m_previousMonthButton = new QToolButton;
    m_previousMonthButton->setObjectName(u"cmdLeft"_s);
    m_previousMonthButton->setArrowType(Qt::LeftArrow);
    m_previousMonthButton->setToolTip(u"上個月"_s);
    m_nextMonthButton = new QToolButton;
    m_nextMonthButton->setObjectName(u"cmdRight"_s);
    m_nextMonthButton->setArrowType(Qt::RightArrow);
    m_nextMonthButton->setToolTip(u"下個月"_s);
    for (QToolButton *button : {m_previousMonthButton, m_nextMonthButton})
        button->setFixedSize(twips(480, this), twips(450, this));
    // The arrows move the whole range by a month, starting from the begin field.
    connect(m_previousMonthButton, &QToolButton::clicked, this, &MainWindow::previousMonth);
    connect(m_nextMonthButton, &QToolButton::clicked, this, &MainWindow::nextMonth);

    auto *range = new QHBoxLayout;
    range->addStretch(1);
    range->addWidget(caption(u"Label3_1"_s, u"統計日期:"_s));
    range->addWidget(m_previousMonthButton);
    range->addWidget(m_rangeBeginField);
    range->addWidget(caption(u"Label4"_s, u"-至-"_s));
    range->addWidget(m_rangeEndField);
    range->addWidget(m_nextMonthButton);
    range->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(reportButton(u"cmdPrintH"_s, u"TM88月營收表(H)"_s, false, u"monthly-h"_s, ReportDates::Range,
                                    PreviewShown::Modal));
    buttons->addWidget(reportButton(u"cmdPrintF"_s, u"TM88月報表(F)"_s, true, u"monthly-f"_s, ReportDates::Range,
                                    PreviewShown::Modal));
    // The only preview that leaves the main window usable.
    buttons->addWidget(reportButton(u"cmdPrintTM88J"_s, u"TM88收銀月報(P)"_s, false, u"monthly-p"_s,
                                    ReportDates::Range, PreviewShown::Modeless));
    buttons->addStretch(1);

    auto *analysis = new QHBoxLayout;
    analysis->addStretch(1);
    analysis->addWidget(reportButton(u"cmdPrintHourly"_s, u"時段銷售表"_s, false, u"hourly"_s, ReportDates::Range,
                                     PreviewShown::Modal));
    analysis->addWidget(reportButton(u"cmdPrintCompare"_s, u"期間比較"_s, false, u"compare"_s, ReportDates::Range,
                                     PreviewShown::Modal));
    analysis->addStretch(1);

    layout->addStretch(1);
    layout->addLayout(range);
    layout->addSpacing(twips(300, this));
    layout->addLayout(buttons);
    layout->addLayout(analysis);
    layout->addStretch(2);
    return page;
}

void MainWindow::buildStatusBar()
{
    m_statusBar = new QFrame(this);
    m_statusBar->setObjectName(u"elaSBar"_s);
    m_statusBar->setFrameShape(QFrame::Panel);
    m_statusBar->setFrameShadow(QFrame::Raised);
    m_statusBar->setFixedHeight(twips(555, this));
    auto *layout = new QHBoxLayout(m_statusBar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_modeLabel = new QLabel(u"作業模式"_s, m_statusBar);
    m_modeLabel->setObjectName(u"lblMode"_s);
    m_modeLabel->setFrameShape(QFrame::Box);
    m_modeLabel->setAlignment(Qt::AlignCenter);
    m_modeLabel->setFixedWidth(twips(1200, this));

    // The progress panel takes the status bar's spare width.
    m_progressPanel = new ProgressPanel(m_statusBar);

    m_userLabel = new QLabel(u"連線狀態"_s, m_statusBar);
    m_userLabel->setObjectName(u"lblStatus"_s);
    QFont statusFont = designFont(u"MS Sans Serif"_s, 9.75);
    statusFont.setUnderline(true);
    m_userLabel->setFont(statusFont);
    m_userLabel->setAlignment(Qt::AlignCenter);
    m_userLabel->setMinimumWidth(twips(1500, this));

    // The & makes Alt+Z the button's shortcut.
    m_exitButton = new QPushButton(u"&Z結束"_s, m_statusBar);
    m_exitButton->setObjectName(u"cmdExit"_s);
    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::closeWindow);

    layout->addWidget(m_modeLabel);
    layout->addWidget(m_progressPanel, 1);
    layout->addWidget(m_userLabel);
    layout->addWidget(m_exitButton);
}

void MainWindow::load()
{
    // Loading runs once; later calls do nothing, even when the first one failed partway.
    if (m_loaded)
        return;
    m_loaded = true;
    loadForm();
}

void MainWindow::loadForm()
{
    try {
        const QString exe = executablePath();
        // The file-date tooltip is set only when the executable exists; the progress caption below
        // copies whatever the tooltip holds, which is empty otherwise.
        if (isExistingFile(exe))
            m_fileDateLabel->setToolTip(u"檔案日期:"_s + displayDateTime(QFileInfo(exe).lastModified()));
        m_versionLabel->setToolTip(
            u"V"_s + cmdline::version());
        m_businessDateLabel->setText(db::displayDate(today(), startup::dateStyle()));
        m_userLabel->setText(app().start.userId);
        m_userLabel->setToolTip(startup::sharedConnection().dataSource());
        m_modeLabel->clear();
        // Painted before the queries below.
        show();
        // Lets the window paint before buildForm's database work blocks the event loop.
        ui().processEvents();
        buildForm();
        // The status caption starts out as the executable's file date.
        m_progressPanel->setCaption(m_fileDateLabel->toolTip());
    } catch (...) {
        startup::logError(u"Form_Load"_s);
    }
}

void MainWindow::buildForm()
{
    try {
        startup::loadReportSettings();

        // A store on a central database has its own rows read in its own calendar.
        const QDate business = m_stores.isOffered() ? reportContext().businessDate
                                                    : db::readDate(app().suite.opDate, startup::dateStyle());
        // An unreadable business date stops here: the fields keep their design text, the grid
        // stays empty and the error is logged as InitForm.
        if (!business.isValid())
            throw Error(u"型態不符合"_s, 13);
        // defaultDates derives the daily, shift and range dates from the business date; each is
        // shown in the installation's display form.
        const reports::DefaultDates dates = reports::defaultDates(business);
        m_dailyDateField->setText(db::displayDate(dates.opDate, startup::dateStyle()));
        m_shiftDateField->setText(db::displayDate(dates.opDateShift, startup::dateStyle()));
        m_rangeEndField->setText(db::displayDate(dates.dateE, startup::dateStyle()));
        m_rangeBeginField->setText(db::displayDate(dates.dateB, startup::dateStyle()));

        m_tabs->setCurrentIndex(0);
        // The header uses the fixed yyyy/MM/dd form, not the display style, for example
        // 營業日:2024/03/15.
        m_businessDateLabel->setText(u"營業日:"_s + business.toString(u"yyyy/MM/dd"_s));

        loadShiftGrid();
        m_tabs->setCurrentIndex(0);
    } catch (...) {
        startup::logError(u"InitForm"_s);
    }
}

void MainWindow::loadShiftGrid()
{
    m_loadingShifts = true;
    // The guard resets the flag on every way out, a throwing query included, so the grid's
    // selection handlers are never left switched off.
    const auto loaded = qScopeGuard([this] { m_loadingShifts = false; });
    m_shiftGrid->setColumnCount(4);
    m_shiftGrid->setHorizontalHeaderLabels({u"班別"_s, u"班別名稱"_s, u"開始時間"_s, u"結束時間"_s});
    TableGridSink sink(m_shiftGrid);
    // Rows arrive ordered by shift id, and TableGridSink writes them into the table.
    startup::loadGrid(sink, u"Select ShiftID, ShiftName, TimeB, TimeE"_s + u" FROM SHIFT"_s + u" ORDER BY ShiftID"_s);
    // The grid's own display setting: a click marks the whole shift row.
    m_shiftGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No shift is chosen yet, so no row is marked, nor is the first one
    // made current when the grid takes the focus.
    m_shiftGrid->clearSelection();
    m_shiftGrid->setCurrentIndex(QModelIndex());
}

void MainWindow::chooseStore(int entry)
{
    try {
        // A message about the previous store no longer applies.
        clearProgressLine();
        m_stores.choose(entry);
        showStoreChoice();
    } catch (...) {
        startup::logError(u"fmZelmora_cboStore_Click"_s);
    }
}

void MainWindow::showStoreChoice()
{
    // std::as_const keeps the range-for from detaching the implicitly shared list.
    for (const ReportButton &report : std::as_const(m_reportButtons)) {
        // An empty reason means the kind can run for this choice; otherwise the button is disabled
        // and its tooltip says why.
        const QString reason = m_stores.unavailableReason(*report.kind);
        report.button->setEnabled(reason.isEmpty());
        report.button->setToolTip(reason);
    }
    // Shift ids are each store's own.
    m_shiftIdField->clear();
    m_shiftNameField->clear();
    if (m_stores.isEveryStore()) {
        m_businessDateLabel->setText(u"營業日:"_s);
        // The flag keeps the removal of the rows from firing the selection handlers.
        m_loadingShifts = true;
        m_shiftGrid->setRowCount(0);
        m_loadingShifts = false;
        // For every store there is no single business date or shift list, so nothing is queried.
        return;
    }
    // Refreshed before the context is built, so the business date is the store's current one.
    m_stores.refresh(startup::sharedConnection());
    const reports::ReportContext context = reportContext();
    m_businessDateLabel->setText(u"營業日:"_s + context.businessDate.toString(u"yyyy/MM/dd"_s));
    loadShiftGrid();
}

reports::ReportContext MainWindow::reportContext() const
{
    // The store selection derives the context for its current choice from the start-up one.
    return m_stores.context(startup::reportContext());
}

bool MainWindow::storeHasSynced(const QDate &last)
{
    // With no single store there is nothing to wait for, and the report runs.
    if (!m_stores.store())
        return true;
    // The store may have synced since the window opened.
    m_stores.refresh(startup::sharedConnection());
    const QString line = m_stores.behindLine(last);
    // An empty line lets the report run; any other line is shown with the incomplete-period note,
    // and the report does not run.
    if (line.isEmpty())
        return true;
    output::showProgressMessage(ui(), ui().progressLine(), line + u", 無此期間的完整資料"_s);
    return false;
}

reports::ReportOutcome MainWindow::runChainReport(chain::ChainKind kind, const reports::DateRange &range,
                                                  output::ReportTarget &target)
{
    // Chain reports started from this window always cover every store.
    chain::StoreChoice every;
    every.all = true;
    chain::ChainFigures figures;
    const reports::ReportOutcome outcome =
        chain::runChainReport(startup::reportContext(), kind, every, range, target, {}, &figures);
    QStringList behind;
    for (const chain::StoreFigures &store : figures.behind())
        behind.append(chain::behindLine(store));
    // Stores that lag are listed together, two spaces apart, without changing the outcome.
    if (!behind.isEmpty())
        output::showProgressMessage(ui(), ui().progressLine(), behind.join(u"  "_s));
    return outcome;
}

void MainWindow::closeWindow()
{
    try {
        m_progressPanel->setCaption(QString());
        // Any answer other than Yes keeps the window open.
        if (ui().messageBox(u"確定要離開嗎?"_s, MsgIcon::Information, MsgButtons::YesNo) != MsgResult::Yes)
            return;
        // All windows are closed first, an open preview included, and then the event loop is told
        // to end.
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    } catch (...) {
        // Leaving never fails loudly.
    }
}

void MainWindow::stepMonth(int step, const QString &logName)
{
    try {
        // Only the begin field is read, and reports::stepMonth derives both ends of the new range;
        // an unreadable begin date leaves both fields unchanged.
        const reports::DateRange range = reports::stepMonth(fieldDate(m_rangeBeginField->text()), step);
        m_rangeBeginField->setText(db::displayDate(range.begin, startup::dateStyle()));
        m_rangeEndField->setText(db::displayDate(range.end, startup::dateStyle()));
    } catch (...) {
        startup::logError(logName);
    }
}

void MainWindow::previousMonth()
{
    stepMonth(-1, u"fmZelmora_cmdLeft_Click"_s);
}

void MainWindow::nextMonth()
{
    stepMonth(1, u"fmZelmora_cmdRight_Click"_s);
}

void MainWindow::chooseShiftRow()
{
    try {
        // Grid rows count from 1 below the header row.
        const int row = m_shiftGrid->currentRow() + 1;
        // currentRow() is -1 when no row is current, which gives row 0 and leaves the shift fields
        // unchanged.
        if (row <= 0)
            return;
        const auto cellText = [this, row](int column) {
            // Converts back to the table's zero-based row; a missing item reads as empty text.
            const QTableWidgetItem *item = m_shiftGrid->item(row - 1, column);
            return item ? item->text() : QString();
        };
        m_shiftIdField->setText(cellText(0));
        m_shiftNameField->setText(cellText(1));
    } catch (...) {
        startup::logError(u"fmZelmora_fg0_Click"_s);
    }
}

QList<QPushButton *> MainWindow::reportButtons() const
{
    QList<QPushButton *> buttons;
    for (const ReportButton &report : m_reportButtons)
        buttons.append(report.button);
    return buttons;
}

void MainWindow::runReport(const ReportButton &button)
{
    const reports::ReportKind &kind = *button.kind;
    // Held in a QPointer so that deleting it below does nothing when the window is already gone,
    // on the normal path and in the catch alike.
    QPointer<gui::PreviewWindow> ownPreview;
    try {
        clearProgressLine();
        // Only the report id is known up front; the dates, shift and cashier depend on the
        // button's date source.
        reports::ReportRequest request{kind.id, {}, {}, std::nullopt, {}};
        switch (button.dates) {
        case ReportDates::Shift: {
            const QDate businessDate = readFieldDate(m_shiftDateField->text());
            // An unreadable shift date is reported on the progress line instead of thrown, so
            // nothing is logged.
            if (!businessDate.isValid()) {
                output::showProgressMessage(ui(), ui().progressLine(), u"請選擇營業日期"_s);
                return;
            }
            request.dates = {businessDate, businessDate};
            // The shift id and name come from the fields chooseShiftRow filled, and are sent as
            // they stand, empty or not.
            request.shift = m_shiftIdField->text();
            request.shownShiftName = m_shiftNameField->text();
            request.cashier = m_cashierField->isVisible() ? m_cashierField->text() : QString();
            break;
        }
        case ReportDates::Daily: {
            // fieldDate throws on an unreadable date; the catch logs it under the button's log
            // name.
            const QDate date = fieldDate(m_dailyDateField->text());
            request.dates = {date, date};
            break;
        }
        case ReportDates::Range:
            // Both dates are read before the shared preview is touched: it may be
            // open from the last run, and a rubbish date must leave it whole.
            request.dates = {fieldDate(m_rangeBeginField->text()), fieldDate(m_rangeEndField->text())};
            break;
        }
        // Checked against the last day of the period, before any button is disabled or any preview
        // is touched.
        if (!storeHasSynced(request.dates.end))
            return;
        // From here to the end of the try block, modal previews included, no report button can
        // start another run.
        const ButtonsDisabled disabled(reportButtons());
        // The shift report has a preview of its own each run; the shared one stays as it is.
        if (button.preview == PreviewShown::OwnWindow)
            ownPreview = new gui::PreviewWindow(this);
        // Every other report writes into the one shared preview, which may still be open from an
        // earlier run.
        gui::PreviewWindow &preview = ownPreview ? *ownPreview : gui::PreviewWindow::shared();
        // A chain kind means the store selection turns this report into a chain report over all
        // stores.
        const std::optional<chain::ChainKind> chainKind = m_stores.chainReport(kind);
        const reports::ReportOutcome outcome = chainKind
                                                   ? runChainReport(*chainKind, request.dates, preview.target())
                                                   : reports::runReport(reportContext(), request, preview.target());
        startup::tellOutcome(outcome);
        // A counting message left by the run is cleared; any other message, such as a lagging
        // store's line, stays.
        if (ui().progressLine().caption() == reports::countingMessage())
            clearProgressLine();
        // A run without checks shows its page of zeros where the report has one.
        const bool shown = outcome.status == reports::ReportOutcome::Status::Done
                           || (kind.previewsNoData && outcome.status == reports::ReportOutcome::Status::NoData);
        // Any other outcome leaves the preview unshown; tellOutcome has already reported it.
        if (shown)
            showPreview(preview, button.preview);
        // Because exec() blocks, the report's own preview is closed by now and is deleted rather
        // than kept.
        delete ownPreview.data();
    } catch (...) {
        startup::logError(button.logName);
        // Unwinding has already restored the buttons; the report's own preview, if one was made,
        // is deleted here.
        delete ownPreview.data();
    }
}

void MainWindow::showPreview(gui::PreviewWindow &preview, PreviewShown how)
{
    switch (how) {
    // The shared preview is shown modally even when a modeless run left it open.
    case PreviewShown::Modal:
        showModally(preview);
        return;
    case PreviewShown::OwnWindow:
        // A new window that was never shown, so exec() can show it directly.
        preview.exec();
        return;
    case PreviewShown::Modeless:
        // Pressing the button again rebuilds the report in the window already open.
        if (preview.isVisible())
            preview.refreshPage();
        else
            preview.show();
        // Brought to the front whether it was just shown or refreshed behind other windows.
        preview.raise();
        preview.activateWindow();
        return;
    }
}

void MainWindow::pickDateFor(QLineEdit *field)
{
    try {
        gui::CalendarDialog &picker = gui::CalendarDialog::instance();
        // The field's text is turned into the stored date form, which pickDate reads; a text that
        // is no date opens the picker at today's month.
        if (!picker.pickDate(db::storedDateText(field->text(), startup::dateStyle())))
            return;
        // Written back in the display form, whatever form the field held before.
        field->setText(db::displayDate(picker.pickedDate, startup::dateStyle()));
    } catch (...) {
        // A failing pick leaves the field as it was.
    }
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Only the first paint is timed.
    if (m_painted)
        return;
    m_painted = true;
    // The start-up benchmark waits for this line: the moment the user first
    // sees the window, and the processor time spent until then, which a busy
    // machine does not blur as it does the wall-clock time.
    if (qEnvironmentVariable("ZELMORA_FIRST_PAINT") == u"1"_s) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // User plus system time: 1 s and 250000 µs of user time with 500000 µs of system time give
        // 1000 + 750 = 1750 ms.
        const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
        // Flushed at once, so a waiting benchmark sees the line without delay.
        std::fprintf(stderr, "zelmora: first paint after %ld ms of processor time\n", cpuMs);
        std::fflush(stderr);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only double-clicks on the four date fields are handled; every other event passes on to the
    // base class.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QLineEdit *field : {m_shiftDateField, m_dailyDateField, m_rangeBeginField, m_rangeEndField}) {
            if (watched == field) {
                pickDateFor(field);
                // Consumed, so the field does not also act on the double-click.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zelmora::gui
