#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace zelmora::db {

/// How dates are shown and written into SQL: the calendar ("YYYY/MM/DD",
/// "CC/MM/DD", "YY/MM/DD", ...), its separator and the dialect's date quote
/// ("'", "#", or "TO_DATE").
struct DateStyle
{
    QString calendar = QStringLiteral("YYYY/MM/DD");
    QString separator = QStringLiteral("/");
    QString quote = QStringLiteral("'");
};

/// The display form of a date under the style; empty when value is no date.
QString displayDate(const QDate &value, const DateStyle &style);
/// The SQL date literal of a date (midnight) under the style's quote
/// ('2024/05/31 00:00:00', #…#, TO_DATE(…)), or NULL.
QString sqlDate(const QDate &value, const DateStyle &style);
QString sqlDate(const QDateTime &value, const DateStyle &style);

/// A date, or a text that reads as one: "YYYY/MM/DD" or "YYYY-MM-DD" with one-
/// or two-digit month and day and an optional time part ("hh:mm[:ss[.zzz]]",
/// after a blank or a "T"), the same with the style's separator, or the display
/// form of the style's calendar as displayDate writes it. Invalid when it does
/// not read as a date. The default style reads the stored form and ISO dates.
QDate readDate(const QString &text, const DateStyle &style = {});
/// As readDate, keeping the time part (midnight when there is none).
QDateTime readDateTime(const QString &text, const DateStyle &style = {});

/// The stored form "YYYY/MM/DD" of a display text under the style's calendar;
/// empty when it is no valid date.
QString storedDateText(const QString &text, const DateStyle &style);
/// The date a display text under the style's calendar shows; invalid when it is no valid date.
QDate readDisplayDate(const QString &text, const DateStyle &style);

/// A date in the display form and what that form reads back as. A calendar
/// cannot show every date as itself: under a two-digit year 1999/12/31 shows
/// as "99/12/31", which reads as 2099/12/31; a report would name a day it is
/// not about.
struct ShownDate
{
    QString shown;
    QDate readBack; ///< invalid when the shown form is no date
    bool faithful(const QDate &date) const { return readBack == date; }
};
ShownDate showDate(const QDate &date, const DateStyle &style);

/// An SQL text literal: apostrophes doubled, blanks trimmed, in apostrophes.
QString sqlString(const QString &value);

/// The one-character weekday name, Monday "一" to Sunday "日"; empty when no date.
QString chineseWeekday(const QDate &value);

/// The text padded with blanks or cut to width code-page bytes. A double-byte
/// character that the cut would split is dropped and its place filled with a
/// blank, so the result is always width bytes wide.
QString padBytes(const QString &text, int width);

} // namespace zelmora::db
