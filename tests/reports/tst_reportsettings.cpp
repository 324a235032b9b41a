/*
 * Tests how startup::loadReportSettings fills app().report from the sales database's xxPARAM rows
 * and from app().start. It covers the view-rate percent from StoreViewRate, the one-decimal mode
 * from the amount format, and the ShiftReportByPOSID flag. Each test row gets fresh globals and a
 * new temporary SQLite sales file, made shared, in init. cleanup drops both, so a parameter
 * written in one row is gone in the next.
 */
#include "startup/ReportSettings.h"
#include "base/AppState.h"
#include "base/UiServices.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestReportSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;
    std::optional<support::SalesFixture> m_sales;

    // This writes through the fixture, so it works only after init has emplaced m_sales.
    void setParam(const QString &id, const QString &value) { m_sales->param(id, value); }

private Q_SLOTS:
    void init()
    {
        m_globals.emplace(&m_ui);
        // The error file goes into this run's temporary dir, and "#,##0" is the default amount
        // format that oneDecimalMode expects to leave one-decimal mode off.
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().start.amountFormat = u"#,##0"_s;
        m_sales.emplace(support::SalesFixture::createFile(m_dir.filePath(u"sales.db"_s)));
        m_sales->makeShared();
    }
    void cleanup()
    {
        m_globals.reset();
        m_sales.reset();
    }

    void viewRate_data()
    {
        QTest::addColumn<QString>("stored"); // null: no parameter row
        QTest::addColumn<int>("percent");
        // Rows show the conversion: the leading number is taken ("70%" gives 70, "abc" gives 0),
        // and it is rounded half up (85.4 gives 85, 99.5 gives 100, -20.5 gives -20). The result
        // is capped at 100 but has no lower limit.
        QTest::newRow("absent gives 100") << QString() << 100;
        QTest::newRow("empty value counts as absent") << u""_s << 100;
        QTest::newRow("above 100 is limited") << u"150"_s << 100;
        QTest::newRow("80") << u"80"_s << 80;
        QTest::newRow("85.4 rounds down") << u"85.4"_s << 85;
        QTest::newRow("99.5 rounds up") << u"99.5"_s << 100;
        QTest::newRow("leading number of a text") << u"70%"_s << 70;
        QTest::newRow("no number gives 0") << u"abc"_s << 0;
        QTest::newRow("negative is not limited") << u"-20"_s << -20;
        QTest::newRow("negative rounds half up") << u"-20.5"_s << -20;
    }
    void viewRate()
    {
        QFETCH(QString, stored);
        // A null value writes no row at all. The empty string writes a row with an empty value,
        // and both must give 100.
        if (!stored.isNull())
            setParam(u"StoreViewRate"_s, stored);
        // The value 12345 shows that loading overwrites the field instead of keeping what was
        // there.
        app().report.viewRatePercent = 12345;
        startup::loadReportSettings();
        QTEST(app().report.viewRatePercent, "percent");
    }

    void oneDecimalMode_data()
    {
        QTest::addColumn<QString>("amountFormat");
        QTest::addColumn<int>("oneDecimal");
        // The format counts only when it is "General Number", compared without regard to case.
        // "General" or the default "#,##0" leaves the mode at 0.
        QTest::newRow("as written") << u"General Number"_s << 1;
        QTest::newRow("small letters") << u"general number"_s << 1;
        QTest::newRow("capitals") << u"GENERAL NUMBER"_s << 1;
        QTest::newRow("default format") << u"#,##0"_s << 0;
        QTest::newRow("another named format") << u"General"_s << 0;
    }
    void oneDecimalMode()
    {
        QFETCH(QString, amountFormat);
        app().start.amountFormat = amountFormat;
        startup::loadReportSettings();
        QTEST(app().report.oneDecimal, "oneDecimal");
    }

    void shiftReportByPosId()
    {
        // The "?" shows that a missing parameter resets the flag to "N". After a "y" is stored, a
        // second load returns it upper-cased as "Y".
        app().report.ShiftReportByPOSID = u"?"_s;
        startup::loadReportSettings();
        QCOMPARE(app().report.ShiftReportByPOSID, u"N"_s);

        setParam(u"ShiftReportByPOSID"_s, u"y"_s);
        startup::loadReportSettings();
        QCOMPARE(app().report.ShiftReportByPOSID, u"Y"_s);
    }
};

QTEST_GUILESS_MAIN(TestReportSettings)
#include "tst_reportsettings.moc"
