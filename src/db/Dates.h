#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

namespace zelmora::db {

/// A date, or a text that reads as one ("YYYY/MM/DD" or "YYYY-MM-DD", with or
/// without a time part; "YYYY/M/D"). Invalid when it does not.
QDate readDate(const QString &text);

/// The display form of a date (format default gCalendar); empty when value is no date.
QString DBDateDisp(const QDate &value, const std::optional<QString> &format = std::nullopt);
QString DBDateDisp(const QString &value, const std::optional<QString> &format = std::nullopt);

/// The stored form "YYYY/MM/DD" of a display text under gCalendar; empty when it is no valid date.
QString DBDateSave(const QString &text);

/// The SQL date literal of the dialect ('2024/05/31 00:00:00', #…#, TO_DATE(…)), or NULL.
QString QuotDate(const QDate &value, const std::optional<QString> &provider = std::nullopt);
QString QuotDate(const QString &value, const std::optional<QString> &provider = std::nullopt);

/// An SQL text literal: apostrophes doubled, blanks trimmed, in apostrophes.
QString QuotStr(const QString &value);

/// The one-character weekday name, Monday "一" to Sunday "日"; empty when no date.
QString basBase_CWeekDay(const QDate &value);
QString basBase_CWeekDay(const QString &value);

/// The text padded with blanks or cut to width code-page bytes.
QString StrPadB(const QString &text, int width);

} // namespace zelmora::db
