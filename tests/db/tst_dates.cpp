/*
 * Data-driven QtTest cases pin down how the db date helpers read, display and store dates under a
 * DateStyle. They also cover how the helpers build SQL date and text literals, and how text is
 * padded to a byte width. Every case builds its style through style(), except dateLiterals, which
 * needs other quotes. init() sets the code page before each test so byte widths are counted the
 * same way. The round-trip tests chain displayDate, storedDateText, readDate and readDisplayDate
 * to check that what a field shows reads back as the date it was made from.
 */
#include "db/Dates.h"
#include "base/CodePage.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestDates : public QObject
{
    Q_OBJECT

private:
    // Builds a DateStyle from calendar pattern, separator and quote in that order. The quote is
    // always an apostrophe, so any sqlDate result built from this style comes out
    // apostrophe-quoted.
    static db::DateStyle style(const QString &calendar, const QString &sep = u"/"_s)
    {
        return {calendar, sep, u"'"_s};
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test function, so padBytes and codepage::byteWidth in byteWidths count
        // bytes under Big5 whatever an earlier test set. The expected widths below assume two
        // bytes for each Chinese character.
        codepage::setName(u"Big5"_s);
    }

    void readDateForms_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Expected values are UTC midnight unless the text carries a time. An invalid QDateTime()
        // marks text that must not parse, and its date() is an invalid QDate for the readDate
        // check.
        const QDateTime may31(QDate(2024, 5, 31), QTime(0, 0), Qt::UTC);
        QTest::newRow("stored form") << u"YYYY/MM/DD"_s << u"2024/05/31"_s << may31;
        QTest::newRow("dashes, one-digit month and day")
            << u"YYYY/MM/DD"_s << u"2024-5-3"_s << QDateTime(QDate(2024, 5, 3), QTime(0, 0), Qt::UTC);
        QTest::newRow("with time") << u"YYYY/MM/DD"_s << u"2024/05/31 13:45:07"_s
                                   << QDateTime(QDate(2024, 5, 31), QTime(13, 45, 7), Qt::UTC);
        QTest::newRow("time without seconds")
            << u"YYYY/MM/DD"_s << u"2024/05/31 9:05"_s << QDateTime(QDate(2024, 5, 31), QTime(9, 5), Qt::UTC);
        QTest::newRow("ISO text of a server timestamp")
            << u"YYYY/MM/DD"_s << u"2024-05-31T13:45:07.000"_s
            << QDateTime(QDate(2024, 5, 31), QTime(13, 45, 7), Qt::UTC);
        QTest::newRow("surrounding blanks") << u"YYYY/MM/DD"_s << u" 2024/05/31 "_s << may31;
        // ROC years are offset by 1911: 113 reads as 2024 and 89 as 2000. The two-digit YY form
        // reads 24 as 2024.
        QTest::newRow("ROC display form") << u"CC/MM/DD"_s << u"113/05/31"_s << may31;
        QTest::newRow("two-digit ROC display form")
            << u"CC/MM/DD"_s << u"89/12/12"_s << QDateTime(QDate(2000, 12, 12), QTime(0, 0), Qt::UTC);
        QTest::newRow("two-digit year display form") << u"YY/MM/DD"_s << u"24/05/31"_s << may31;
        // Without separators the ROC text still splits as year 113, month 05, day 31, so the
        // CCMMDD pattern is what tells the reader where the fields fall.
        QTest::newRow("ROC without separators") << u"CCMMDD"_s << u"1130531"_s << may31;
        // The rows that follow expect rejection, not correction. An impossible month or day, mixed
        // separators, day-first order and hour 25 all give an invalid result rather than a
        // rolled-over date.
        QTest::newRow("no month 13") << u"YYYY/MM/DD"_s << u"2024/13/01"_s << QDateTime();
        QTest::newRow("no 30 February") << u"YYYY/MM/DD"_s << u"2024/02/30"_s << QDateTime();
        QTest::newRow("mixed separators") << u"YYYY/MM/DD"_s << u"2024/05-31"_s << QDateTime();
        QTest::newRow("day first") << u"YYYY/MM/DD"_s << u"31/05/2024"_s << QDateTime();
        QTest::newRow("bad time") << u"YYYY/MM/DD"_s << u"2024/05/31 25:00"_s << QDateTime();
        QTest::newRow("empty") << u"YYYY/MM/DD"_s << QString() << QDateTime();
        // A three-digit year is only taken as ROC when the style's calendar is CC; under
        // YYYY/MM/DD the same text is rejected.
        QTest::newRow("ROC form under another calendar") << u"YYYY/MM/DD"_s << u"113/05/31"_s << QDateTime();
    }

    void readDateForms()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // Each row is checked twice: readDate must agree with the date part of readDateTime,
        // including giving an invalid date where the text is rejected.
        QCOMPARE(db::readDateTime(text, style(calendar)), expected);
        QCOMPARE(db::readDate(text, style(calendar)), expected.date());
    }

    // Without a style, readDate accepts year-first text with slashes or dashes and drops any time.
    // It rejects ROC years and dot separators. Passing a style with a dot separator makes the
    // dotted text readable.
    void defaultStyleReadsStoredAndIsoDatesOnly()
    {
        QCOMPARE(db::readDate(u"2024/05/31 13:45:07"_s), QDate(2024, 5, 31));
        QCOMPARE(db::readDate(u"2024-05-31"_s), QDate(2024, 5, 31));
        QCOMPARE(db::readDate(u"113/05/31"_s), QDate());
        QCOMPARE(db::readDate(u"2024.05.31"_s), QDate());
        QCOMPARE(db::readDate(u"2024.05.31"_s, style(u"YYYY/MM/DD"_s, u"."_s)), QDate(2024, 5, 31));
    }

    void displayForms_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("expected");
        const QDate may31(2024, 5, 31);
        QTest::newRow("default") << may31 << u"YYYY/MM/DD"_s << u"/"_s << u"2024/05/31"_s;
        QTest::newRow("default with dashes") << may31 << u"YYYY/MM/DD"_s << u"-"_s << u"2024-05-31"_s;
        QTest::newRow("two-digit year") << may31 << u"YY/MM/DD"_s << u"/"_s << u"24/05/31"_s;
        // The separator column replaces the pattern's slashes: CC/MM/DD with a dot shows
        // 2024-05-31 as 113.05.31.
        QTest::newRow("ROC with dots") << may31 << u"CC/MM/DD"_s << u"."_s << u"113.05.31"_s;
        // 1915 minus 1911 is ROC year 4, which is padded to 04 so the year stays two digits wide.
        QTest::newRow("ROC year padded to two digits")
            << QDate(1915, 1, 5) << u"CC/MM/DD"_s << u"/"_s << u"04/01/05"_s;
        QTest::newRow("ROC 89") << QDate(2000, 12, 12) << u"CC/MM/DD"_s << u"/"_s << u"89/12/12"_s;
        QTest::newRow("ROC without separators") << may31 << u"CCMMDD"_s << u"/"_s << u"1130531"_s;
        QTest::newRow("two-digit year without separators") << may31 << u"YYMMDD"_s << u"/"_s << u"240531"_s;
        // The separator only replaces slashes in full year-month-day patterns; YYYY/MM keeps its
        // slash even when the separator is a dot.
        QTest::newRow("year and month keep their slash") << may31 << u"YYYY/MM"_s << u"."_s << u"2024/05"_s;
        QTest::newRow("pattern") << may31 << u"YYYYMMDD"_s << u"/"_s << u"20240531"_s;
        // Pattern letters are replaced where they stand, while other characters, including the
        // dots and the Chinese suffix, pass through unchanged.
        QTest::newRow("pattern with other characters")
            << QDate(2024, 1, 2) << u"DD.MM.YY 年"_s << u"/"_s << u"02.01.24 年"_s;
        // An invalid date displays as a null QString, which compares equal to the null expected
        // value.
        QTest::newRow("no date") << QDate() << u"YYYY/MM/DD"_s << u"/"_s << QString();
    }

    void displayForms()
    {
        QFETCH(QDate, date);
        QFETCH(QString, calendar);
        QFETCH(QString, sep);
        QFETCH(QString, expected);
        QCOMPARE(db::displayDate(date, style(calendar, sep)), expected);
    }

    void saveForms_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // storedDateText turns shown text into the four-digit-year text that is saved; a null
        // QString in the expected column means the text is refused.
        QTest::newRow("stored form unchanged")
            << u"YYYY/MM/DD"_s << u"/"_s << u"2024/05/31"_s << u"2024/05/31"_s;
        // Under the four-digit calendar the text is saved with whatever separators it already has,
        // so dashes and dots survive.
        QTest::newRow("keeps its separators")
            << u"YYYY/MM/DD"_s << u"-"_s << u"2024-05-31"_s << u"2024-05-31"_s;
        QTest::newRow("display separator") << u"YYYY/MM/DD"_s << u"."_s << u"2024.05.31"_s << u"2024.05.31"_s;
        QTest::newRow("30 February") << u"YYYY/MM/DD"_s << u"/"_s << u"2024/02/30"_s << QString();
        // The four-digit form must be exactly 10 characters. 2024/2/3 is 8 long and is refused.
        // Because this form is not trimmed, a trailing blank makes 11 and is refused as well.
        QTest::newRow("short form is not 10 long") << u"YYYY/MM/DD"_s << u"/"_s << u"2024/2/3"_s << QString();
        QTest::newRow("trailing blank makes it 11 long")
            << u"YYYY/MM/DD"_s << u"/"_s << u"2024/05/31 "_s << QString();
        // ROC years gain 1911 and are always saved with slashes: 89 becomes 2000, 100 becomes
        // 2011, and dot-separated 113.05.31 saves as 2024/05/31.
        QTest::newRow("ROC 89") << u"CC/MM/DD"_s << u"/"_s << u"89/12/12"_s << u"2000/12/12"_s;
        QTest::newRow("three-digit ROC year") << u"CC/MM/DD"_s << u"/"_s << u"113/05/31"_s << u"2024/05/31"_s;
        QTest::newRow("ROC with display separator")
            << u"CC/MM/DD"_s << u"."_s << u"113.05.31"_s << u"2024/05/31"_s;
        QTest::newRow("ROC 100 is 2011") << u"CC/MM/DD"_s << u"/"_s << u"100/01/01"_s << u"2011/01/01"_s;
        QTest::newRow("ROC invalid day") << u"CC/MM/DD"_s << u"/"_s << u"113/02/30"_s << QString();
        // ROC text needs its separators in fixed places, so text without separators, with a
        // one-digit month, or with a four-digit year gives no stored text.
        QTest::newRow("ROC without separators") << u"CC/MM/DD"_s << u"/"_s << u"1130531"_s << QString();
        QTest::newRow("ROC separators out of place") << u"CC/MM/DD"_s << u"/"_s << u"113/5/31"_s << QString();
        QTest::newRow("ROC four-digit year") << u"CC/MM/DD"_s << u"/"_s << u"2024/05/31"_s << QString();
        // Two-digit years are trimmed and keep their own separators, and 24 becomes 2024. The
        // undated-separator form YYMMDD is refused even though displayDate produces it.
        QTest::newRow("two-digit year") << u"YY/MM/DD"_s << u"/"_s << u"24/05/31"_s << u"2024/05/31"_s;
        QTest::newRow("two-digit year keeps separators")
            << u"YY/MM/DD"_s << u"."_s << u"24.05.31"_s << u"2024.05.31"_s;
        QTest::newRow("two-digit year trimmed")
            << u"YY/MM/DD"_s << u"/"_s << u" 24/05/31 "_s << u"2024/05/31"_s;
        QTest::newRow("two-digit year invalid") << u"YY/MM/DD"_s << u"/"_s << u"24/02/30"_s << QString();
        QTest::newRow("no separators is no date") << u"YYMMDD"_s << u"/"_s << u"240531"_s << QString();
    }

    void saveForms()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, sep);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The read-back check swaps the style's separator for a slash so that Qt's fixed
        // yyyy/MM/dd parser can give the expected date.
        QCOMPARE(db::storedDateText(text, style(calendar, sep)), expected);
        // The reports read the stored form back, whatever separators it kept.
        if (!expected.isEmpty())
            QCOMPARE(db::readDate(expected, style(calendar, sep)),
                     QDate::fromString(QString(expected).replace(sep, u"/"_s), u"yyyy/MM/dd"_s));
    }

    void displayReadsBackToStoredForm_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::newRow("YYYY/MM/DD") << u"YYYY/MM/DD"_s;
        QTest::newRow("YY/MM/DD") << u"YY/MM/DD"_s;
        QTest::newRow("CC/MM/DD") << u"CC/MM/DD"_s;
    }

    // For each calendar, five dates are displayed and fed back through storedDateText, readDate
    // and readDisplayDate, and all three must recover the original date. The dates straddle
    // 2010/2011, where the ROC year grows from 99 to 100, and include 29 February 2024.
    void displayReadsBackToStoredForm()
    {
        QFETCH(QString, calendar);
        const db::DateStyle shownAs = style(calendar);
        for (const QDate &date : {QDate(2000, 12, 12), QDate(2010, 12, 31), QDate(2011, 1, 1),
                                  QDate(2024, 2, 29), QDate(2024, 5, 31)}) {
            const QString shown = db::displayDate(date, shownAs);
            QCOMPARE(db::storedDateText(shown, shownAs), date.toString(u"yyyy/MM/dd"_s));
            QCOMPARE(db::readDate(shown, shownAs), date);
            QCOMPARE(db::readDisplayDate(shown, shownAs), date);
        }
    }

    void dateLiterals_data()
    {
        QTest::addColumn<QString>("quot");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        const QDateTime may31(QDate(2024, 5, 31), QTime(0, 0), Qt::UTC);
        // sqlDate writes the date and time as yyyy/MM/dd HH:mm:ss inside the style's quote. A
        // TO_DATE quote instead wraps that text in a TO_DATE call with a matching format mask.
        QTest::newRow("apostrophe dialects") << u"'"_s << may31 << u"'2024/05/31 00:00:00'"_s;
        QTest::newRow("Access") << u"#"_s << may31 << u"#2024/05/31 00:00:00#"_s;
        QTest::newRow("Oracle dialect") << u"TO_DATE"_s << may31
                                        << u"TO_DATE('2024/05/31 00:00:00','YYYY/MM/DD HH24:MI:SS')"_s;
        QTest::newRow("time kept") << u"'"_s << QDateTime(QDate(2024, 5, 3), QTime(7, 8, 9), Qt::UTC)
                                   << u"'2024/05/03 07:08:09'"_s;
        // An invalid value gives bare NULL, never quoted, whatever quote the style has.
        QTest::newRow("no date is NULL unquoted") << u"'"_s << QDateTime() << u"NULL"_s;
        QTest::newRow("NULL whatever the quote") << u"#"_s << QDateTime() << u"NULL"_s;
    }

    void dateLiterals()
    {
        QFETCH(QString, quot);
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        const db::DateStyle quoted{u"YYYY/MM/DD"_s, u"/"_s, quot};
        QCOMPARE(db::sqlDate(value, quoted), expected);
        // The QDate overload must give the same literal as a midnight QDateTime, so it is only
        // compared for valid values whose time is midnight.
        if (value.isValid() && value.time() == QTime(0, 0))
            QCOMPARE(db::sqlDate(value.date(), quoted), expected);
    }

    void dateLiteralOfADisplayedDate()
    {
        // The reports quote the date that a field under any calendar shows.
        const db::DateStyle roc = style(u"CC/MM/DD"_s);
        // The ROC display 113/05/31 reads back as 2024-05-31 and is quoted in the four-digit form,
        // not in the ROC form the field shows.
        QCOMPARE(db::sqlDate(db::readDisplayDate(db::displayDate(QDate(2024, 5, 31), roc), roc), roc),
                 u"'2024/05/31 00:00:00'"_s);
        QCOMPARE(db::sqlDate(QDate(), roc), u"NULL"_s);
    }

    void textLiterals_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // sqlString trims spaces, doubles each apostrophe and wraps the result in apostrophes.
        // Only spaces count as blanks, so a leading tab survives, and both empty and null input
        // give two apostrophes.
        QTest::newRow("apostrophe doubled") << u"it's"_s << u"'it''s'"_s;
        QTest::newRow("blanks trimmed") << u"  x  "_s << u"'x'"_s;
        QTest::newRow("apostrophes and blanks") << u" O'Neil's "_s << u"'O''Neil''s'"_s;
        QTest::newRow("only an apostrophe") << u"'"_s << u"''''"_s;
        QTest::newRow("inner blanks kept") << u"a b"_s << u"'a b'"_s;
        QTest::newRow("tabs are not blanks") << u"\tx"_s << u"'\tx'"_s;
        QTest::newRow("Chinese") << u" 悠遊卡 "_s << u"'悠遊卡'"_s;
        QTest::newRow("empty") << u""_s << u"''"_s;
        QTest::newRow("null") << QString() << u"''"_s;
    }

    void textLiterals()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(db::sqlString(value), expected);
    }

    void weekdays_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // chineseWeekday returns one Chinese character for the weekday. The date comes through the
        // default readDate, so dashes and a trailing time are accepted, and an impossible date
        // yields a null QString.
        QTest::newRow("Monday") << u"2024/05/27"_s << u"一"_s;
        QTest::newRow("Friday") << u"2024/05/31"_s << u"五"_s;
        QTest::newRow("Saturday, dashes") << u"2024-06-01"_s << u"六"_s;
        QTest::newRow("Sunday") << u"2024/06/02"_s << u"日"_s;
        QTest::newRow("with time") << u"2024/05/29 23:59:59"_s << u"三"_s;
        QTest::newRow("no date") << u"2024/02/30"_s << QString();
    }

    void weekdays()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(db::chineseWeekday(db::readDate(value)), expected);
    }

    void byteWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // padBytes fits text into exactly width bytes of the code page. Three Chinese characters
        // take 6 bytes, so width 8 leaves two blanks; five take 10, so only four fit.
        QTest::newRow("3 Chinese in 8 gets 2 blanks") << u"營業額"_s << 8 << u"營業額  "_s;
        QTest::newRow("5 Chinese in 8 keeps 4") << u"信用卡付款"_s << 8 << u"信用卡付"_s;
        // A two-byte character that would cross the limit is dropped and blanks fill its place.
        // For example, ab plus one Chinese character is 4 bytes, so width 5 adds one blank; three
        // Chinese characters at width 7 likewise add one.
        QTest::newRow("split character dropped, blank in its place") << u"ab營業"_s << 5 << u"ab營 "_s;
        QTest::newRow("odd width after Chinese") << u"信用卡付款"_s << 7 << u"信用卡 "_s;
        QTest::newRow("mixed") << u"Visa卡"_s << 10 << u"Visa卡    "_s;
        QTest::newRow("ASCII cut") << u"abcdef"_s << 4 << u"abcd"_s;
        QTest::newRow("exact width") << u"現金"_s << 4 << u"現金"_s;
        // A character the code page cannot encode counts as one byte, so width 3 leaves two blanks
        // after it.
        QTest::newRow("outside the code page counts one byte") << u"😀"_s << 3 << u"😀  "_s;
        QTest::newRow("empty") << u""_s << 3 << u"   "_s;
        QTest::newRow("null") << QString() << 4 << u"    "_s;
        QTest::newRow("zero width") << u"現金"_s << 0 << u""_s;
    }

    void byteWidths()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString padded = db::padBytes(text, width);
        QCOMPARE(padded, expected);
        // Besides matching the exact text, the padded result must measure exactly width bytes in
        // the code page, which holds for zero and empty input too.
        QCOMPARE(codepage::byteWidth(padded), width);
    }
};

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
