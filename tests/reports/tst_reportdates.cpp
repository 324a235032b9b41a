/*
 * Data-driven checks of two report date helpers: the default dates derived from a business day,
 * and the date range one month step away from a begin date. Runs without a GUI.
 */
#include "reports/ReportDates.h"

#include <QTest>

using namespace zelmora;

class TestDateLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The operating date is the day before the business day. The default range runs from the first
    // of that date's month to the date itself, so a business day on the first of a month covers
    // the whole previous month.
    void defaultDates_data()
    {
        QTest::addColumn<QDate>("business");
        QTest::addColumn<QDate>("opDate");
        QTest::addColumn<QDate>("dateB");
        QTest::addColumn<QDate>("dateE");
        QTest::newRow("first of month covers the whole previous month")
            << QDate(2024, 3, 1) << QDate(2024, 2, 29) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("mid month runs from the first to yesterday")
            << QDate(2024, 3, 15) << QDate(2024, 3, 14) << QDate(2024, 3, 1) << QDate(2024, 3, 14);
        QTest::newRow("new year falls back into December")
            << QDate(2024, 1, 1) << QDate(2023, 12, 31) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    }
    void defaultDates()
    {
        QFETCH(QDate, business);
        const reports::DefaultDates dates = reports::defaultDates(business);
        // opDateShift holds the business day itself, not the day before.
        QCOMPARE(dates.opDateShift, business);
        QTEST(dates.opDate, "opDate");
        QTEST(dates.dateB, "dateB");
        QTEST(dates.dateE, "dateE");
    }

    // The new begin is begin moved by step months, clamped to that month's last day. The end is
    // the day before the new begin moved one more month: 2024/01/31 + 1 gives 2024/02/29, and
    // 2024/03/29 − 1 day = 2024/03/28.
    void stepMonth_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDate>("newBegin");
        QTest::addColumn<QDate>("newEnd");
        QTest::newRow("first, forward") << QDate(2024, 3, 1) << 1 << QDate(2024, 4, 1) << QDate(2024, 4, 30);
        QTest::newRow("first, back into leap February")
            << QDate(2024, 3, 1) << -1 << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("31st, forward clamps to the 29th")
            << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29) << QDate(2024, 3, 28);
        QTest::newRow("31st, back across the year")
            << QDate(2024, 1, 31) << -1 << QDate(2023, 12, 31) << QDate(2024, 1, 30);
        QTest::newRow("non-leap February end")
            << QDate(2023, 1, 30) << 1 << QDate(2023, 2, 28) << QDate(2023, 3, 27);
    }
    void stepMonth()
    {
        QFETCH(QDate, begin);
        QFETCH(int, step);
        const reports::DateRange range = reports::stepMonth(begin, step);
        QTEST(range.begin, "newBegin");
        QTEST(range.end, "newEnd");
    }
};

QTEST_GUILESS_MAIN(TestDateLogic)
#include "tst_reportdates.moc"
