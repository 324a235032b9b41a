#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace zelmora::gui {

/// One month of the calendar picker as its grid shows it: a header row and
/// six week rows, weeks from Sunday. Row 0 is the header row; rows 1 to 6 hold
/// the days as their number with one leading blank, other cells are empty.
struct CalendarLayout
{
    static constexpr int kColumns = 7;
    static constexpr int kWeekRows = 6;

    std::array<std::array<QString, kColumns>, kWeekRows + 1> cells;
    /// The cell of the date the month was drawn for.
    int selectedRow = 0;
    int selectedColumn = 0;
    /// The week row that holds the last day of the month (4, 5 or 6).
    int lastRow = 0;
    /// The month shown, "YYYY/MM" (the grid's tag).
    QString monthTag;
    /// The date drawn for, "YYYY/MM/DD".
    QString dateText;
    /// "2024年 3月".
    QString title;

    /// The week rows share the grid's height below the header row by 5 when
    /// the month ends in row 5 or above, by 6 when it reaches row 6.
    int weekRowDivisor() const { return lastRow >= kWeekRows ? kWeekRows : kWeekRows - 1; }
    int weekRowHeight(int gridHeight, int headerHeight) const
    {
        return (gridHeight - headerHeight) / weekRowDivisor();
    }
};

/// The header captions "週日" to "週六".
QStringList weekdayCaptions();

/// Lays out the month of date with date's day selected.
CalendarLayout layoutMonth(const QDate &date);

/// The date a click on a day cell picks, "YYYY/MM/DD", from the month tag and
/// the cell's text; empty for an empty cell.
QString pickedDateText(const QString &monthTag, const QString &cellText);

} // namespace zelmora::gui
