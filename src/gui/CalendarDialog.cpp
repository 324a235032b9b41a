/*
 * Runs one date-picker dialog that is built on first use and kept between uses. The constructor
 * lays out the arrows, labels and a 6-by-7 day grid in twips. Each pickDate overload goes through
 * pick(), which may redraw a month, runs the dialog modally and turns the clicked cell into
 * pickedDate. showMonth fills the grid from layoutMonth and stores the month tag, which chooseDay
 * later joins with a cell's text. The date label is state shared by drawing, choosing and the
 * month arrows, which step from it. sizeCells divides the viewport among the shown rows and
 * columns after every redraw, show and viewport resize.
 */
#include "CalendarDialog.h"

#include "FormDesign.h"
#include "db/Dates.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "startup/Logs.h"
#include "startup/ReportContextSetup.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using zelmora::gui::designFont;
using zelmora::gui::setBackground;
using zelmora::gui::setForeground;
using zelmora::gui::twips;

namespace zelmora::gui {

namespace {

// The function-local static is made on first call; QPointer turns null once the dialog is deleted,
// which lets instance() build a new one.
QPointer<CalendarDialog> &instancePointer()
{
    static QPointer<CalendarDialog> pointer;
    return pointer;
}

// The picker outlives every window that opens it; it goes before the application does.
void destroyInstance()
{
    // Runs as a post routine while the application object is torn down; deleting through data()
    // does nothing when the dialog is already gone.
    delete instancePointer().data();
}

} // namespace

CalendarDialog &CalendarDialog::instance()
{
    QPointer<CalendarDialog> &pointer = instancePointer();
    if (!pointer) {
        // The flag keeps the post routine from being added again when the dialog is deleted and
        // later rebuilt.
        static bool cleanupRegistered = false;
        if (!cleanupRegistered) {
            qAddPostRoutine(destroyInstance);
            cleanupRegistered = true;
        }
        // Created without a parent; pick() later gives it the opening window as parent, and if
        // that window deletes it the QPointer goes null and the next call builds a fresh one.
        pointer = new CalendarDialog;
    }
    return *pointer;
}

CalendarDialog::CalendarDialog(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmFgDate"_s);
    setWindowTitle(u"選取日期"_s);
    setModal(true);
    // 7050 by 5145 twips, which twips() turns into 470 by 343 pixels at 96 dpi.
    setFixedSize(twips(7050, this), twips(5145, this));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x00, 0xFF));
    setPalette(palette);
    setAutoFillBackground(true);

    // Every child's position and size are given in twips and converted at this dialog's
    // resolution.
    const auto place = [this](QWidget *widget, int left, int top, int width, int height) {
        widget->setGeometry(twips(left, this), twips(top, this), twips(width, this), twips(height, this));
    };

    m_previousMonthButton = new QToolButton(this);
    m_previousMonthButton->setObjectName(u"imgPrev"_s);
    m_previousMonthButton->setArrowType(Qt::LeftArrow);
    m_previousMonthButton->setToolTip(u"上個月"_s);
    place(m_previousMonthButton, 90, 90, 600, 510);

    m_monthTitle = new QLabel(this);
    m_monthTitle->setObjectName(u"Label1"_s);
    m_monthTitle->setFont(designFont(u"Tahoma"_s, 18, true));
    m_monthTitle->setAlignment(Qt::AlignCenter);
    setForeground(m_monthTitle, QColor(0xFF, 0xFF, 0x00));
    place(m_monthTitle, 720, 60, 2640, 570);

    m_nextMonthButton = new QToolButton(this);
    m_nextMonthButton->setObjectName(u"imgNext"_s);
    m_nextMonthButton->setArrowType(Qt::RightArrow);
    m_nextMonthButton->setToolTip(u"下個月"_s);
    place(m_nextMonthButton, 3390, 90, 600, 510);

    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(u"lblDate"_s);
    m_dateLabel->setFont(designFont(u"Tahoma"_s, 12));
    m_dateLabel->setAlignment(Qt::AlignCenter);
    setBackground(m_dateLabel, QColor(0x80, 0xFF, 0xFF));
    setForeground(m_dateLabel, QColor(0xFF, 0x00, 0xFF));
    place(m_dateLabel, 4110, 150, 1680, 390);

    m_leaveButton = new QPushButton(u"離開"_s, this);
    m_leaveButton->setObjectName(u"cmdExit"_s);
    m_leaveButton->setFont(designFont(u"新細明體"_s, 12));
    m_leaveButton->setAutoDefault(false);
    place(m_leaveButton, 5910, 90, 1050, 510);

    // Only the week rows are table rows: the layout's row 0 becomes the horizontal header, so
    // layout row r lands in table row r - 1.
    m_dayGrid = new QTableWidget(CalendarLayout::kWeekRows, CalendarLayout::kColumns, this);
    m_dayGrid->setObjectName(u"fgCal"_s);
    m_dayGrid->setFont(designFont(u"新細明體"_s, 12));
    m_dayGrid->setHorizontalHeaderLabels(weekdayCaptions());
    m_dayGrid->verticalHeader()->hide();
    m_dayGrid->horizontalHeader()->setSectionsClickable(false);
    m_dayGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_dayGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_dayGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets sizeCells make rows shorter than the style's default minimum, so a small viewport still
    // fits every shown week row exactly.
    m_dayGrid->verticalHeader()->setMinimumSectionSize(1);
    m_dayGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dayGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dayGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dayGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dayGrid->setAutoScroll(false);
    place(m_dayGrid, 60, 690, 6930, 4395);
    // The viewport is filtered rather than the table, because the viewport's size is what
    // sizeCells divides.
    m_dayGrid->viewport()->installEventFilter(this);

    // The clicked coordinates are dropped; chooseDay reads the current cell, which the click has
    // just moved.
    connect(m_dayGrid, &QTableWidget::cellClicked, this, [this] { chooseDay(); });
    connect(m_previousMonthButton, &QToolButton::clicked, this, &CalendarDialog::showPreviousMonth);
    connect(m_nextMonthButton, &QToolButton::clicked, this, &CalendarDialog::showNextMonth);
    // "離開", Esc and the close box all hide the picker without a choice.
    connect(m_leaveButton, &QPushButton::clicked, this, &QDialog::reject);

    // Gives the grid, the date label and the month tag contents before the first pick, which
    // pickDate() without a date relies on.
    showMonth(today());
}

bool CalendarDialog::pickDate()
{
    // With no date the month drawn last stays, and so does the label's date that the arrows step
    // from.
    return pick(std::nullopt);
}

bool CalendarDialog::pickDate(const QDate &date)
{
    return pick(date);
}

bool CalendarDialog::pickDate(const QString &date)
{
    // The optional always holds a value here, so a text that is no date still redraws, at today's
    // month.
    return pick(db::readDate(date, startup::dateStyle()));
}

bool CalendarDialog::pick(const std::optional<QDate> &date)
{
    try {
        // Emptied first, so that only a chooseDay during this exec() can make the pick succeed.
        m_chosenDate.clear();
        if (date)
            showMonth(date->isValid() ? *date : today());
        // Keep the picker above the window that opened it and out of the task bar.
        QWidget *opener = QApplication::activeWindow();
        // Passing the current flags keeps the widget a dialog window when it gets a new parent.
        // The dialog itself and its present parent are skipped.
        if (opener && opener != this && opener != parentWidget())
            setParent(opener, windowFlags());
        // The return code is not used: both the hide() in chooseDay and reject() end the loop, and
        // only m_chosenDate tells them apart.
        exec();
        if (m_chosenDate.isEmpty())
            return false;
        const QDate picked = QDate::fromString(m_chosenDate, u"yyyy/MM/dd"_s);
        // The error goes to the catch below, which logs it and reports no pick; pickedDate keeps
        // its previous value.
        if (!picked.isValid())
            throw Error(u"型態不符合"_s, 13);
        pickedDate = picked;
        return true;
    } catch (...) {
        startup::logError(u"frmFgDate_PickDate"_s);
        return false;
    }
}

void CalendarDialog::showMonth(const QDate &date)
{
    try {
        // An invalid date leaves the grid, the label and the month tag as they were and is only
        // logged.
        if (!date.isValid())
            throw Error(u"型態不符合"_s, 13);
        const CalendarLayout layout = layoutMonth(date);
        m_dateLabel->setText(layout.dateText);
        m_dayGrid->clearContents();
        m_dayGrid->setHorizontalHeaderLabels(weekdayCaptions());
        // Stored before the cells are filled; chooseDay puts it in front of the clicked cell's day
        // number.
        m_shownMonth = layout.monthTag;
        for (int row = 1; row <= CalendarLayout::kWeekRows; ++row) {
            for (int column = 0; column < CalendarLayout::kColumns; ++column) {
                // Empty layout cells become items with empty text, which chooseDay treats as no
                // pick.
                auto *item = new QTableWidgetItem(layout.cells[row][column]);
                item->setTextAlignment(Qt::AlignCenter);
                m_dayGrid->setItem(row - 1, column, item);
            }
        }
        m_monthTitle->setText(layout.title);
        // 5 or 6, taken from the row that holds the month's last day; sizeCells hides the rows
        // beyond it.
        m_weekRowDivisor = layout.weekRowDivisor();
        sizeCells();
        // Makes the drawn date's cell current, so the grid opens on it.
        m_dayGrid->setCurrentCell(layout.selectedRow - 1, layout.selectedColumn);
    } catch (...) {
        startup::logError(u"DoCalendar"_s);
    }
}

void CalendarDialog::sizeCells()
{
    // The week rows share the grid's height below its header to the pixel,
    // as the columns share its width; a sixth row the month does not reach
    // is not shown at all, not even as a sliver.
    const auto share = [](int total, int parts, int index) { return total / parts + (index < total % parts ? 1 : 0); };
    // share splits a total into parts that differ by at most one pixel, the first total % parts
    // getting the extra one: a 400-pixel viewport over 6 rows gives rows 0 to 3 67 pixels each and
    // rows 4 and 5 66, which add up to 400.
    const int height = m_dayGrid->viewport()->height();
    for (int row = 0; row < CalendarLayout::kWeekRows; ++row) {
        // With a divisor of 5 the sixth row is hidden; with 6 all rows show.
        const bool shown = row < m_weekRowDivisor;
        m_dayGrid->setRowHidden(row, !shown);
        if (shown)
            m_dayGrid->setRowHeight(row, share(height, m_weekRowDivisor, row));
    }
    const int width = m_dayGrid->viewport()->width();
    // Columns split the width the same way: 703 pixels give 101 to the first three columns and 100
    // to the other four.
    for (int column = 0; column < CalendarLayout::kColumns; ++column)
        m_dayGrid->setColumnWidth(column, share(width, CalendarLayout::kColumns, column));
}

void CalendarDialog::showEvent(QShowEvent *event)
{
    // Sized after the base class has shown the dialog, when the viewport has its final size.
    QDialog::showEvent(event);
    sizeCells();
}

bool CalendarDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The header's height is known only once the grid is laid out.
    if (watched == m_dayGrid->viewport() && event->type() == QEvent::Resize)
        sizeCells();
    // The resize is not consumed; the viewport still handles it as usual.
    return QDialog::eventFilter(watched, event);
}

void CalendarDialog::chooseDay()
{
    try {
        // Grid rows count from 1 below the header row.
        const int row = m_dayGrid->currentRow() + 1;
        // currentRow() is -1 when no cell is current, which makes row 0 and returns without a
        // pick.
        if (row <= 0)
            return;
        const QTableWidgetItem *cell = m_dayGrid->currentItem();
        // A cell without an item counts as empty, and an empty cell picks nothing.
        const QString picked = pickedDateText(m_shownMonth, cell ? cell->text() : QString());
        if (picked.isEmpty())
            return;
        m_dateLabel->setText(picked);
        m_chosenDate = picked;
        // Hiding ends the exec() in pick(), which then reads m_chosenDate.
        hide();
    } catch (...) {
        startup::logError(u"fgCal_Click"_s);
    }
}

void CalendarDialog::stepMonth(int months, const QString &logName)
{
    try {
        // Steps from the label's date: the drawn date after showMonth, or the day just picked, so
        // the selected day carries into the next month.
        const QDate shown = QDate::fromString(m_dateLabel->text(), u"yyyy/MM/dd"_s);
        if (!shown.isValid())
            throw Error(u"型態不符合"_s, 13);
        // addMonths clamps to the end of the month: 2024/01/31 stepped one month on becomes
        // 2024/02/29.
        showMonth(shown.addMonths(months));
    } catch (...) {
        startup::logError(logName);
    }
}

void CalendarDialog::showPreviousMonth()
{
    // Each arrow passes its own log name, so a failure is logged under the button that caused it.
    stepMonth(-1, u"imgPrev_Click"_s);
}

void CalendarDialog::showNextMonth()
{
    stepMonth(1, u"imgNext_Click"_s);
}

} // namespace zelmora::gui
