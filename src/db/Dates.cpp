/*
 * Converts dates between text and QDate/QDateTime under a DateStyle, and builds SQL literals.
 * Reading tries the year-first general form first (with the style's separator allowed), then the
 * display form of the style's calendar. displayDate writes that calendar form. storedDateText
 * turns display text back into year-first text, which readDisplayDate then reads, and showDate
 * pairs a shown text with what it reads back as. The rest are helpers: SQL text literals, weekday
 * names, and padding to a code-page byte width.
 */
#include "Dates.h"

#include "base/CodePage.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

const QString kStoredPattern = u"yyyy/MM/dd"_s;

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// A number of at least two digits, as the ROC year is written.
QString atLeastTwoDigits(int n)
{
    // Keeps the sign outside the padding: 2 gives "02", 113 gives "113", -5 gives "-05".
    return n < 0 ? u"-"_s + twoDigits(-n) : twoDigits(n);
}

QString rocYear(int gregorianYear)
{
    // The ROC year is the Gregorian year minus 1911: 2024 gives "113", 1915 gives "04", 1900 gives
    // "-11".
    return atLeastTwoDigits(gregorianYear - 1911);
}

// VB's Trim: only blanks, not tabs or line breaks.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString generalPattern(const QString &separators)
{
    // Group 2 captures the first separator and \2 requires the second to be the same, so
    // "2024/05-31" fails. Groups 5 to 8 are hour, minutes, seconds and fraction. The separators go
    // inside a character class, so callers pass them already escaped ("/\\-").
    return u"^(\\d{4})(["_s + separators +
           u"])(\\d{1,2})\\2(\\d{1,2})"
           u"(?:(?: +|T)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?)?$"_s;
}

// "YYYY/M/D" with "/" or "-" (or the extra separator), optionally followed by a time.
QDateTime parseGeneral(const QString &text, const QString &extraSep = {})
{
    // Built once for "/" and "-". Any other separator builds a fresh expression on each call.
    static const QRegularExpression common(generalPattern(u"/\\-"_s));
    // "/" and "-" are already in the class, so they need no rebuild.
    const bool extra = !extraSep.isEmpty() && extraSep != u"/"_s && extraSep != u"-"_s;
    const QRegularExpression pattern =
        extra ? QRegularExpression(generalPattern(u"/\\-"_s + QRegularExpression::escape(extraSep))) : common;
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    // QDate refuses impossible days such as 2024/02/30, and the function then returns a null
    // QDateTime.
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    // Group 8, the fraction, is matched but not read, so "2024-05-31T08:15:30.5" yields 08:15:30.
    if (m.hasCaptured(5)) {
        time =
            QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.hasCaptured(7) ? m.captured(7).toInt() : 0);
        if (!time.isValid())
            return {};
    }
    // UTC, so no local time-zone shift moves the day.
    return QDateTime(date, time, Qt::UTC);
}

// The inverse of displayDate for the style's calendar, so that a date field's
// text reads as the date it shows.
QDate parseDisplay(const QString &text, const DateStyle &style)
{
    // Each calendar gets an anchored pattern and a base added to the first group. "YY" forms add
    // 2000, so "99/12/31" reads as 2099/12/31. "CC" forms add 1911, so "113/05/31" reads as
    // 2024/05/31. Calendars with no branch here, "YYYY/MM" and free patterns among them, give an
    // invalid date.
    const QString &cal = style.calendar;
    const QString s = QRegularExpression::escape(style.separator);
    QString pattern;
    int yearBase = 0;
    if (cal == u"YYYY/MM/DD"_s) {
        pattern = u"^(\\d{4})"_s + s + u"(\\d{1,2})"_s + s + u"(\\d{1,2})$"_s;
    } else if (cal == u"YY/MM/DD"_s) {
        pattern = u"^(\\d{2})"_s + s + u"(\\d{1,2})"_s + s + u"(\\d{1,2})$"_s;
        yearBase = 2000;
    } else if (cal == u"CC/MM/DD"_s) {
        pattern = u"^(\\d{2,3})"_s + s + u"(\\d{1,2})"_s + s + u"(\\d{1,2})$"_s;
        yearBase = 1911;
    } else if (cal == u"CCMMDD"_s) {
        pattern = u"^(\\d{2,3})(\\d{2})(\\d{2})$"_s;
        yearBase = 1911;
    } else if (cal == u"YYMMDD"_s) {
        pattern = u"^(\\d{2})(\\d{2})(\\d{2})$"_s;
        yearBase = 2000;
    } else {
        return {};
    }
    const auto m = QRegularExpression(pattern).match(text);
    if (!m.hasMatch())
        return {};
    // An out-of-range month or day leaves the QDate invalid.
    return QDate(yearBase + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool isValidDateText(const QString &text, const DateStyle &style)
{
    return parseGeneral(text, style.separator).isValid();
}

// The last branch of displayDate: YYYY, YY, MM and DD (in either case) stand for
// the date's parts; every other character stands as it is.
QString formatWithPattern(const QDate &date, const QString &pattern)
{
    QString out;
    // At each position "YYYY" is tried before "YY". So with "DD.MM.YYYY", 2024/05/31 becomes
    // "31.05.2024", while "YYY" gives "24Y".
    for (qsizetype i = 0; i < pattern.size();) {
        const QString rest = pattern.mid(i, 4);
        if (rest.compare(u"YYYY"_s, Qt::CaseInsensitive) == 0) {
            out += QString::number(date.year()).rightJustified(4, u'0');
            i += 4;
        } else if (rest.left(2).compare(u"YY"_s, Qt::CaseInsensitive) == 0) {
            out += twoDigits(date.year() % 100);
            i += 2;
        } else if (rest.left(2).compare(u"MM"_s, Qt::CaseInsensitive) == 0) {
            out += twoDigits(date.month());
            i += 2;
        } else if (rest.left(2).compare(u"DD"_s, Qt::CaseInsensitive) == 0) {
            out += twoDigits(date.day());
            i += 2;
        } else {
            out += pattern.at(i);
            ++i;
        }
    }
    return out;
}

} // namespace

QDateTime readDateTime(const QString &text, const DateStyle &style)
{
    // This trims all whitespace, while storedDateText trims blanks only.
    const QString t = text.trimmed();
    // With the date separator too: storedDateText keeps the separators it was given.
    const QDateTime general = parseGeneral(t, style.separator);
    if (general.isValid())
        return general;
    const QDate display = parseDisplay(t, style);
    // A display form carries no time, so the result is midnight.
    return display.isValid() ? QDateTime(display, QTime(0, 0), Qt::UTC) : QDateTime();
}

QDate readDate(const QString &text, const DateStyle &style)
{
    return readDateTime(text, style).date();
}

QString displayDate(const QDate &value, const DateStyle &style)
{
    if (!value.isValid())
        return {};
    // Years are zero-padded to four digits (year 800 gives "0800"). The compact forms take no
    // separator: 2024/05/31 gives "240531" under YYMMDD and "1130531" under CCMMDD. "YYYY/MM"
    // always uses "/".
    const int y = value.year();
    const QString mm = twoDigits(value.month());
    const QString dd = twoDigits(value.day());
    const QString &fmt = style.calendar;
    const QString &sep = style.separator;
    if (fmt == u"CCMMDD"_s)
        return rocYear(y) + mm + dd;
    if (fmt == u"YYYY/MM"_s)
        return QString::number(y).rightJustified(4, u'0') + u"/"_s + mm;
    if (fmt == u"YYMMDD"_s)
        return twoDigits(y % 100) + mm + dd;
    if (fmt == u"CC/MM/DD"_s)
        return rocYear(y) + sep + mm + sep + dd;
    if (fmt == u"YYYY/MM/DD"_s)
        return QString::number(y).rightJustified(4, u'0') + sep + mm + sep + dd;
    if (fmt == u"YY/MM/DD"_s)
        return twoDigits(y % 100) + sep + mm + sep + dd;
    // Any other calendar string is taken as a pattern for formatWithPattern.
    return formatWithPattern(value, fmt);
}

ShownDate showDate(const QDate &date, const DateStyle &style)
{
    const QString shown = displayDate(date, style);
    // Reads back through readDisplayDate, as a user's typed text would be, not through
    // parseDisplay.
    return {shown, readDisplayDate(shown, style)};
}

QString storedDateText(const QString &text, const DateStyle &style)
{
    // The CC branch checks the raw length: "13/05/31" has 8 characters and "113/05/31" has 9. Each
    // separator may be the style's own, "/" or "-".
    const QString t = trimBlanks(text);
    const QString &cal = style.calendar;
    if (cal == u"CC/MM/DD"_s) {
        // Two-digit ROC years (up to 2010) and three-digit ones (2011 on).
        if (text.size() != 8 && text.size() != 9)
            return {};
        static const QRegularExpression pattern(u"^(\\d{2,3})(.)(\\d{2})(.)(\\d{2})$"_s);
        const auto m = pattern.match(t);
        if (!m.hasMatch())
            return {};
        const QString &sep = style.separator;
        for (const QString &found : {m.captured(2), m.captured(4)}) {
            if (found != sep && found != u"/"_s && found != u"-"_s)
                return {};
        }
        const QDate date(m.captured(1).toInt() + 1911, m.captured(3).toInt(), m.captured(5).toInt());
        return date.isValid() ? date.toString(kStoredPattern) : QString();
    }
    // The text is returned as trimmed, separators included, once the general form accepts it.
    if (cal == u"YYYY/MM/DD"_s) {
        if (text.size() != 10)
            return {};
        return isValidDateText(t, style) ? t : QString();
    }
    // Every other calendar is assumed to have a two-digit year of this century: "24/05/31" becomes
    // "2024/05/31". A compact "240531" becomes "20240531", which the general form does not accept,
    // so the result is empty.
    const QString candidate = u"20"_s + t;
    return isValidDateText(candidate, style) ? candidate : QString();
}

QDate readDisplayDate(const QString &text, const DateStyle &style)
{
    return readDate(storedDateText(text, style), style);
}

QString sqlDate(const QDateTime &value, const DateStyle &style)
{
    if (!value.isValid())
        return u"NULL"_s;
    // Always full seconds. For TO_DATE the mask matches this layout; any other quote wraps both
    // ends, e.g. "#2024/05/31 00:00:00#".
    const QString s = value.toString(u"yyyy/MM/dd HH:mm:ss"_s);
    if (style.quote == u"TO_DATE"_s)
        return u"TO_DATE('"_s + s + u"','YYYY/MM/DD HH24:MI:SS')"_s;
    return style.quote + s + style.quote;
}

QString sqlDate(const QDate &value, const DateStyle &style)
{
    return sqlDate(value.isValid() ? QDateTime(value, QTime(0, 0), Qt::UTC) : QDateTime(), style);
}

QString sqlString(const QString &value)
{
    QString text = value;
    // Apostrophes are doubled before blanks are trimmed.
    text.replace(u"'"_s, u"''"_s);
    return u"'"_s + trimBlanks(text) + u"'"_s;
}

QString chineseWeekday(const QDate &value)
{
    static const QString names[] = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
    if (!value.isValid())
        return {};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the -1.
    return names[value.dayOfWeek() - 1];
}

QString padBytes(const QString &text, int width)
{
    if (width <= 0)
        return {};
    try {
        // Keep whole characters while they fit; a double-byte character that
        // would straddle the cut is dropped and the padding fills its place.
        QString kept;
        int bytes = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is measured and kept as one character.
            qsizetype len = 1;
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                len = 2;
            const QString one = text.mid(i, len);
            // Any exception thrown in this loop ends up in the catch, which returns width blanks.
            const int w = codepage::byteWidth(one);
            if (bytes + w > width)
                break;
            kept += one;
            bytes += w;
            i += len - 1;
        }
        // Example with width 5, "AB" then two characters of two bytes each: A, B and the first of
        // them fill 4 bytes. The next would reach 6, so the loop stops, and one blank makes 5.
        return kept + QString(width - bytes, u' ');
    } catch (...) {
        return QString(width, u' ');
    }
}

} // namespace zelmora::db
