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
    /// clicked, which is then in DATEPICKED.
    bool pickDate();
    /// As pickDate(), at the date's month (today's when the date is invalid).
    bool pickDate(const QDate &date);
    /// As pickDate(), at the month of the text read as a date, else today's.
    bool pickDate(const QString &date);

    /// Draws the month of date and selects its day.
    void showMonth(const QDate &date);

    /// The date chosen by the last successful pick.
    QDate DATEPICKED;

    /// The chosen date "YYYY/MM/DD" once a day is clicked; empty while a pick is open.
    QString tag() const { return m_tag; }
    /// The month shown, "YYYY/MM".
    QString gridTag() const { return m_gridTag; }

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

    QToolButton *m_imgPrev;
    QLabel *m_label1;
    QToolButton *m_imgNext;
    QLabel *m_lblDate;
    QPushButton *m_cmdExit;
    QTableWidget *m_fgCal;

    QString m_tag;
    QString m_gridTag;
    int m_weekRowDivisor = 6;
};

} // namespace zelmora::gui
