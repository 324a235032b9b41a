#include "MainWindow.h"
#include "base/GlobalSettings.h"

#include "reports/ReportDates.h"
#include "ProgressPanel.h"
#include "reports/ReportSettings.h"
#include "TableGridSink.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "output/ProgressMessages.h"
#include "PreviewWindow.h"
#include "output/ReportPage.h"
#include "FormDesign.h"
#include "CalendarDialog.h"
#include "reports/DailyReport.h"
#include "reports/MonthlyReport.h"
#include "reports/ShiftReport.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/Logs.h"
#include "startup/ReportContextSetup.h"
#include "startup/Startup.h"
#include "base/UiServices.h"

#include <QApplication>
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
using output::vbColor;

namespace {

// The shared preview may still be open without blocking (report P); it is
// shown again, this time modally, for the report just written.
void showModally(gui::PreviewWindow &preview)
{
    if (preview.isVisible())
        preview.hide();
    preview.exec();
}

const QColor kWindowGrey = vbColor(0x00E0E0E0);
const QColor kLightGreen = vbColor(0x00C0FFC0);
const QColor kGreen = vbColor(0x0080FF80);
const QColor kLightCyan = vbColor(0x00FFFF80);
const QColor kLightYellow = vbColor(0x0080FFFF);
const QColor kYellow = vbColor(0x0000FFFF);

const QString kDesignDate = u"89/12/12"_s;

// The executable as the suite ships it: the program folder, its name, and ".exe" on Windows.
QString executablePath()
{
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
    return db::displayDate(value.date()) + u" "_s + value.time().toString(u"HH:mm:ss"_s);
}

// A date field's text as the date it shows: the display form of the Calendar
// setting, or the stored form as it stands. Invalid when it is no date.
QDate readFieldDate(const QString &text)
{
    const QDate date = db::readDisplayDate(text);
    return date.isValid() ? date : db::readDate(text);
}

// As readFieldDate; a text that is no date fails as a type mismatch.
QDate fieldDate(const QString &text)
{
    const QDate date = readFieldDate(text);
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

// The report buttons stay disabled while the report runs and its modal preview is open.
class ButtonsDisabled
{
public:
    explicit ButtonsDisabled(const QList<QPushButton *> &buttons) : m_buttons(buttons)
    {
        for (QPushButton *button : m_buttons)
            button->setEnabled(false);
    }
    ~ButtonsDisabled()
    {
        for (QPushButton *button : m_buttons)
            button->setEnabled(true);
    }
    ButtonsDisabled(const ButtonsDisabled &) = delete;
    ButtonsDisabled &operator=(const ButtonsDisabled &) = delete;

private:
    QList<QPushButton *> m_buttons;
};

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"fmZelmora"_s);
    setWindowTitle(u"fmZelmora"_s);
    setFont(designFont(u"新細明體"_s, 12));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(twips(10770, this), twips(7380, this));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(twips(60, this));

    buildHeader();
    layout->addWidget(m_elaHead);

    m_tabPage = new QTabWidget(this);
    m_tabPage->setObjectName(u"tabPage"_s);
    m_tabPage->addTab(buildShiftPage(), u"交班表"_s);
    m_tabPage->addTab(buildDailyPage(), u"日報表"_s);
    m_tabPage->addTab(buildMonthlyPage(), u"月報表"_s);
    // A message about another tab's fields no longer holds.
    connect(m_tabPage, &QTabWidget::currentChanged, this, [] { clearProgressLine(); });
    auto *tabMargin = new QHBoxLayout;
    tabMargin->setContentsMargins(twips(60, this), 0, twips(60, this), 0);
    tabMargin->addWidget(m_tabPage);
    layout->addLayout(tabMargin, 1);

    buildStatusBar();
    layout->addWidget(m_elaSBar);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildHeader()
{
    m_elaHead = new QFrame(this);
    m_elaHead->setObjectName(u"elaHead"_s);
    m_elaHead->setFrameShape(QFrame::Panel);
    m_elaHead->setFrameShadow(QFrame::Raised);
    m_elaHead->setFixedHeight(twips(495, this));
    auto *layout = new QHBoxLayout(m_elaHead);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    for (int i = 0; i < 3; ++i) {
        m_lblHead[i] = new QLabel(m_elaHead);
        m_lblHead[i]->setObjectName(u"lblHead"_s + QString::number(i));
        m_lblHead[i]->setTextFormat(Qt::PlainText);
    }
    m_lblHead[0]->setText(u"Zelmora"_s);
    m_lblHead[0]->setFont(designFont(u"Times New Roman"_s, 15.75));
    m_lblHead[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblHead[0]->setMinimumWidth(twips(2400, this));

    m_lblHead[1]->setText(u"Zelmora"_s);
    m_lblHead[1]->setFont(designFont(u"MS Sans Serif"_s, 18));
    m_lblHead[1]->setAlignment(Qt::AlignCenter);
    gui::setBackground(m_lblHead[1], kLightGreen);

    m_lblHead[2]->setText(u"營業日:"_s);
    m_lblHead[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblHead[2]->setMinimumWidth(twips(3000, this));
    gui::setBackground(m_lblHead[2], kGreen);

    layout->addWidget(m_lblHead[0]);
    layout->addWidget(m_lblHead[1], 1);
    layout->addWidget(m_lblHead[2]);
}

QLineEdit *MainWindow::dateField(const QString &name, qreal pointSize)
{
    auto *field = new QLineEdit(kDesignDate);
    field->setObjectName(name);
    field->setFont(designFont(u"新細明體"_s, pointSize));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(twips(2100, this));
    gui::setBackground(field, kLightCyan);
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

QWidget *MainWindow::buildShiftPage()
{
    auto *page = new QFrame;
    page->setObjectName(u"vsElastic1"_s);
    page->setAutoFillBackground(true); // the window's grey, not the tab pane's white
    auto *grid = new QGridLayout(page);

    m_txtOPDateShift = dateField(u"txtOPDateShift"_s, 14.25);
    grid->addWidget(caption(u"Label3_2"_s, u"統計日期:"_s), 0, 0);
    grid->addWidget(m_txtOPDateShift, 0, 1);

    m_txtNewShiftID = shiftField(u"txtNewShiftID"_s);
    m_txtNewShiftID->setFixedWidth(twips(900, this));
    m_txtNewShiftName = shiftField(u"txtNewShiftName"_s);
    auto *shiftRow = new QHBoxLayout;
    shiftRow->addWidget(m_txtNewShiftID);
    shiftRow->addWidget(m_txtNewShiftName, 1);
    grid->addWidget(caption(u"Label1"_s, u"目前班別:"_s), 1, 0);
    grid->addLayout(shiftRow, 1, 1, 1, 2);

    m_fg0 = new QTableWidget(0, 4);
    m_fg0->setObjectName(u"fg0"_s);
    m_fg0->setHorizontalHeaderLabels({u"班別"_s, u"班別名稱"_s, u"開始時間"_s, u"結束時間"_s});
    m_fg0->verticalHeader()->hide();
    m_fg0->horizontalHeader()->setSectionsClickable(false);
    m_fg0->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_fg0->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fg0->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next control rather than from cell to cell.
    m_fg0->setTabKeyNavigation(false);
    // The highlighted row is the chosen shift, whether the mouse or the arrow
    // keys moved it.
    connect(m_fg0->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_loadingShifts)
            chooseShiftRow();
    });
    // Ctrl+click would take the highlight off the chosen shift: it stays on.
    connect(m_fg0->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_loadingShifts && !m_fg0->selectionModel()->hasSelection() && m_fg0->currentRow() >= 0)
            m_fg0->selectRow(m_fg0->currentRow());
    });
    grid->addWidget(m_fg0, 2, 0, 1, 3);

    m_cmdPrintShiftRpt = reportButton(u"cmdPrintShiftRpt"_s, u"TM88列印"_s, false);
    connect(m_cmdPrintShiftRpt, &QPushButton::clicked, this, &MainWindow::runShiftReport);
    m_cmdCasher = reportButton(u"cmdCasher"_s, u"設定收銀員"_s, false);
    m_cmdCasher->hide();
    m_txtCasher = shiftField(u"txtCasher"_s);
    m_txtCasher->hide();
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdPrintShiftRpt);
    buttons->addWidget(m_cmdCasher);
    buttons->addWidget(m_txtCasher);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 3, 3, 1);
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
    m_txtOPDate = dateField(u"txtOPDate"_s, 12);
    m_cmdPrintS = reportButton(u"cmdPrintS"_s, u"日報表 (TM88列印)"_s, true);
    connect(m_cmdPrintS, &QPushButton::clicked, this, &MainWindow::runDailyReport);
    layout->setRowStretch(0, 1);
    layout->addWidget(caption(u"Label3_0"_s, u"統計日期:"_s), 1, 1, Qt::AlignRight);
    layout->addWidget(m_txtOPDate, 1, 2);
    layout->addWidget(m_cmdPrintS, 2, 1, 1, 2);
    layout->setRowStretch(3, 2);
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

    m_txtDateB = dateField(u"txtDateB"_s, 14.25);
    m_txtDateE = dateField(u"txtDateE"_s, 14.25);
    m_cmdLeft = new QToolButton;
    m_cmdLeft->setObjectName(u"cmdLeft"_s);
    m_cmdLeft->setArrowType(Qt::LeftArrow);
    m_cmdLeft->setToolTip(u"上個月"_s);
    m_cmdRight = new QToolButton;
    m_cmdRight->setObjectName(u"cmdRight"_s);
    m_cmdRight->setArrowType(Qt::RightArrow);
    m_cmdRight->setToolTip(u"下個月"_s);
    for (QToolButton *button : {m_cmdLeft, m_cmdRight})
        button->setFixedSize(twips(480, this), twips(450, this));
    connect(m_cmdLeft, &QToolButton::clicked, this, &MainWindow::previousMonth);
    connect(m_cmdRight, &QToolButton::clicked, this, &MainWindow::nextMonth);

    auto *range = new QHBoxLayout;
    range->addStretch(1);
    range->addWidget(caption(u"Label3_1"_s, u"統計日期:"_s));
    range->addWidget(m_cmdLeft);
    range->addWidget(m_txtDateB);
    range->addWidget(caption(u"Label4"_s, u"-至-"_s));
    range->addWidget(m_txtDateE);
    range->addWidget(m_cmdRight);
    range->addStretch(1);

    m_cmdPrintH = reportButton(u"cmdPrintH"_s, u"TM88月營收表(H)"_s, false);
    m_cmdPrintF = reportButton(u"cmdPrintF"_s, u"TM88月報表(F)"_s, true);
    m_cmdPrintTM88J = reportButton(u"cmdPrintTM88J"_s, u"TM88收銀月報(P)"_s, false);
    connect(m_cmdPrintH, &QPushButton::clicked, this, [this] { runMonthlyReport(reports::MonthlyKind::H); });
    connect(m_cmdPrintF, &QPushButton::clicked, this, [this] { runMonthlyReport(reports::MonthlyKind::F); });
    connect(m_cmdPrintTM88J, &QPushButton::clicked, this, [this] { runMonthlyReport(reports::MonthlyKind::P); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdPrintH);
    buttons->addWidget(m_cmdPrintF);
    buttons->addWidget(m_cmdPrintTM88J);
    buttons->addStretch(1);

    layout->addStretch(1);
    layout->addLayout(range);
    layout->addSpacing(twips(300, this));
    layout->addLayout(buttons);
    layout->addStretch(2);
    return page;
}

void MainWindow::buildStatusBar()
{
    m_elaSBar = new QFrame(this);
    m_elaSBar->setObjectName(u"elaSBar"_s);
    m_elaSBar->setFrameShape(QFrame::Panel);
    m_elaSBar->setFrameShadow(QFrame::Raised);
    m_elaSBar->setFixedHeight(twips(555, this));
    auto *layout = new QHBoxLayout(m_elaSBar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_lblMode = new QLabel(u"作業模式"_s, m_elaSBar);
    m_lblMode->setObjectName(u"lblMode"_s);
    m_lblMode->setFrameShape(QFrame::Box);
    m_lblMode->setAlignment(Qt::AlignCenter);
    m_lblMode->setFixedWidth(twips(1200, this));

    m_elaMsg = new ProgressPanel(m_elaSBar);

    m_lblStatus = new QLabel(u"連線狀態"_s, m_elaSBar);
    m_lblStatus->setObjectName(u"lblStatus"_s);
    QFont statusFont = designFont(u"MS Sans Serif"_s, 9.75);
    statusFont.setUnderline(true);
    m_lblStatus->setFont(statusFont);
    m_lblStatus->setAlignment(Qt::AlignCenter);
    m_lblStatus->setMinimumWidth(twips(1500, this));

    m_cmdExit = new QPushButton(u"&Z結束"_s, m_elaSBar);
    m_cmdExit->setObjectName(u"cmdExit"_s);
    connect(m_cmdExit, &QPushButton::clicked, this, &MainWindow::closeWindow);

    layout->addWidget(m_lblMode);
    layout->addWidget(m_elaMsg, 1);
    layout->addWidget(m_lblStatus);
    layout->addWidget(m_cmdExit);
}

void MainWindow::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    loadForm();
}

void MainWindow::loadForm()
{
    try {
        const QString exe = executablePath();
        if (isExistingFile(exe))
            m_lblHead[0]->setToolTip(u"檔案日期:"_s + displayDateTime(QFileInfo(exe).lastModified()));
        m_lblHead[1]->setToolTip(
            u"V%1.%2.%3"_s.arg(ZELMORA_VERSION_MAJOR).arg(ZELMORA_VERSION_MINOR).arg(ZELMORA_VERSION_PATCH));
        m_lblHead[2]->setText(db::displayDate(today()));
        m_lblStatus->setText(app().start.userId);
        m_lblStatus->setToolTip(db::shared().dataSource());
        m_lblMode->clear();
        // Painted before the queries below.
        show();
        ui().processEvents();
        buildForm();
        m_elaMsg->setCaption(m_lblHead[0]->toolTip());
    } catch (...) {
        logError(u"Form_Load"_s);
    }
}

void MainWindow::buildForm()
{
    try {
        reports::loadReportSettings();

        const QDate business = db::readDate(app().suite.opDate);
        if (!business.isValid())
            throw Error(u"型態不符合"_s, 13);
        const reports::DefaultDates dates = reports::defaultDates(business);
        m_txtOPDate->setText(db::displayDate(dates.opDate));
        m_txtOPDateShift->setText(db::displayDate(dates.opDateShift));
        m_txtDateE->setText(db::displayDate(dates.dateE));
        m_txtDateB->setText(db::displayDate(dates.dateB));

        m_tabPage->setCurrentIndex(0);
        m_lblHead[2]->setText(u"營業日:"_s + app().suite.opDate);

        m_loadingShifts = true;
        const auto loaded = qScopeGuard([this] { m_loadingShifts = false; });
        m_fg0->setColumnCount(4);
        m_fg0->setHorizontalHeaderLabels({u"班別"_s, u"班別名稱"_s, u"開始時間"_s, u"結束時間"_s});
        TableGridSink sink(m_fg0);
        db::loadGrid(sink,
                   u"Select ShiftID, ShiftName, TimeB, TimeE"_s + u" FROM SHIFT"_s + u" ORDER BY ShiftID"_s);
        // The grid's own display setting: a click marks the whole shift row.
        m_fg0->setSelectionBehavior(QAbstractItemView::SelectRows);
        // No shift is chosen yet, so no row is marked, nor is the first one
        // made current when the grid takes the focus.
        m_fg0->clearSelection();
        m_fg0->setCurrentIndex(QModelIndex());
        m_tabPage->setCurrentIndex(0);
    } catch (...) {
        logError(u"InitForm"_s);
    }
}

void MainWindow::closeWindow()
{
    try {
        m_elaMsg->setCaption(QString());
        if (ui().messageBox(u"確定要離開嗎?"_s, MsgIcon::Information, MsgButtons::YesNo) != MsgResult::Yes)
            return;
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    } catch (...) {
        // Leaving never fails loudly.
    }
}

void MainWindow::stepMonth(int step, const QString &logName)
{
    try {
        const reports::DateRange range = reports::stepMonth(fieldDate(m_txtDateB->text()), step);
        m_txtDateB->setText(db::displayDate(range.begin));
        m_txtDateE->setText(db::displayDate(range.end));
    } catch (...) {
        logError(logName);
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
        const int row = m_fg0->currentRow() + 1;
        if (row <= 0)
            return;
        const auto cellText = [this, row](int column) {
            const QTableWidgetItem *item = m_fg0->item(row - 1, column);
            return item ? item->text() : QString();
        };
        m_txtNewShiftID->setText(cellText(0));
        m_txtNewShiftName->setText(cellText(1));
    } catch (...) {
        logError(u"fmZelmora_fg0_Click"_s);
    }
}

QList<QPushButton *> MainWindow::reportButtons() const
{
    return {m_cmdPrintShiftRpt, m_cmdPrintS, m_cmdPrintH, m_cmdPrintF, m_cmdPrintTM88J};
}

void MainWindow::runDailyReport()
{
    try {
        clearProgressLine();
        const QDate opDate = fieldDate(m_txtOPDate->text());
        const ButtonsDisabled disabled(reportButtons());
        gui::PreviewWindow &preview = gui::PreviewWindow::shared();
        const reports::DailyOutcome outcome = reports::runDailyReport(startup::reportContext(), opDate, preview.target());
        // A date without checks shows its empty page, as it always has.
        if (outcome.status == reports::ReportOutcome::Status::Done
            || outcome.status == reports::ReportOutcome::Status::NoData)
            showModally(preview);
    } catch (...) {
        logError(u"fmZelmora_cmdPrintS_Click"_s);
    }
}

void MainWindow::runShiftReport()
{
    QPointer<gui::PreviewWindow> preview;
    try {
        clearProgressLine();
        const QDate businessDate = readFieldDate(m_txtOPDateShift->text());
        if (!businessDate.isValid()) {
            output::showProgressMessage(ui().progressLine(), u"請選擇營業日期"_s);
            return;
        }
        const ButtonsDisabled disabled(reportButtons());
        reports::ShiftRequest request;
        request.businessDate = businessDate;
        request.shiftID = m_txtNewShiftID->text();
        request.cashier = m_txtCasher->isVisible() ? m_txtCasher->text() : QString();
        request.shownShiftName = m_txtNewShiftName->text();
        // Every run has a preview of its own; the shared one stays as it is.
        preview = new gui::PreviewWindow(this);
        if (reports::runShiftReport(request, preview->target()).status == reports::ReportOutcome::Status::Done)
            preview->exec();
        delete preview.data();
    } catch (...) {
        logError(u"fmZelmora_cmdPrintShiftRpt_Click"_s);
        delete preview.data();
    }
}

void MainWindow::runMonthlyReport(reports::MonthlyKind kind)
{
    const QString logName = kind == reports::MonthlyKind::F   ? u"fmZelmora_cmdPrintF_Click"_s
                            : kind == reports::MonthlyKind::H ? u"fmZelmora_cmdPrintH_Click"_s
                                                              : u"fmZelmora_cmdPrintTM88J_Click"_s;
    try {
        clearProgressLine();
        // Both dates are read before the shared preview is touched: it may be
        // open from the last run, and a rubbish date must leave it whole.
        const reports::DateRange range{fieldDate(m_txtDateB->text()), fieldDate(m_txtDateE->text())};
        const ButtonsDisabled disabled(reportButtons());
        gui::PreviewWindow &preview = gui::PreviewWindow::shared();
        const reports::ReportOutcome outcome = reports::runMonthlyReport(kind, range, workGrid, preview.target());
        if (ui().progressLine().caption() == reports::countingMessage())
            clearProgressLine();
        // A range without checks shows its page of zeros.
        if (outcome.status != reports::ReportOutcome::Status::Done
            && outcome.status != reports::ReportOutcome::Status::NoData)
            return;
        if (kind != reports::MonthlyKind::P) {
            showModally(preview);
            return;
        }
        // The only preview that leaves the main window usable; pressing the
        // button again rebuilds the report in the window already open.
        if (preview.isVisible())
            preview.refreshPage();
        else
            preview.show();
        preview.raise();
        preview.activateWindow();
    } catch (...) {
        logError(logName);
    }
}

void MainWindow::pickDateFor(QLineEdit *field)
{
    try {
        gui::CalendarDialog &picker = gui::CalendarDialog::instance();
        if (!picker.pickDate(db::storedDateText(field->text())))
            return;
        field->setText(db::displayDate(picker.DATEPICKED));
    } catch (...) {
        // A failing pick leaves the field as it was.
    }
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // The start-up benchmark waits for this line: the moment the user first
    // sees the window, and the processor time spent until then, which a busy
    // machine does not blur as it does the wall-clock time.
    if (qEnvironmentVariable("ZELMORA_FIRST_PAINT") == u"1"_s) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
        std::fprintf(stderr, "zelmora: first paint after %ld ms of processor time\n", cpuMs);
        std::fflush(stderr);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QLineEdit *field : {m_txtOPDateShift, m_txtOPDate, m_txtDateB, m_txtDateE}) {
            if (watched == field) {
                pickDateFor(field);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zelmora::gui
