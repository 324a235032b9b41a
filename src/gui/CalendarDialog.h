#pragma once

#include "CalendarLayout.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace zelmora::gui {

/// The calendar date picker: one month as a grid of days, weeks from Sunday.
/// One instance, hidden between uses, remembers the month it showed last.
class CalendarDialog : public QDialog
{
    Q_OBJECT

public:
    /// The one picker, created on first use.
    static CalendarDialog &instance();

    /// Shows the picker modally at the month drawn last; true when a day was
    /// clicked, which is then in pickedDate.
    bool pickDate();
    /// As pickDate(), at the date's month (today's when the date is invalid).
    bool pickDate(const QDate &date);
    /// As pickDate(), at the month of the text read as a date, else today's.
    bool pickDate(const QString &date);

    /// Draws the month of date and selects its day.
    void showMonth(const QDate &date);

    /// The date chosen by the last successful pick.
    QDate pickedDate;

    /// The chosen date "YYYY/MM/DD" once a day is clicked; empty while a pick is open.
    QString chosenDateText() const { return m_chosenDate; }
    /// The month shown, "YYYY/MM".
    QString shownMonthText() const { return m_shownMonth; }

    /// A click on the grid's current cell.
    void chooseDay();
    void showPreviousMonth();
    void showNextMonth();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CalendarDialog(QWidget *parent = nullptr);
    bool pick(const std::optional<QDate> &date);
    void stepMonth(int months, const QString &logName);
    void sizeCells();

    QToolButton *m_previousMonthButton;
    QLabel *m_monthTitle;
    QToolButton *m_nextMonthButton;
    QLabel *m_dateLabel;
    QPushButton *m_leaveButton;
    QTableWidget *m_dayGrid;

    QString m_chosenDate;
    QString m_shownMonth;
    int m_weekRowDivisor = 6;
};

} // namespace zelmora::gui
