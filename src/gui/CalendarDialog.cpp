#include "CalendarDialog.h"

#include "output/ReportPage.h"
#include "FormDesign.h"
#include "db/Dates.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/Logs.h"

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
using zelmora::output::vbColor;

namespace zelmora::gui {

namespace {

QPointer<CalendarDialog> &instancePointer()
{
    static QPointer<CalendarDialog> pointer;
    return pointer;
}

// The picker outlives every window that opens it; it goes before the application does.
void destroyInstance()
{
    delete instancePointer().data();
}

} // namespace

CalendarDialog &CalendarDialog::instance()
{
    QPointer<CalendarDialog> &pointer = instancePointer();
    if (!pointer) {
        static bool cleanupRegistered = false;
        if (!cleanupRegistered) {
            qAddPostRoutine(destroyInstance);
            cleanupRegistered = true;
        }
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
    setFixedSize(twips(7050, this), twips(5145, this));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vbColor(0x00FF0000));
    setPalette(palette);
    setAutoFillBackground(true);

    const auto place = [this](QWidget *widget, int left, int top, int width, int height) {
        widget->setGeometry(twips(left, this), twips(top, this), twips(width, this), twips(height, this));
    };

    m_imgPrev = new QToolButton(this);
    m_imgPrev->setObjectName(u"imgPrev"_s);
    m_imgPrev->setArrowType(Qt::LeftArrow);
    m_imgPrev->setToolTip(u"上個月"_s);
    place(m_imgPrev, 90, 90, 600, 510);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setFont(designFont(u"Tahoma"_s, 18, true));
    m_label1->setAlignment(Qt::AlignCenter);
    setForeground(m_label1, vbColor(0x0000FFFF));
    place(m_label1, 720, 60, 2640, 570);

    m_imgNext = new QToolButton(this);
    m_imgNext->setObjectName(u"imgNext"_s);
    m_imgNext->setArrowType(Qt::RightArrow);
    m_imgNext->setToolTip(u"下個月"_s);
    place(m_imgNext, 3390, 90, 600, 510);

    m_lblDate = new QLabel(this);
    m_lblDate->setObjectName(u"lblDate"_s);
    m_lblDate->setFont(designFont(u"Tahoma"_s, 12));
    m_lblDate->setAlignment(Qt::AlignCenter);
    setBackground(m_lblDate, vbColor(0x00FFFF80));
    setForeground(m_lblDate, vbColor(0x00FF00FF));
    place(m_lblDate, 4110, 150, 1680, 390);

    m_cmdExit = new QPushButton(u"離開"_s, this);
    m_cmdExit->setObjectName(u"cmdExit"_s);
    m_cmdExit->setFont(designFont(u"新細明體"_s, 12));
    m_cmdExit->setAutoDefault(false);
    place(m_cmdExit, 5910, 90, 1050, 510);

    m_fgCal = new QTableWidget(CalendarLayout::kWeekRows, CalendarLayout::kColumns, this);
    m_fgCal->setObjectName(u"fgCal"_s);
    m_fgCal->setFont(designFont(u"新細明體"_s, 12));
    m_fgCal->setHorizontalHeaderLabels(weekdayCaptions());
    m_fgCal->verticalHeader()->hide();
    m_fgCal->horizontalHeader()->setSectionsClickable(false);
    m_fgCal->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fgCal->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_fgCal->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fgCal->verticalHeader()->setMinimumSectionSize(1);
    m_fgCal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgCal->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgCal->setAutoScroll(false);
    place(m_fgCal, 60, 690, 6930, 4395);
    m_fgCal->viewport()->installEventFilter(this);

    connect(m_fgCal, &QTableWidget::cellClicked, this, [this] { chooseDay(); });
    connect(m_imgPrev, &QToolButton::clicked, this, &CalendarDialog::showPreviousMonth);
    connect(m_imgNext, &QToolButton::clicked, this, &CalendarDialog::showNextMonth);
    // "離開", Esc and the close box all hide the picker without a choice.
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    showMonth(today());
}

bool CalendarDialog::pickDate()
{
    return pick(std::nullopt);
}

bool CalendarDialog::pickDate(const QDate &date)
{
    return pick(date);
}

bool CalendarDialog::pickDate(const QString &date)
{
    return pick(db::readDate(date));
}

bool CalendarDialog::pick(const std::optional<QDate> &date)
{
    try {
        m_tag.clear();
        if (date)
            showMonth(date->isValid() ? *date : today());
        // Keep the picker above the window that opened it and out of the task bar.
        QWidget *opener = QApplication::activeWindow();
        if (opener && opener != this && opener != parentWidget())
            setParent(opener, windowFlags());
        exec();
        if (m_tag.isEmpty())
            return false;
        const QDate picked = QDate::fromString(m_tag, u"yyyy/MM/dd"_s);
        if (!picked.isValid())
            throw Error(u"型態不符合"_s, 13);
        DATEPICKED = picked;
        return true;
    } catch (...) {
        logError(u"frmFgDate_PickDate"_s);
        return false;
    }
}

void CalendarDialog::showMonth(const QDate &date)
{
    try {
        if (!date.isValid())
            throw Error(u"型態不符合"_s, 13);
        const CalendarLayout layout = layoutMonth(date);
        m_lblDate->setText(layout.dateText);
        m_fgCal->clearContents();
        m_fgCal->setHorizontalHeaderLabels(weekdayCaptions());
        m_gridTag = layout.monthTag;
        for (int row = 1; row <= CalendarLayout::kWeekRows; ++row) {
            for (int column = 0; column < CalendarLayout::kColumns; ++column) {
                auto *item = new QTableWidgetItem(layout.cells[row][column]);
                item->setTextAlignment(Qt::AlignCenter);
                m_fgCal->setItem(row - 1, column, item);
            }
        }
        m_label1->setText(layout.title);
        m_weekRowDivisor = layout.weekRowDivisor();
        sizeCells();
        m_fgCal->setCurrentCell(layout.selectedRow - 1, layout.selectedColumn);
    } catch (...) {
        logError(u"DoCalendar"_s);
    }
}

void CalendarDialog::sizeCells()
{
    // The week rows share the grid's height below its header to the pixel,
    // as the columns share its width; a sixth row the month does not reach
    // is not shown at all, not even as a sliver.
    const auto share = [](int total, int parts, int index) { return total / parts + (index < total % parts ? 1 : 0); };
    const int height = m_fgCal->viewport()->height();
    for (int row = 0; row < CalendarLayout::kWeekRows; ++row) {
        const bool shown = row < m_weekRowDivisor;
        m_fgCal->setRowHidden(row, !shown);
        if (shown)
            m_fgCal->setRowHeight(row, share(height, m_weekRowDivisor, row));
    }
    const int width = m_fgCal->viewport()->width();
    for (int column = 0; column < CalendarLayout::kColumns; ++column)
        m_fgCal->setColumnWidth(column, share(width, CalendarLayout::kColumns, column));
}

void CalendarDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    sizeCells();
}

bool CalendarDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The header's height is known only once the grid is laid out.
    if (watched == m_fgCal->viewport() && event->type() == QEvent::Resize)
        sizeCells();
    return QDialog::eventFilter(watched, event);
}

void CalendarDialog::chooseDay()
{
    try {
        // Grid rows count from 1 below the header row.
        const int row = m_fgCal->currentRow() + 1;
        if (row <= 0)
            return;
        const QTableWidgetItem *cell = m_fgCal->currentItem();
        const QString picked = pickedDateText(m_gridTag, cell ? cell->text() : QString());
        if (picked.isEmpty())
            return;
        m_lblDate->setText(picked);
        m_tag = picked;
        hide();
    } catch (...) {
        logError(u"fgCal_Click"_s);
    }
}

void CalendarDialog::stepMonth(int months, const QString &logName)
{
    try {
        const QDate shown = QDate::fromString(m_lblDate->text(), u"yyyy/MM/dd"_s);
        if (!shown.isValid())
            throw Error(u"型態不符合"_s, 13);
        showMonth(shown.addMonths(months));
    } catch (...) {
        logError(logName);
    }
}

void CalendarDialog::showPreviousMonth()
{
    stepMonth(-1, u"imgPrev_Click"_s);
}

void CalendarDialog::showNextMonth()
{
    stepMonth(1, u"imgNext_Click"_s);
}

} // namespace zelmora::gui
