/*
 * Runs reports::runShiftReport and reports::addShiftSummary against a temporary SQLite sales
 * database, which SalesDb fills with OCHECK, ORDERI, SHIFT, xxCODE and xxPARAM rows. In init each
 * test row gets fresh globals, a settings file in a new temporary dir, a clock pinned to 22:15 on
 * kToday, and kToday as the business date. Tests then print through the print helper or call the
 * report directly. They check the returned figures, the receipt lines folded by lines(), and the
 * boxes, messages and captions that RecordingUi collected. The last tests compare a whole receipt
 * with a golden file, check every shift of a generated demo database, and run the batch command,
 * whose text output must match the preview.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include "db/Dialect.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "DemoData.h"
#include "db/Lookups.h"
#include "output/Devices.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "reports/ShiftReport.h"
#include "startup/ReportContextSetup.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "startup/ConnectionSetup.h"
#include "startup/ReportOutcomes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// kToday is also the business date init puts in app().suite.opDate and the date of the pinned
// clock. Undated checks therefore fall on it, and the print-time line shows it.
const QString kToday = u"2024/05/31"_s;
// Most reports go to the PDF device with default options, so no installed printer is needed.
// refusedWithoutAPrinter passes its own device name instead.
const reports::ReportOptions kPdf{output::kPdfDevice, {}};
// Rows on kYesterday must stay out of a kToday report.
const QString kYesterday = u"2024/05/30"_s;

// One OCHECK row. Its defaults describe a settled, non-voided check of shift 1, till WS01 and user
// U1 on kToday, and tests override only the fields they look at.
struct Check
{
    QString checkNo = {};
    QString opDate = kToday; ///< stored form; empty for NULL
    QString shift = u"1"_s;
    QString pos = u"WS01"_s;
    QString user = u"U1"_s;
    // add() writes checkAmt into both OrderAmt and CheckAmt.
    QString checkAmt = u"0"_s;
    QString cashAmt = u"0"_s;
    QString payType = {};
    // add() reads entries 0 to 3 for PayAmt1 to PayAmt4, so the list must keep four entries. The
    // report uses them for a check whose PayType is "X".
    QStringList payAmts = {u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    QString custTotal = u"1"_s;
    QString service = u"0"_s;
    QString discount = u"0"_s;
    QString tax = u"0"_s;
    QString deduct = u"0"_s;
    // A non-empty BillTime marks the check as settled. emptyShiftList and the golden test clear it
    // for a check the report must leave out.
    QString billTime = u"12:00"_s;
    // Any non-empty mark makes the check voided, and paymentTotals shows that voided checks still
    // count.
    QString delMark = {};
};

// One ORDERI row, tied to its check by checkNo, always with quantity 1.
struct Item
{
    QString checkNo;
    QString kpType; ///< department; "<null>" for NULL
    QString amt;
    QString price = {}; ///< the amount when empty
    // "NI" marks an advance receipt, which the department total and the department rows leave out.
    QString itemType = u""_s;
    QString name = u"品項"_s;
};

// A small sales database on a temporary SQLite file, opened as the shared connection.
class SalesDb
{
public:
    // The constructor makes the new file the shared connection and adds shift 1. Its name matches
    // the default shift-name field of the print helper.
    explicit SalesDb(const QString &path) : m_sales(support::SalesFixture::createFile(path))
    {
        m_sales.makeShared();
        addShift(u"1"_s, u"早班"_s);
    }

    void run(const QString &sql, const QVariantList &values = {}) { m_sales.exec(sql, values); }

    // Stored dates carry a midnight time, so kToday becomes "2024/05/31 00:00:00". An empty string
    // stores SQL NULL, which is an undated row.
    static QVariant dateValue(const QString &stored)
    {
        return stored.isEmpty() ? QVariant() : QVariant(stored + u" 00:00:00"_s);
    }

    void add(const Check &c)
    {
        // The twenty values are bound by position and must follow the column list. Deleting or
        // moving one shifts every later column.
        run(u"INSERT INTO OCHECK (CheckNo, OPDate, BillTime, ShiftID, POSID, UserID, CustTotal, OrderAmt,"
            " Service, Discount, DeductAmt, CashAmt, PayAmt1, PayAmt2, PayAmt3, PayAmt4, Tax, CheckAmt,"
            " PayType, DelMark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {c.checkNo, dateValue(c.opDate), c.billTime, c.shift, c.pos, c.user, c.custTotal, c.checkAmt,
             c.service, c.discount, c.deduct, c.cashAmt, c.payAmts.at(0), c.payAmts.at(1), c.payAmts.at(2),
             c.payAmts.at(3), c.tax, c.checkAmt, c.payType, c.delMark});
    }

    void add(const Item &i, const QString &opDate = kToday)
    {
        // "<null>" stores NULL in RefKPType, while an empty kpType stores an empty string. Tests
        // use the empty string for items without a department.
        const QVariant kpType = i.kpType == u"<null>"_s ? QVariant() : QVariant(i.kpType);
        // Price takes the amount when empty, so a plain item of -50 is also priced -50. A returned
        // item keeps a non-negative price with a negative amount.
        run(u"INSERT INTO ORDERI (RefCheckNo, OPDate, RefKPType, ItemType, ItemName, Price, Qty, Amt)"
            " VALUES (?, ?, ?, ?, ?, ?, 1, ?)"_s,
            {i.checkNo, dateValue(opDate), kpType, i.itemType, i.name, i.price.isEmpty() ? i.amt : i.price, i.amt});
    }

    void addShift(const QString &id, const QString &name)
    {
        // Every shift gets the same 08:00 to 16:00 window.
        run(u"INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE) VALUES (?, ?, '08:00', '16:00')"_s, {id, name});
    }

    void addCode(const QString &type, const QString &code, const QString &dscp)
    {
        // The tests put PayType codes here to name payment ways and KPType codes to name
        // departments.
        run(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES (?, ?, ?)"_s, {type, code, dscp});
    }

    void setParam(const QString &id, const QString &value)
    {
        run(u"INSERT OR REPLACE INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"_s, {id, value});
    }

private:
    support::SalesFixture m_sales;
};

// The document as receipt lines with runs of blanks folded, rules as "---".
QStringList lines(const output::ReportTarget &window)
{
    // simplified() trims each line and folds runs of blanks, so padded columns such as "1    WS01
    // 333" compare as "1 WS01 333".
    QStringList out;
    for (const output::ReceiptLine &line : output::receiptLines(window.page))
        out.append(line.rule ? u"---"_s : line.text.simplified());
    return out;
}

// The summary section of shift 1 of kToday alone, written where the page stands.
reports::ShiftSummaryFigures writeSummary(output::ReportTarget &window, const Decimal &checkTotal)
{
    // The caller must have started the page's document and must end it afterwards, because this
    // writes into the page as it stands.
    reports::ShiftRequest request;
    // The date is read with the current date style, the same way the print helper reads its date.
    request.businessDate = db::readDate(kToday, startup::dateStyle());
    request.shiftID = u"1"_s;
    output::ReportModel model;
    output::ModelBuilder builder(model);
    // These failures are not read afterwards. Tests look at summary.complete and summary.failed
    // instead.
    QList<Failure> failures;
    const reports::ShiftSummaryFigures summary =
        reports::addShiftSummary(builder, startup::reportContext(), request, checkTotal, failures);
    window.writeReport(model);
    return summary;
}

// For example, tills of 333, 333 and 334 add up to 1000. Tests compare this sum with the shift's
// check total.
Decimal sumOfTills(const reports::ShiftSummaryFigures &summary)
{
    Decimal sum;
    for (const reports::ShiftTillRow &row : summary.tills)
        sum += row.amount;
    return sum;
}

} // namespace

// Needed so that QList<Check> can be a data column in paymentTotals_data.
Q_DECLARE_METATYPE(Check)

class TestShiftReport : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so init can make a new dir for each row. cleanup resets m_db first, which
    // closes the database before the next init destroys the dir that holds its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // demoDatabaseShiftsAddUp and batchCommand reset this early to close sales.db before opening
    // the database another way.
    std::unique_ptr<SalesDb> m_db;
    RecordingUi m_ui;
    std::optional<support::GlobalsGuard> m_globals;

    // True when the report was written, as the window then shows it.
    bool print(output::ReportTarget &window, reports::ShiftReportFigures *figures = nullptr,
               const QString &shiftNameField = u"早班"_s, const QString &date = kToday)
    {
        // The request holds the business date, shift "1", an empty cashier and the shift-name
        // field. tellOutcome then shows the outcome on m_ui as the program would, so tests can
        // inspect boxes and captions. NoData and Refused both return false.
        const reports::ShiftOutcome outcome =
            reports::runShiftReport(startup::reportContext(), {db::readDate(date, startup::dateStyle()), u"1"_s, QString(), shiftNameField}, window, kPdf);
        startup::tellOutcome(outcome);
        if (figures)
            *figures = outcome.figures;
        return outcome.status == reports::ReportOutcome::Status::Done;
    }

    QString errorLog() const
    {
        QFile file(app().start.errorFile);
        // This is empty when the file cannot be opened, for example when nothing has been logged
        // yet.
        return file.open(QIODevice::ReadOnly) ? codepage::decode(file.readAll()) : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The guard starts with no UI; setUi installs m_ui below, after it has been emptied.
        m_globals.emplace();
        m_dir = std::make_unique<QTemporaryDir>();
        // The variable points into this row's temporary dir and is unset in cleanup. A setting
        // written by one row, such as the golden test's page length, does not reach the next row.
        qputenv("ZELMORA_SETTINGS", m_dir->filePath(u"settings.ini"_s).toLocal8Bit());
        app().start.calendar = u"YYYY/MM/DD"_s;
        app().start.dateSeparator = u"/"_s;
        app().start.amountFormat = u"#,##0"_s;
        app().start.errorFile = m_dir->filePath(u"ZELMORA.ERR"_s);
        app().start.logFile = m_dir->filePath(u"ZELMORA.LOG"_s);
        app().suite.opDate = kToday;
        app().suite.storeName = u"好味餐廳"_s;
        app().suite.posId = u"WS01"_s;
        app().suite.deductLabel = u"會員抵扣"_s;
        // A fresh RecordingUi for each row means boxes, messages and captions start empty.
        m_ui = RecordingUi{};
        setUi(&m_ui);
        // With this pinned clock, noChecksGiveTheMessageWindow can expect the exact line "印單時間:
        // 2024/05/31 22:15".
        setFixedNow(QDateTime(QDate(2024, 5, 31), QTime(22, 15)));
        // The database is created last, inside the dir just made.
        m_db = std::make_unique<SalesDb>(m_dir->filePath(u"sales.db"_s));
    }

    void cleanup()
    {
        m_db.reset();
        qunsetenv("ZELMORA_SETTINGS");
        m_globals.reset();
    }

    // Checks without a business date belong to the current business date, in
    // the shift list and in the section alike, whatever the display format.
    void undatedChecksOnlyOnCurrentBusinessDate_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("total");

        // The business date is 2010/05/31. On the 31st, undated A2 joins A1: 2 checks and 100 + 50
        // = 150. On the 30th only A3 counts: 1 check and 70. In the CC rows, 99/05/31 gives the
        // same results as 2010/05/31.
        QTest::newRow("current date") << u"YYYY/MM/DD"_s << u"2010/05/31"_s << 2 << 150;
        QTest::newRow("other date") << u"YYYY/MM/DD"_s << u"2010/05/30"_s << 1 << 70;
        QTest::newRow("current date, ROC calendar") << u"CC/MM/DD"_s << u"99/05/31"_s << 2 << 150;
        QTest::newRow("other date, ROC calendar") << u"CC/MM/DD"_s << u"99/05/30"_s << 1 << 70;
    }

    void undatedChecksOnlyOnCurrentBusinessDate()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, field);
        QFETCH(int, count);
        QFETCH(int, total);
        app().start.calendar = calendar;
        // Here the business date is moved off kToday, so undated A2 belongs to 2010/05/31.
        app().suite.opDate = u"2010/05/31"_s;
        m_db->add(Check{.checkNo = u"A1"_s, .opDate = u"2010/05/31"_s, .checkAmt = u"100"_s});
        m_db->add(Check{.checkNo = u"A2"_s, .opDate = QString(), .checkAmt = u"50"_s});
        m_db->add(Check{.checkNo = u"A3"_s, .opDate = u"2010/05/30"_s, .checkAmt = u"70"_s});
        m_db->add(Item{.checkNo = u"A1"_s, .kpType = u"1"_s, .amt = u"100"_s});
        m_db->add(Item{.checkNo = u"A2"_s, .kpType = u"1"_s, .amt = u"50"_s}, QString());
        m_db->add(Item{.checkNo = u"A3"_s, .kpType = u"1"_s, .amt = u"70"_s}, u"2010/05/30"_s);

        output::ReportTarget window;
        const reports::ShiftOutcome outcome =
            reports::runShiftReport(startup::reportContext(), {db::readDate(field, startup::dateStyle()), u" 1 "_s, QString(), u"早班"_s}, window, kPdf);
        QVERIFY(outcome.complete());
        const reports::ShiftReportFigures &figures = outcome.figures;
        QCOMPARE(figures.list.count, count);
        QCOMPARE(figures.list.checkTotal, Decimal(total));
        QVERIFY(figures.summary.complete);
        // The till rows and the department total must both equal the list's total. Since every
        // check's items match its amount, nothing is overpaid.
        QCOMPARE(sumOfTills(figures.summary), Decimal(total));
        QCOMPARE(figures.summary.departmentTotal, Decimal(total));
        QCOMPARE(figures.summary.overpayment, Decimal(0));
        // No error box may appear.
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void byPosIdCountsOnlyThisWorkstation()
    {
        // With "Y" only checks from app().suite.posId (WS01) count: one check, 2 customers, one
        // till and a department total of 100. With "N" both tills count: 2 checks and 100 + 900 =
        // 1000.
        app().report.ShiftReportByPOSID = u"Y"_s;
        m_db->add(Check{.checkNo = u"B1"_s, .pos = u"WS01"_s, .checkAmt = u"100"_s, .custTotal = u"2"_s});
        m_db->add(Check{.checkNo = u"B2"_s, .pos = u"WS02"_s, .checkAmt = u"900"_s, .custTotal = u"5"_s});
        m_db->add(Item{.checkNo = u"B1"_s, .kpType = u"1"_s, .amt = u"100"_s});
        m_db->add(Item{.checkNo = u"B2"_s, .kpType = u"1"_s, .amt = u"900"_s});

        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        QCOMPARE(figures.list.count, 1);
        QCOMPARE(figures.list.customers, Decimal(2));
        QCOMPARE(figures.summary.tills.size(), 1);
        QCOMPARE(figures.summary.tills.at(0).till, u"WS01"_s);
        QCOMPARE(figures.summary.departmentTotal, Decimal(100));

        app().report.ShiftReportByPOSID = u"N"_s;
        output::ReportTarget all;
        QVERIFY(print(all, &figures));
        QCOMPARE(figures.list.count, 2);
        QCOMPARE(figures.summary.tills.size(), 2);
        QCOMPARE(figures.summary.departmentTotal, Decimal(1000));
    }

    // At 50 % each till of 667 scales to 333 while the shift's 2001 scales to
    // 1000: the last till takes what scaling lost.
    void lastTillAbsorbsTheScalingRemainder()
    {
        // Three tills of 667 make 2001 for the shift.
        app().report.viewRatePercent = 50;
        const QStringList tills = {u"WS01"_s, u"WS02"_s, u"WS03"_s};
        for (const QString &till : tills)
            m_db->add(Check{.checkNo = till, .pos = till, .checkAmt = u"667"_s});

        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        QCOMPARE(figures.list.checkTotal, Decimal(1000));
        QCOMPARE(figures.summary.tills.size(), 3);
        QCOMPARE(figures.summary.tills.at(0).amount, Decimal(333));
        QCOMPARE(figures.summary.tills.at(1).amount, Decimal(333));
        // Each till shows 333, which sums to 999. The last till takes the missing 1 and shows 334,
        // so the till table still adds up to the shift's 1000.
        QCOMPARE(figures.summary.tills.at(2).amount, Decimal(334));
        const QStringList page = lines(window);
        QVERIFY(page.contains(u"1 WS01 333"_s));
        QVERIFY(page.contains(u"1 WS02 333"_s));
        QVERIFY(page.contains(u"1 WS03 334"_s));
        // The checkout total uses the "#,##0" format set in init, so 1000 shows as 1,000.
        QVERIFY(page.contains(u"POS結帳總額: 1,000"_s));
    }

    // Whatever a till's own sum, a lone till row shows the check total handed in.
    void singleTillShowsTheCheckTotal()
    {
        // C1's own amount is 1000, but the section receives 1234. The only till row shows the 1234
        // it was given, formatted as 1,234.
        m_db->add(Check{.checkNo = u"C1"_s, .checkAmt = u"1000"_s});
        output::ReportTarget window;
        // writeSummary does not start or end the document itself, so the test brackets it.
        window.page.startDocument();
        const reports::ShiftSummaryFigures summary =
            writeSummary(window, Decimal(1234));
        window.page.endDocument();
        QCOMPARE(summary.tills.size(), 1);
        QCOMPARE(summary.tills.at(0).amount, Decimal(1234));
        QVERIFY(lines(window).contains(u"1 WS01 1,234"_s));
    }

    void cashierReplacesTheTillColumn()
    {
        // The cashier field "amy" picks D1 and D2 across both tills, 100 + 200 = 300, and leaves
        // out bob's 400. The till column header becomes the cashier header.
        m_db->add(Check{.checkNo = u"D1"_s, .pos = u"WS01"_s, .user = u"amy"_s, .checkAmt = u"100"_s});
        m_db->add(Check{.checkNo = u"D2"_s, .pos = u"WS02"_s, .user = u"amy"_s, .checkAmt = u"200"_s});
        m_db->add(Check{.checkNo = u"D3"_s, .pos = u"WS02"_s, .user = u"bob"_s, .checkAmt = u"400"_s});
        output::ReportTarget window;
        const reports::ShiftOutcome outcome =
            reports::runShiftReport(startup::reportContext(), {db::readDate(kToday, startup::dateStyle()), u"1"_s, u"amy"_s, u"早班"_s}, window, kPdf);
        QVERIFY(outcome.complete());
        const reports::ShiftReportFigures &figures = outcome.figures;
        QCOMPARE(figures.list.checkTotal, Decimal(300));
        const QStringList page = lines(window);
        QVERIFY(page.contains(u"班別 收銀員 結帳金額"_s));
        QVERIFY(page.contains(u"1 amy 100"_s));
        QVERIFY(page.contains(u"1 amy 200"_s));
    }

    // A share is rounded half up to tenths and then shown whole, so 12.46 %
    // becomes 12.5 and then 13.
    void departmentShares_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("secondRow");

        // Shares are taken of the department sum. 100 of 300 is 33.3, shown as 33. 1246 of 10000
        // is 12.46, rounded to 12.5 and shown as 13, and 8754 goes 87.54 to 87.5 to 88. 40 of 1000
        // is 4.0, printed with two digits as "04%".
        QTest::newRow("thirds") << u"100"_s << u"200"_s << u"1-飲料 100 33%"_s << u"2-主餐 200 67%"_s;
        QTest::newRow("rounded twice") << u"1246"_s << u"8754"_s << u"1-飲料 1,246 13%"_s << u"2-主餐 8,754 88%"_s;
        QTest::newRow("small share") << u"40"_s << u"960"_s << u"1-飲料 40 04%"_s << u"2-主餐 960 96%"_s;
    }

    void departmentShares()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, firstRow);
        QFETCH(QString, secondRow);
        // The section looks departments up under "KPType", which finds "KPTYPE" too: codes compare without regard to case.
        m_db->addCode(u"KPType"_s, u"1"_s, u"飲料"_s);
        // The second code is stored under "KPTYPE" in capitals, yet its description still appears
        // in the row "2-主餐".
        m_db->addCode(u"KPTYPE"_s, u"2"_s, u"主餐"_s);
        m_db->add(Check{.checkNo = u"E1"_s, .checkAmt = u"10000"_s});
        m_db->add(Item{.checkNo = u"E1"_s, .kpType = u"1"_s, .amt = first});
        m_db->add(Item{.checkNo = u"E1"_s, .kpType = u"2"_s, .amt = second});
        output::ReportTarget window;
        QVERIFY(print(window));
        const QStringList page = lines(window);
        QVERIFY(page.contains(u"部門別 金額 比率"_s));
        QVERIFY2(page.contains(firstRow), qPrintable(page.join(u'\n')));
        QVERIFY2(page.contains(secondRow), qPrintable(page.join(u'\n')));
        // Every item has a department here, so no "其它" row may appear.
        QVERIFY(!page.join(u'\n').contains(u"其它"_s));
    }

    // Items without a department are left out of the list and shown as "其它";
    // with a department total of zero or below its share stays empty.
    void otherRow_data()
    {
        QTest::addColumn<QString>("listedAmt");
        QTest::addColumn<QString>("unlistedAmt");
        QTest::addColumn<QString>("otherRow");

        // The department total includes the unlisted item: 200 + 100 = 300, so 100 is 33.3 % and
        // shows as 33 %. Totals of -10 + 10 = 0 and -30 + 10 = -20 leave the share blank, which
        // prints as "10 %".
        QTest::newRow("share rounded down") << u"200"_s << u"100"_s << u"其它 100 33%"_s;
        QTest::newRow("zero department total") << u"-10"_s << u"10"_s << u"其它 10 %"_s;
        QTest::newRow("negative department total") << u"-30"_s << u"10"_s << u"其它 10 %"_s;
    }

    void otherRow()
    {
        QFETCH(QString, listedAmt);
        QFETCH(QString, unlistedAmt);
        QFETCH(QString, otherRow);
        m_db->add(Check{.checkNo = u"F1"_s, .checkAmt = u"300"_s});
        // A returned item: a non-negative price with a negative amount.
        m_db->add(Item{.checkNo = u"F1"_s, .kpType = u"1"_s, .amt = listedAmt, .price = u"10"_s});
        // An empty kpType means no department, so the item goes to the "其它" row.
        m_db->add(Item{.checkNo = u"F1"_s, .kpType = u""_s, .amt = unlistedAmt});
        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        QVERIFY(figures.summary.complete);
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY2(lines(window).contains(otherRow), qPrintable(lines(window).join(u'\n')));
    }

    // Items the department total leaves out (advance receipts typed "NI") are
    // left out of the department rows too, so the shares never pass 100 %.
    void departmentRowsCountWhatTheTotalCounts()
    {
        // G1 has 300 in department 1 plus a 200 advance receipt of type NI.
        m_db->add(Check{.checkNo = u"G1"_s, .checkAmt = u"500"_s});
        m_db->add(Item{.checkNo = u"G1"_s, .kpType = u"1"_s, .amt = u"300"_s});
        m_db->add(Item{.checkNo = u"G1"_s, .kpType = u"1"_s, .amt = u"200"_s, .itemType = u"NI"_s});
        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        QCOMPARE(figures.summary.departmentTotal, Decimal(300));
        Decimal listed;
        for (const auto &row : std::as_const(figures.summary.departments))
            listed += row.amount;
        QCOMPARE(listed, Decimal(300));
        // With no xxCODE description the row is labelled with the code and "部門". 300 of a 300
        // total shows as 100%, not 500 / 300.
        QVERIFY2(lines(window).contains(u"1部門 300 100%"_s), qPrintable(lines(window).join(u'\n')));
    }

    // The overpayment line and the deduction label's line come only with check deductions.
    void deductionLines_data()
    {
        QTest::addColumn<QString>("deduct");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // With no deduction, only the deduction total "扣抵合計: 0" shows. A deduction of 20 makes the
        // check 280 with 30 tax, which shows the overpayment 30 and the label's line at -20. An
        // empty label leaves a bare ": -20" line.
        QTest::newRow("no check deductions")
            << u"0"_s << u"會員抵扣"_s << QStringList{u"扣抵合計: 0"_s} << QStringList{u"溢收合計"_s, u"會員抵扣"_s};
        QTest::newRow("check deductions")
            << u"20"_s << u"會員抵扣"_s << QStringList{u"溢收合計: 30"_s, u"會員抵扣: -20"_s, u"扣抵合計: -20"_s}
            << QStringList{};
        QTest::newRow("empty label")
            << u"20"_s << QString() << QStringList{u"溢收合計: 30"_s, u": -20"_s} << QStringList{u"會員抵扣"_s};
    }

    void deductionLines()
    {
        QFETCH(QString, deduct);
        QFETCH(QString, label);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        app().suite.deductLabel = label;
        // Items of 300 less the deduction; 30 overpaid on top, kept as tax.
        const Decimal checkAmt = Decimal(300) - Decimal::fromText(deduct);
        m_db->add(Check{.checkNo = u"G1"_s, .checkAmt = checkAmt.toPlainString(), .tax = u"30"_s, .deduct = deduct});
        m_db->add(Item{.checkNo = u"G1"_s, .kpType = u"1"_s, .amt = u"300"_s});
        output::ReportTarget window;
        QVERIFY(print(window));
        const QStringList page = lines(window);
        for (const QString &line : present)
            QVERIFY2(page.contains(line), qPrintable(line));
        const QString all = page.join(u'\n');
        for (const QString &text : absent)
            QVERIFY2(!all.contains(text), qPrintable(text));
        // The label's line must come after the overpayment line.
        if (deduct != u"0"_s)
            QVERIFY(page.indexOf(label + u": -20"_s) > page.indexOf(u"溢收合計: 30"_s));
    }

    // Reconciliation: the POS checkout total is C; a shortfall lowers the deductions.
    void reconciliationChain()
    {
        // H1 has service 30, discount 20 and a check total of 280.
        m_db->add(Check{.checkNo = u"H1"_s, .checkAmt = u"280"_s, .service = u"30"_s, .discount = u"20"_s});
        m_db->add(Item{.checkNo = u"H1"_s, .kpType = u"1"_s, .amt = u"300"_s});
        m_db->add(Item{.checkNo = u"H1"_s, .kpType = u"1"_s, .amt = u"-50"_s, .name = u"折價"_s});
        m_db->add(Item{.checkNo = u"H1"_s, .kpType = u"NI"_s, .amt = u"40"_s, .name = u"預收"_s});
        m_db->add(Item{.checkNo = u"H1"_s, .kpType = u""_s, .amt = u"-15"_s, .name = u"支出雜費"_s});
        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        const reports::ShiftSummaryFigures &s = figures.summary;
        // The -50 item is priced -50 because its price falls back to its amount. It counts as
        // markdown, not as department sales. Gross adds service, 300 + 30 = 330, and net takes off
        // markdown and discount, 330 - 50 - 20 = 260.
        QCOMPARE(s.departmentTotal, Decimal(300));
        QCOMPARE(s.gross, Decimal(330));
        QCOMPARE(s.markdown, Decimal(-50));
        QCOMPARE(s.net, Decimal(260));
        QCOMPARE(s.advance, Decimal(40));
        QCOMPARE(s.expenses, Decimal(-15));
        // 280 - (-50 + 40 - 15 + 260) = 45 overpaid; deductions stay the markdowns.
        QCOMPARE(s.deduction, Decimal(-50));
        // The positive 45 leaves the deductions at the markdown of -50.
        QCOMPARE(s.overpayment, Decimal(45));
        const QStringList page = lines(window);
        QVERIFY(page.contains(u"服務費: 30"_s));
        QVERIFY(page.contains(u"營收總額: 330"_s));
        QVERIFY(page.contains(u"折價合計: -50"_s));
        QVERIFY(page.contains(u"折扣合計: -20"_s));
        QVERIFY(page.contains(u"營收淨額: 260"_s));
        QVERIFY(page.contains(u"預收代收: 40"_s));
        QVERIFY(page.contains(u"支出合計: -15"_s));
        QVERIFY(page.contains(u"POS結帳總額: 280"_s));

        output::ReportTarget shortWindow;
        // Only the check amount changes, so the items now exceed what was paid.
        m_db->run(u"UPDATE OCHECK SET CheckAmt = 200"_s);
        QVERIFY(print(shortWindow, &figures));
        // 200 - 235 = -35 lowers the deductions to -85.
        QCOMPARE(figures.summary.deduction, Decimal(-85));
        // A shortfall adds nothing to the overpayment line.
        QCOMPARE(figures.summary.overpayment, Decimal(0));
        QVERIFY(lines(shortWindow).contains(u"扣抵合計: -85"_s));
    }

    void summaryStartsOnANewPageAfterTheFirst()
    {
        m_db->add(Check{.checkNo = u"J1"_s, .checkAmt = u"100"_s});
        output::ReportTarget window;
        output::ReportPage &page = window.page;
        page.startDocument();
        // Filling until a second page exists means the document is already past its first page
        // when the summary starts.
        while (page.pageCount() < 2)
            page.writeParagraph(u"前文"_s);
        page.writeParagraph(u"最後一行"_s);
        writeSummary(window, Decimal(100));
        page.endDocument();
        // The last filler line stays on page 2, and the summary, from its print-time line on, must
        // open page 3.
        QCOMPARE(page.pageCount(), 3);
        for (const output::ReceiptLine &line : output::receiptLines(page)) {
            if (line.text.simplified() == u"最後一行"_s)
                QCOMPARE(line.page, 2);
            if (line.text.startsWith(u"印單時間: "_s))
                QCOMPARE(line.page, 3);
        }
    }

    void summaryOfASingleShortPageStaysOnIt()
    {
        m_db->add(Check{.checkNo = u"J2"_s, .checkAmt = u"100"_s});
        output::ReportTarget window;
        // A one-page report whose summary fits stays on that page. Only a document already past
        // its first page makes the summary start on a new one.
        QVERIFY(print(window));
        QCOMPARE(window.page.pageCount(), 1);
    }

    void noChecksGiveTheMessageWindow()
    {
        output::ReportTarget window;
        window.page.startDocument();
        const reports::ShiftSummaryFigures summary =
            writeSummary(window, Decimal(0));
        window.page.endDocument();
        // With no check the section is neither complete nor failed. It gives one 20-second message
        // instead of an error box.
        QVERIFY(!summary.complete);
        QVERIFY(!summary.failed);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.at(0).text, u"沒有當班交易資料"_s);
        QCOMPARE(m_ui.messages.at(0).seconds, 20);
        QVERIFY(m_ui.boxes.isEmpty());
        // The print time and the till table's header stay; nothing after them.
        const QStringList page = lines(window);
        // The first line is the print time from the pinned clock.
        QCOMPARE(page.value(0), u"印單時間: 2024/05/31 22:15"_s);
        QVERIFY(page.contains(u"班別 POSID 結帳金額"_s));
        QVERIFY(!page.contains(u"部門別 金額 比率"_s));
    }

    // Payment rule by PayType; the cash amount is what the check total leaves.
    void paymentTotals_data()
    {
        QTest::addColumn<QList<Check>>("checks");
        QTest::addColumn<QList<int>>("amounts"); // 1 to 4, other, cash, total

        // A PayType of 1 to 4 puts check less cash into that type. For example, 100 - 10 = 90, 200
        // - 20 = 180, 300 and 400 - 40 = 360 leave cash 1000 - 930 = 70.
        QTest::newRow("cash only") << QList<Check>{{.checkAmt = u"500"_s, .cashAmt = u"500"_s, .payType = u""_s}}
                                   << QList<int>{0, 0, 0, 0, 0, 500, 500};
        QTest::newRow("types 1 to 4") << QList<Check>{{.checkAmt = u"100"_s, .cashAmt = u"10"_s, .payType = u"1"_s},
                                                      {.checkAmt = u"200"_s, .cashAmt = u"20"_s, .payType = u"2"_s},
                                                      {.checkAmt = u"300"_s, .cashAmt = u"0"_s, .payType = u"3"_s},
                                                      {.checkAmt = u"400"_s, .cashAmt = u"40"_s, .payType = u"4"_s}}
                                      << QList<int>{90, 180, 300, 360, 0, 70, 1000};
        // PayType "X" takes PayAmt1 to PayAmt4 as stored, here 100, 0, 50 and 150, and cash gets
        // the remaining 200.
        QTest::newRow("several types")
            << QList<Check>{{.checkAmt = u"500"_s,
                             .cashAmt = u"200"_s,
                             .payType = u"X"_s,
                             .payAmts = {u"100"_s, u"0"_s, u"50"_s, u"150"_s}}}
            << QList<int>{100, 0, 50, 150, 0, 200, 500};
        // Any other PayType goes to "other", including lower-case "x": (500 - 100) + 60 = 460.
        QTest::newRow("other way") << QList<Check>{{.checkAmt = u"500"_s, .cashAmt = u"100"_s, .payType = u"7"_s},
                                                   {.checkAmt = u"60"_s, .cashAmt = u"0"_s, .payType = u"x"_s}}
                                   << QList<int>{0, 0, 0, 0, 460, 100, 560};
        // Cash is what the total leaves after the types: 1000 - 300 - 50 = 650. This holds even
        // though the rows store cash of 400 + 250.
        QTest::newRow("cash derived") << QList<Check>{{.checkAmt = u"700"_s, .cashAmt = u"400"_s, .payType = u"1"_s},
                                                      {.checkAmt = u"250"_s, .cashAmt = u"250"_s, .payType = u""_s},
                                                      {.checkAmt = u"50"_s, .cashAmt = u"0"_s, .payType = u"9"_s}}
                                      << QList<int>{300, 0, 0, 0, 50, 650, 1000};
        // A voided check still puts its 80 into type 2.
        QTest::newRow("voided checks count")
            << QList<Check>{{.checkAmt = u"80"_s, .cashAmt = u"0"_s, .payType = u"2"_s, .delMark = u"X"_s}}
            << QList<int>{0, 80, 0, 0, 0, 0, 80};
    }

    void paymentTotals()
    {
        QFETCH(QList<Check>, checks);
        QFETCH(QList<int>, amounts);
        m_db->addCode(u"PayType"_s, u"1"_s, u"信用卡"_s);
        m_db->addCode(u"PayType"_s, u"2"_s, u"禮券"_s);
        m_db->addCode(u"PayType"_s, u"3"_s, u"悠遊卡"_s);
        m_db->addCode(u"PayType"_s, u"4"_s, u"簽帳"_s);
        int n = 0;
        // Each row is copied so it can be numbered P1, P2 and so on without changing the test
        // data.
        for (Check check : checks) {
            check.checkNo = u"P%1"_s.arg(++n);
            m_db->add(check);
        }
        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        const reports::ShiftListTotals &t = figures.list;
        QCOMPARE(t.count, int(checks.size()));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(t.amounts[i], Decimal(amounts.at(i)));
        QCOMPARE(t.other, Decimal(amounts.at(4)));
        QCOMPARE(t.cash, Decimal(amounts.at(5)));
        QCOMPARE(t.checkTotal, Decimal(amounts.at(6)));

        const QStringList page = lines(window);
        // The expected lines use the "#,##0" format, which init sets as the amount format.
        QVERIFY(page.contains(u"現金收入 "_s + Decimal(amounts.at(5)).format(u"#,##0"_s)));
        QVERIFY(page.contains(u"信用卡 "_s + Decimal(amounts.at(0)).format(u"#,##0"_s)));
        QVERIFY(page.contains(u"簽帳 "_s + Decimal(amounts.at(3)).format(u"#,##0"_s)));
        QVERIFY(page.contains(u"其他合計 "_s + Decimal(amounts.at(4)).format(u"#,##0"_s)));
        QVERIFY(page.contains(u"營業總金額 "_s + Decimal(amounts.at(6)).format(u"#,##0"_s)));
    }

    // Amounts are scaled after summing, and the cash amount after scaling.
    void paymentTotalsScaledAfterSumming()
    {
        // At 80 % the type 1 sum of 202 gives 161, and the total of 211 gives 168. Cash is 168 -
        // 161 = 7. Scaling each 101 on its own could not give 161.
        app().report.viewRatePercent = 80;
        m_db->add(Check{.checkNo = u"Q1"_s, .checkAmt = u"101"_s, .payType = u"1"_s});
        m_db->add(Check{.checkNo = u"Q2"_s, .checkAmt = u"101"_s, .payType = u"1"_s});
        m_db->add(Check{.checkNo = u"Q3"_s, .checkAmt = u"9"_s, .cashAmt = u"9"_s});
        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        QCOMPARE(figures.list.amounts[0], Decimal(161));
        QCOMPARE(figures.list.checkTotal, Decimal(168));
        QCOMPARE(figures.list.cash, Decimal(7));
    }

    void countLine()
    {
        // Twelve checks, eleven with 3 customers and one with 2, give 33 + 2 = 35 customers.
        for (int i = 1; i <= 12; ++i)
            m_db->add(Check{.checkNo = u"R%1"_s.arg(i, 2, 10, QLatin1Char('0')),
                            .checkAmt = u"10"_s,
                            .custTotal = i <= 11 ? u"3"_s : u"2"_s});
        output::ReportTarget window;
        QVERIFY(print(window));
        QVERIFY(lines(window).contains(u"帳單共12筆, 總客數:35"_s));
    }

    void paymentTypeFourLine_data()
    {
        QTest::addColumn<QString>("name4");
        QTest::addColumn<QString>("payType");
        QTest::addColumn<QString>("expected"); // empty: no line between type 3 and other

        // The type 4 line appears when the type has a name or an amount. With no name the line is
        // just the amount, "100". With neither, "其他合計" follows type 3 directly.
        QTest::newRow("no name, no amount") << QString() << u""_s << QString();
        QTest::newRow("name, no amount") << u"簽帳"_s << u""_s << u"簽帳 0"_s;
        QTest::newRow("no name, an amount") << QString() << u"4"_s << u"100"_s;
    }

    void paymentTypeFourLine()
    {
        QFETCH(QString, name4);
        QFETCH(QString, payType);
        QFETCH(QString, expected);
        m_db->addCode(u"PayType"_s, u"3"_s, u"悠遊卡"_s);
        if (!name4.isEmpty())
            m_db->addCode(u"PayType"_s, u"4"_s, name4);
        m_db->add(Check{.checkNo = u"S1"_s, .checkAmt = u"100"_s, .payType = payType});
        output::ReportTarget window;
        QVERIFY(print(window));
        const QStringList page = lines(window);
        // The type 3 line shows 0 and must be found after the first line. The line after it is
        // either the expected type 4 line or "其他合計".
        const qsizetype third = page.indexOf(u"悠遊卡 0"_s);
        QVERIFY(third > 0);
        QVERIFY(page.value(third + 1 + (expected.isEmpty() ? 0 : 1)).startsWith(u"其他合計"_s));
        if (!expected.isEmpty())
            QCOMPARE(page.value(third + 1), expected);
    }

    // The heading and the foot: "SR" in any case is the day's cashier report;
    // Sign0213 replaces the handover line, also for "SR".
    void headingAndSignature_data()
    {
        QTest::addColumn<QString>("shiftNameField");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("foot"); // the line before the closing date line; empty for none

        // Sign0213 is trimmed before use. A value of blanks only counts as none, and for "SR" no
        // handover line is printed.
        const QString handover = u"交班: _______ 接班: _______"_s;
        QTest::newRow("shift") << u"早班"_s << QString() << u"交 班 表 - 早班"_s << handover;
        QTest::newRow("shift, signature") << u"早班"_s << u"  店長簽名  "_s << u"交 班 表 - 早班"_s << u"店長簽名"_s;
        QTest::newRow("SR") << u"SR"_s << QString() << u"日收銀報表"_s << QString();
        QTest::newRow("SR, signature") << u"SR"_s << u"店長簽名"_s << u"日收銀報表"_s << u"店長簽名"_s;
        QTest::newRow("sr in small letters") << u"sr"_s << QString() << u"日收銀報表"_s << QString();
        QTest::newRow("SR, blank signature") << u"Sr"_s << u"   "_s << u"日收銀報表"_s << QString();
    }

    void headingAndSignature()
    {
        QFETCH(QString, shiftNameField);
        QFETCH(QString, sign);
        QFETCH(QString, heading);
        QFETCH(QString, foot);
        if (!sign.isNull())
            m_db->setParam(u"Sign0213"_s, sign);
        m_db->add(Check{.checkNo = u"T1"_s, .checkAmt = u"100"_s});
        output::ReportTarget window;
        QVERIFY(print(window, nullptr, shiftNameField));
        const QStringList page = lines(window);
        // The first three lines are the heading, store name and business date. The last line
        // repeats the date with its weekday.
        QCOMPARE(page.value(0), heading);
        QCOMPARE(page.value(1), u"店名: 好味餐廳"_s);
        QCOMPARE(page.value(2), u"營業日期: 2024/05/31"_s);
        QCOMPARE(page.last(), u"營業日: 2024/05/31(五)"_s);
        const QString all = page.join(u'\n');
        // The handover line must appear only in the rows whose foot is that line.
        QCOMPARE(all.contains(u"交班: _______"_s), foot.startsWith(u"交班"_s));
        if (foot.isEmpty()) {
            // With no foot, the line before the closing date is the grand total or an empty line.
            QVERIFY(page.value(page.size() - 2).startsWith(u"營業總金額"_s)
                    || page.value(page.size() - 2).isEmpty());
        } else {
            QVERIFY(page.contains(foot.simplified()));
        }
    }

    void shiftNameFallsBackToTheId()
    {
        // Shift 9 has no SHIFT row and the name field is empty, so the heading falls back to the
        // ID "9".
        m_db->add(Check{.checkNo = u"U1"_s, .shift = u"9"_s, .checkAmt = u"100"_s});
        output::ReportTarget window;
        QVERIFY(reports::runShiftReport(startup::reportContext(), {db::readDate(kToday, startup::dateStyle()), u"9"_s, QString(), QString()}, window, kPdf).complete());
        QCOMPARE(lines(window).value(0), u"交 班 表 - 9"_s);
    }

    void shiftIdChecks_data()
    {
        QTest::addColumn<QString>("shiftField");
        QTest::addColumn<bool>("refused");
        // Surrounding blanks are trimmed. A field that is blank or empty is refused before
        // anything is written.
        QTest::newRow("blanks around it") << u" 1 "_s << false;
        QTest::newRow("blanks only") << u"   "_s << true;
        QTest::newRow("empty") << QString() << true;
    }

    void shiftIdChecks()
    {
        QFETCH(QString, shiftField);
        QFETCH(bool, refused);
        m_db->add(Check{.checkNo = u"S1"_s, .checkAmt = u"100"_s});
        output::ReportTarget window;
        const reports::ShiftOutcome outcome =
            reports::runShiftReport(startup::reportContext(), {db::readDate(kToday, startup::dateStyle()), shiftField, QString(), u"早班"_s}, window, kPdf);
        if (refused) {
            QCOMPARE(outcome.status, reports::ReportOutcome::Status::Refused);
            QCOMPARE(outcome.message, u"請選擇班別"_s);
            QCOMPARE(m_ui.progress.caption(), u"請選擇班別"_s);
            QVERIFY(m_ui.busyStates.isEmpty());
            // No busy state is set and no page is started, so the refusal comes before any
            // printing work.
            QCOMPARE(window.page.pageCount(), 0);
        } else {
            QVERIFY(outcome.complete());
            QCOMPARE(outcome.figures.list.count, 1);
            QVERIFY(m_ui.progress.captions.isEmpty());
        }
    }

    void refusedWithoutAPrinter_data()
    {
        QTest::addColumn<QString>("printer");
        // Both an empty printer name and one that is not installed are refused.
        QTest::newRow("empty name") << QString();
        QTest::newRow("not installed") << u"NoSuchPrinter-ZZ"_s;
    }

    void refusedWithoutAPrinter()
    {
        QFETCH(QString, printer);
        m_db->add(Check{.checkNo = u"V1"_s, .checkAmt = u"100"_s});
        output::ReportTarget window;
        const reports::ShiftOutcome outcome =
            reports::runShiftReport(startup::reportContext(), {db::readDate(kToday, startup::dateStyle()), u"1"_s, QString(), u"早班"_s}, window, {printer, {}});
        QCOMPARE(outcome.status, reports::ReportOutcome::Status::Refused);
        // runShiftReport shows nothing by itself. The information box appears only once
        // tellOutcome reports the refusal.
        QVERIFY(m_ui.boxes.isEmpty());
        startup::tellOutcome(outcome);
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.at(0).text, u"帳單印表機未設定:"_s + printer);
        QCOMPARE(m_ui.boxes.at(0).icon, MsgIcon::Information);
        QCOMPARE(m_ui.boxes.at(0).buttons, MsgButtons::Ok);
        QVERIFY(lines(window).isEmpty());
    }

    void emptyShiftList()
    {
        // W1 belongs to shift 2 and W2 has no BillTime, so shift 1 has no settled check.
        m_db->add(Check{.checkNo = u"W1"_s, .shift = u"2"_s, .checkAmt = u"100"_s});
        m_db->add(Check{.checkNo = u"W2"_s, .checkAmt = u"100"_s, .billTime = u""_s});
        output::ReportTarget window;
        QVERIFY(!print(window));
        QCOMPARE(m_ui.progress.caption(), u"沒有找到該班次資料.."_s);
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(lines(window).isEmpty());
    }

    void failureInTheReportStopsIt()
    {
        // Dropping OCHECK makes the report's own query fail. The box names the procedure, and the
        // error file logs it too.
        m_db->run(u"DROP TABLE OCHECK"_s);
        output::ReportTarget window;
        QVERIFY(!print(window));
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(m_ui.boxes.at(0).text.startsWith(u"處理程序: (fmQN0213_PrintShiftRptS)"_s));
        QVERIFY(errorLog().contains(u"(fmQN0213_PrintShiftRptS)"_s));
    }

    // A failure inside the section is logged there; the report goes on with its count line.
    void failureInTheSectionIsLoggedAndTheReportGoesOn()
    {
        m_db->add(Check{.checkNo = u"Y1"_s, .checkAmt = u"100"_s});
        // Only ORDERI is dropped, so just the section fails. The till row, the count line and the
        // closing date line are still written.
        m_db->run(u"DROP TABLE ORDERI"_s);
        output::ReportTarget window;
        reports::ShiftReportFigures figures;
        QVERIFY(print(window, &figures));
        QVERIFY(!figures.summary.complete);
        QVERIFY(figures.summary.failed);
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(m_ui.boxes.at(0).text.startsWith(u"處理程序: (ShiftSummary)"_s));
        const QStringList page = lines(window);
        QVERIFY(page.contains(u"1 WS01 100"_s));
        QVERIFY(!page.contains(u"部門別 金額 比率"_s));
        QVERIFY(page.contains(u"帳單共1筆, 總客數:1"_s));
        QCOMPARE(page.last(), u"營業日: 2024/05/31(五)"_s);
    }

    // A whole receipt: two tills, an undated check of the current business
    // date, a voided one, departments with and without a description and
    // "其它", service, markdown, discount, a check deduction, advance receipts,
    // an expense and every payment rule; the unsettled check, the other shift
    // and the other date stay out.
    void wholeReceiptMatchesTheGoldenFile()
    {
        m_db->addCode(u"PayType"_s, u"1"_s, u"信用卡"_s);
        m_db->addCode(u"PayType"_s, u"2"_s, u"禮券"_s);
        m_db->addCode(u"PayType"_s, u"3"_s, u"悠遊卡"_s);
        m_db->addCode(u"KPType"_s, u"1"_s, u"飲料"_s);

        m_db->add(Check{.checkNo = u"K001"_s, .checkAmt = u"1200"_s, .cashAmt = u"1200"_s, .custTotal = u"2"_s,
                        .service = u"100"_s});
        m_db->add(Item{.checkNo = u"K001"_s, .kpType = u"1"_s, .amt = u"400"_s, .name = u"紅茶"_s});
        m_db->add(Item{.checkNo = u"K001"_s, .kpType = u"2"_s, .amt = u"700"_s, .name = u"牛排"_s});

        m_db->add(Check{.checkNo = u"K002"_s, .checkAmt = u"420"_s, .payType = u"1"_s, .discount = u"30"_s});
        m_db->add(Item{.checkNo = u"K002"_s, .kpType = u"2"_s, .amt = u"500"_s, .name = u"豬排"_s});
        m_db->add(Item{.checkNo = u"K002"_s, .kpType = u"2"_s, .amt = u"-50"_s, .name = u"折價券"_s});

        m_db->add(Check{.checkNo = u"K003"_s, .pos = u"WS02"_s, .checkAmt = u"460"_s, .cashAmt = u"160"_s,
                        .payType = u"X"_s, .payAmts = {u"100"_s, u"0"_s, u"200"_s, u"0"_s}, .custTotal = u"3"_s,
                        .deduct = u"60"_s});
        m_db->add(Item{.checkNo = u"K003"_s, .kpType = u"1"_s, .amt = u"200"_s, .name = u"咖啡"_s});
        m_db->add(Item{.checkNo = u"K003"_s, .kpType = u""_s, .amt = u"100"_s, .name = u"外帶袋"_s});
        m_db->add(Item{.checkNo = u"K003"_s, .kpType = u"NI"_s, .amt = u"300"_s, .name = u"禮券預收"_s});
        m_db->add(Item{.checkNo = u"K003"_s, .kpType = u""_s, .amt = u"-80"_s, .name = u"支出瓦斯"_s});

        m_db->add(Check{.checkNo = u"K004"_s, .opDate = QString(), .pos = u"WS02"_s, .checkAmt = u"150"_s,
                        .cashAmt = u"50"_s, .payType = u"7"_s});
        m_db->add(Item{.checkNo = u"K004"_s, .kpType = u"1"_s, .amt = u"150"_s, .name = u"果汁"_s}, QString());

        m_db->add(Check{.checkNo = u"K005"_s, .checkAmt = u"90"_s, .cashAmt = u"90"_s, .delMark = u"X"_s});
        m_db->add(Item{.checkNo = u"K005"_s, .kpType = u"1"_s, .amt = u"90"_s, .name = u"奶茶"_s});

        m_db->add(Check{.checkNo = u"K006"_s, .checkAmt = u"999"_s, .cashAmt = u"999"_s, .billTime = u""_s});
        m_db->add(Item{.checkNo = u"K006"_s, .kpType = u"1"_s, .amt = u"999"_s});
        m_db->add(Check{.checkNo = u"K007"_s, .shift = u"2"_s, .checkAmt = u"888"_s, .cashAmt = u"888"_s});
        m_db->add(Item{.checkNo = u"K007"_s, .kpType = u"1"_s, .amt = u"888"_s});
        m_db->add(Check{.checkNo = u"K008"_s, .opDate = kYesterday, .checkAmt = u"777"_s, .cashAmt = u"777"_s});
        m_db->add(Item{.checkNo = u"K008"_s, .kpType = u"1"_s, .amt = u"777"_s}, kYesterday);

        // One long roll: where pages break depends on font metrics, not on the report.
        settings::set(u"Zelmora"_s, u"Page"_s, u"LengthTwips"_s, u"40000"_s);
        output::ReportTarget window;
        QVERIFY(print(window));
        QVERIFY(m_ui.boxes.isEmpty());
        QVERIFY(m_ui.messages.isEmpty());

        // ZELMORA_TEST_DATA_DIR comes from the build. The expected file is read as UTF-8 and
        // compared with the whole receipt text.
        QFile expected(QStringLiteral(ZELMORA_TEST_DATA_DIR) + u"/shift/two-tills/expected.txt"_s);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(output::receiptText(window.page), QString::fromUtf8(expected.readAll()));
    }

    // Every shift of every day of a demo database: the till table adds up to
    // the shift's check total, and the shifts share out the day's settled
    // checks. Scaling each shift on its own loses less than one unit a shift.
    void demoDatabaseShiftsAddUp_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("full view rate") << 100;
        QTest::newRow("view rate 80") << 80;
    }

    void demoDatabaseShiftsAddUp()
    {
        QFETCH(int, rate);
        // Closing sales.db here lets the demo database become the shared connection directly.
        // setDialect follows the new connection.
        m_db.reset();
        const QString path = m_dir->filePath(u"demo.db"_s);
        cli::DemoOptions options;
        options.days = 14;
        options.checksPerDay = 40;
        const cli::DemoSummary demo = cli::writeDemoDatabase(path, options);
        app().conn.shared = db::Connection::open(u"Provider=SQLite;Data Source="_s + path);
        startup::setDialect();
        // The demo's last day is made the business date, so its undated checks fall on it,
        // matching the OR OPDate IS NULL added below.
        app().suite.opDate = demo.lastDay.toString(u"yyyy/MM/dd"_s);
        app().report.viewRatePercent = rate;

        QStringList shifts;
        for (db::Result r = startup::sharedConnection().execute(u"SELECT ShiftID FROM SHIFT ORDER BY ShiftID"_s); !r.eof(); r.next())
            shifts.append(r.field(0).text());
        QVERIFY(shifts.size() >= 2);

        int reports = 0;
        for (QDate day = demo.firstDay; day <= demo.lastDay; day = day.addDays(1)) {
            const QString date = day.toString(u"yyyy/MM/dd"_s);
            // The day's total uses the same rule as the report: settled checks (BillTime not
            // empty) of that date, with voided ones included, plus undated checks on the last day.
            QString where = u" WHERE BillTime <> '' AND (OPDate = '"_s + date + u" 00:00:00'"_s;
            if (day == demo.lastDay)
                where += u" OR OPDate IS NULL"_s;
            const Decimal dayTotal =
                startup::sharedConnection().execute(u"SELECT Sum(CheckAmt) FROM OCHECK"_s + where + u")"_s).field(0).number();

            Decimal readSum;
            Decimal scaledSum;
            int shiftsWithChecks = 0;
            for (const QString &shift : shifts) {
                QString name;
                // The shift's stored name is passed as the shift-name field, as the program would
                // pass it.
                db::getShiftName(startup::sharedConnection(), shift, name);
                output::ReportTarget window;
                const QString what = date + u" shift "_s + shift;
                const reports::ShiftOutcome outcome =
                    reports::runShiftReport(startup::reportContext(), {day, shift, QString(), name}, window, kPdf);
                const reports::ShiftReportFigures &figures = outcome.figures;
                // A shift without checks that day is skipped, but it must still show the no-data
                // caption.
                if (outcome.status == reports::ReportOutcome::Status::NoData) {
                    QCOMPARE(m_ui.progress.caption(), u"沒有找到該班次資料.."_s);
                    continue;
                }
                QCOMPARE(outcome.status, reports::ReportOutcome::Status::Done);
                ++reports;
                ++shiftsWithChecks;
                QVERIFY2(m_ui.boxes.isEmpty(), qPrintable(what + u": "_s + m_ui.boxes.value(0).text));
                QVERIFY2(figures.summary.complete, qPrintable(what));
                QCOMPARE(sumOfTills(figures.summary), figures.list.checkTotal);
                // Each shift's shown total is its own read total scaled at the rate.
                QCOMPARE(figures.list.checkTotal, figures.list.checkTotalRead.scaled(rate, false));
                readSum += figures.list.checkTotalRead;
                scaledSum += figures.list.checkTotal;
            }
            QVERIFY2(shiftsWithChecks >= 2, qPrintable(date));
            QCOMPARE(readSum, dayTotal);
            // Scaling each shift separately may lose at most under one unit per shift against
            // scaling the day's total. The loss must lie between 0 and the number of shifts with
            // checks.
            const Decimal lost = dayTotal.scaled(rate, false) - scaledSum;
            QVERIFY2(lost >= Decimal(0) && lost < Decimal(shiftsWithChecks), qPrintable(date));
        }
        // With at least two shifts with checks each day, 14 days give at least 28 reports.
        QVERIFY(reports >= 2 * options.days);
        QVERIFY(m_ui.messages.isEmpty());
    }

    // The batch command writes what the preview shows; it refuses --csv, and
    // a shift without checks or a missing printer writes nothing.
    void batchCommand()
    {
        m_db->setParam(u"OPDATE"_s, kToday);
        m_db->setParam(u"StoreID"_s, u"好味餐廳"_s);
        m_db->add(Check{.checkNo = u"CLI1"_s, .checkAmt = u"300"_s, .cashAmt = u"300"_s});
        m_db->add(Item{.checkNo = u"CLI1"_s, .kpType = u"1"_s, .amt = u"300"_s});
        output::ReportTarget window;
        QVERIFY(print(window));
        const QString fromWindow = output::receiptText(window.page);
        const QString dbPath = m_dir->filePath(u"sales.db"_s);
        m_db.reset();
        // The batch program starts from clean globals; the print time stays pinned.
        support::GlobalsGuard::reset();
        // The clock is pinned again after the globals are cleared, so the batch output has the
        // same print time as the preview.
        setFixedNow(QDateTime(QDate(2024, 5, 31), QTime(22, 15)));

        // A parse failure returns -1. Otherwise the command's status is returned, and m_ui is
        // installed again so the next run and later checks report to it.
        const auto run = [&](const QStringList &arguments) {
            const cli::ParseResult parsed = cli::parseArgs(arguments);
            if (!parsed.args)
                return -1;
            const int status = cli::runReportCommand(*parsed.args);
            setUi(&m_ui);
            return status;
        };
        // Opening in append mode below creates an empty settings file without clearing one that
        // already exists.
        const QString ini = m_dir->filePath(u"IDPARAM.INI"_s);
        // The batch program refuses a settings file that is not there; an empty one is all defaults.
        QVERIFY(QFile(ini).open(QIODevice::Append));
        const QString text = m_dir->filePath(u"shift.txt"_s);
        const QStringList common = {u"--db"_s, dbPath, u"--ini"_s, ini, u"shift"_s, u"--date"_s, u"2024-05-31"_s};
        // Exit status 0, and the text file must equal the preview byte for byte once decoded.
        QCOMPARE(run(common + QStringList{u"--shift"_s, u"1"_s, u"--text"_s, text}), 0);
        QFile written(text);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), fromWindow);
        written.close();

        QVERIFY(QFile::remove(text));
        // The shift report has no table rows: --csv is a usage error of the parser.
        QCOMPARE(run(common + QStringList{u"--shift"_s, u"1"_s, u"--csv"_s, m_dir->filePath(u"x.csv"_s)}), -1);
        // Shift 8 has no checks and returns 3. A missing printer returns 1. Neither run writes the
        // text file, and the refused --csv leaves no CSV either.
        QCOMPARE(run(common + QStringList{u"--shift"_s, u"8"_s, u"--text"_s, text}), 3); // no checks
        QCOMPARE(run(common + QStringList{u"--shift"_s, u"1"_s, u"--print"_s, u"TM88-不存在"_s, u"--text"_s, text}), 1);
        QVERIFY(!QFile::exists(text));
        QVERIFY(!QFile::exists(m_dir->filePath(u"x.csv"_s)));
    }

    // Nothing of this report is mirrored, and its window is never reset.
    void nothingMirrored()
    {
        m_db->add(Check{.checkNo = u"Z1"_s, .checkAmt = u"100"_s});
        m_db->add(Item{.checkNo = u"Z1"_s, .kpType = u"1"_s, .amt = u"100"_s});
        output::ReportTarget window;
        QVERIFY(print(window));
        // The mirror has no rows, saving stays hidden, and the page keeps the PDF device it was
        // printed to.
        QCOMPARE(window.mirror.rowCount(), 0);
        QVERIFY(!window.saveVisible());
        QCOMPARE(window.page.deviceName(), output::kPdfDevice);
    }
};

QTEST_MAIN(TestShiftReport)
#include "tst_shiftreport.moc"
