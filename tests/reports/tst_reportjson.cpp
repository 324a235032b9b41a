/*
 * Runs the batch program's report commands on a small sales database and INI built once in
 * initTestCase. It reads the JSON file each command writes, and sometimes the receipt text, to
 * check the JSON's shape: version and dates, whole payment type names, figures typed as counts or
 * amounts, table cell types, totals and dated day rows. Every command goes through report(), which
 * resets the globals, fixes the clock, runs the parsed arguments with stderr captured to a file,
 * and returns the JSON's root object. Data rows run most checks over several commands.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include "base/Clock.h"
#include "db/Decimal.h"

#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "support/StreamCapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

namespace {

// The day most fixture checks fall on; 2024/06/01 holds one more check so that ranges can cross a
// month.
const QString kDay = u"2024/05/31"_s;

// Payment type 3's name is longer than the receipt's column, which cuts it.
const QStringList kPayTypeNames = {u"信用卡"_s, u"禮券"_s, u"行動支付LinePay"_s, u"悠遊卡"_s};

// Returns the first entry of the tables array with that name, or an empty object, so later lookups
// give empty arrays and the comparisons fail instead of crashing.
QJsonObject tableNamed(const QJsonObject &report, const QString &name)
{
    for (const QJsonValue &table : report[u"tables"_s].toArray()) {
        if (table[u"name"_s].toString() == name)
            return table.toObject();
    }
    return {};
}

// Collects cell c of every row; a row too short adds an undefined value rather than stopping.
QJsonArray column(const QJsonArray &rows, int c)
{
    QJsonArray cells;
    for (const QJsonValue &row : rows)
        cells.append(row.toArray().at(c));
    return cells;
}

} // namespace

// The JSON that programs import: typed figures, whole labels, dated day rows.
class TestReportJson : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The database, INI, settings and every output file share the one temporary directory.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A missing or unopenable file reads as empty bytes, which JSON parsing then reports as an
    // error.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs a report command of the batch program on the test database, its
    // JSON and receipt text into files; the JSON's root object.
    QJsonObject report(const QStringList &command, QString *receipt = nullptr)
    {
        // Resetting before and after each command keeps one run's global state out of the next;
        // the fixed now is the day after kDay.
        support::GlobalsGuard::reset();
        setFixedNow(QDateTime(QDate(2024, 6, 1), QTime(9, 30)));
        const QStringList arguments =
            QStringList{u"--db"_s, path(u"sales.db"_s), u"--ini"_s, path(u"IDPARAM.INI"_s)} + command +
            QStringList{u"--json"_s, path(u"report.json"_s), u"--text"_s, path(u"report.txt"_s)};
        // With the old file gone, a run that writes no JSON reads as empty instead of returning
        // the previous command's report.
        QFile::remove(path(u"report.json"_s));
        int status = -1;
        {
            // The capture lives only in this block, so it has ended before read(u"stderr") below.
            support::StreamCapture err(stderr, path(u"stderr"_s));
            const cli::ParseResult parsed = cli::parseArgs(arguments);
            if (parsed.args)
                status = cli::runCommandLine(*parsed.args);
        }
        support::GlobalsGuard::reset();
        // A failing run only warns, with its arguments and captured stderr; the test's own
        // comparisons then fail on the missing output.
        if (status != 0)
            qWarning().noquote() << arguments.join(u' ') << "gave" << status << read(u"stderr"_s);
        if (receipt)
            *receipt = QString::fromUtf8(read(u"report.txt"_s));
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(read(u"report.json"_s), &error);
        if (error.error != QJsonParseError::NoError)
            qWarning().noquote() << "no JSON:" << error.errorString();
        // A document that failed to parse gives an empty object.
        return json.object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the program's settings at a file inside the temporary directory.
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toUtf8());
        QFile ini(path(u"IDPARAM.INI"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The INI is written in Big5 with CRLF line ends; it sets the store name, calendar, date
        // separator and amount format.
        ini.write(QStringEncoder("Big5").encode(
            u"[PARAM]\r\nCustName=測試店\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\n"_s));
        ini.close();

        const support::SalesFixture sales = support::SalesFixture::createFile(path(u"sales.db"_s));
        sales.payTypeNames(kPayTypeNames);
        sales.shift(u"1"_s, u"早班"_s);
        sales.param(u"OPDATE"_s, u"2024/06/01"_s);
        // Each check defaults to noon on its day, shift 1 and POSID WS01, so the shift 1 report
        // sees all of them; the fields given replace these.
        const auto check = [&](const QString &no, const QString &day, const QVariantHash &fields) {
            QVariantHash row{{u"OPDate"_s, day + u" 00:00:00"_s},
                             {u"BillTime"_s, day + u" 12:00:00"_s},
                             {u"ShiftID"_s, u"1"_s},
                             {u"POSID"_s, u"WS01"_s}};
            row.insert(fields);
            sales.check(no, row);
        };
        // Each item is one dish of quantity 1 in department 1, its price equal to its amount.
        const auto item = [&](const QString &checkNo, const QString &day, int amount) {
            sales.item(checkNo, {{u"OPDate"_s, day + u" 00:00:00"_s},
                                 {u"RefKPType"_s, u"1"_s},
                                 {u"ItemType"_s, u""_s},
                                 {u"ItemName"_s, u"飯"_s},
                                 {u"Price"_s, amount},
                                 {u"Qty"_s, 1},
                                 {u"Amt"_s, amount}});
        };
        // On the day: a check paid in cash, one paid with type 3 and one voided.
        check(u"C1"_s, kDay, {{u"CustTotal"_s, 2}, {u"CheckAmt"_s, 100}, {u"CashAmt"_s, 100}});
        item(u"C1"_s, kDay, 100);
        // 300 of food plus 30 service, all paid with type 3, the one with the long name.
        check(u"C2"_s, kDay,
              {{u"CustTotal"_s, 3},
               {u"CheckAmt"_s, 330},
               {u"Service"_s, 30},
               {u"PayType"_s, u"3"_s},
               {u"PayAmt3"_s, 330}});
        item(u"C2"_s, kDay, 300);
        check(u"C3"_s, kDay,
              {{u"CustTotal"_s, 1}, {u"CheckAmt"_s, 50}, {u"CashAmt"_s, 50}, {u"DelMark"_s, u"X"_s}});
        // The next month's first day, so that a range crosses a month.
        check(u"D1"_s, u"2024/06/01"_s, {{u"CustTotal"_s, 4}, {u"CheckAmt"_s, 200}, {u"CashAmt"_s, 200}});
        item(u"D1"_s, u"2024/06/01"_s, 200);
    }

    // dates holds flat key and value pairs: a day report gives "date", a range report "from" and
    // "to".
    void everyReportHasTheVersionAndItsDates_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("dates");
        const QStringList day = {u"--date"_s, kDay};
        const QStringList range = {u"--from"_s, u"2024/05/30"_s, u"--to"_s, u"2024/06/01"_s};
        const QStringList oneDay = {u"date"_s, u"2024/05/31"_s};
        const QStringList fromTo = {u"from"_s, u"2024/05/30"_s, u"to"_s, u"2024/06/01"_s};
        QTest::newRow("daily") << QStringList{u"daily"_s} + day << u"daily"_s << oneDay;
        QTest::newRow("shift") << QStringList{u"shift"_s, u"--shift"_s, u"1"_s} + day << u"shift"_s << oneDay;
        QTest::newRow("hourly") << QStringList{u"hourly"_s} + day << u"hourly"_s << oneDay;
        QTest::newRow("monthly F") << QStringList{u"monthly-f"_s} + range << u"monthly-f"_s << fromTo;
        QTest::newRow("monthly H") << QStringList{u"monthly-h"_s} + range << u"monthly-h"_s << fromTo;
        QTest::newRow("monthly P") << QStringList{u"monthly-p"_s} + range << u"monthly-p"_s << fromTo;
    }

    void everyReportHasTheVersionAndItsDates()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, kind);
        QFETCH(QStringList, dates);
        const QJsonObject json = report(command);
        QCOMPARE(json[u"version"_s].toInt(), 2);
        QCOMPARE(json[u"report"_s].toString(), kind);
        const QJsonObject shown = json[u"dates"_s].toObject();
        // The JSON's dates object must hold exactly one key per pair, no extra ones.
        QCOMPARE(shown.size(), dates.size() / 2);
        for (qsizetype i = 0; i < dates.size(); i += 2)
            QCOMPARE(shown[dates.at(i)].toString(), dates.at(i + 1));
    }

    // The receipt pads the payment types' names and cuts the long one; the
    // JSON names each type by its whole name.
    void paymentTypesByTheirWholeNames_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("printed");
        // The expected labels are the whole names between the rows around them; printed is the cut
        // name the receipt shows, which is shorter on the daily layout than on the shift one.
        QTest::newRow("daily") << QStringList{u"daily"_s, u"--date"_s, kDay} << u"paymentTypes"_s
                               << QStringList{u"收銀現金"_s} + kPayTypeNames + QStringList{u"結帳總額"_s}
                               << u"行動支付"_s;
        QTest::newRow("shift") << QStringList{u"shift"_s, u"--date"_s, kDay, u"--shift"_s, u"1"_s}
                               << u"payments"_s
                               << QStringList{u"現金收入"_s} + kPayTypeNames +
                                      QStringList{u"其他合計"_s, u"營業總金額"_s}
                               << u"行動支付Li"_s;
    }

    void paymentTypesByTheirWholeNames()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, table);
        QFETCH(QStringList, labels);
        QFETCH(QString, printed);
        QString receipt;
        const QJsonArray names = column(tableNamed(report(command, &receipt), table)[u"rows"_s].toArray(), 0);
        QCOMPARE(names.toVariantList(), QVariantList(labels.begin(), labels.end()));
        // The receipt must show the cut form and never the end of the long name.
        QVERIFY2(receipt.contains(printed) && !receipt.contains(u"LinePay"_s), qPrintable(receipt));
    }

    void cashierReportNamesPaymentTypesWhole()
    {
        const QJsonObject json =
            report({u"monthly-p"_s, u"--from"_s, u"2024/05/30"_s, u"--to"_s, u"2024/06/01"_s});
        // The first type's column title carries a blank on the receipt.
        QCOMPARE(tableNamed(json, u"days"_s)[u"columns"_s].toArray().at(2).toString(), u"信用卡"_s);
        QStringList figures;
        for (const QJsonValue &figure : json[u"figures"_s].toArray())
            figures.append(figure[u"label"_s].toString() + u"="_s + figure[u"amount"_s].toString());
        // Types after the first, then one more entry; 330 is C2's payment with type 3, and the
        // rest are 0.
        QCOMPARE(figures, QStringList({u"禮券=0"_s, u"行動支付LinePay=330"_s, u"悠遊卡=0"_s, u"其它=0"_s}));
    }

    // Figures the receipt shows inside a sentence, or on a line of its own
    // that no figure named before, are figures of the JSON, typed.
    void figuresShownInText_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QStringList>("figures");
        // Daily: 2 checks with 1 voided, and 5 customers = C1's 2 + C2's 3, voided C3 left out.
        QTest::newRow("daily counts")
            << QStringList{u"daily"_s, u"--date"_s, kDay} << u"帳單共2筆(作廢1筆), 客數:5"_s
            << QStringList{u"帳單 count 2"_s, u"作廢 count 1"_s, u"客數 count 5"_s};
        // The shift's list counts its voided checks too.
        QTest::newRow("shift counts")
            << QStringList{u"shift"_s, u"--date"_s, kDay, u"--shift"_s, u"1"_s} << u"帳單共3筆, 總客數:6"_s
            << QStringList{u"帳單 count 3"_s, u"總客數 count 6"_s};
        // The shift's 3 checks and 6 customers include voided C3, yet its gross 430 = C1's 100 +
        // C2's 330 leaves C3's 50 out.
        QTest::newRow("shift gross") << QStringList{u"shift"_s, u"--date"_s, kDay, u"--shift"_s, u"1"_s}
                                     << u"營收總額: 430"_s << QStringList{u"營收總額 amount 430"_s};
        // Every fixture bill time is readable, so the unread count is 0 while the 12:00 hour row
        // is printed.
        QTest::newRow("hourly unread bill times")
            << QStringList{u"hourly"_s, u"--date"_s, kDay} << u"12:00-12:59"_s
            << QStringList{u"未列入(帳單時間無法辨識) count 0"_s};
    }

    void figuresShownInText()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, printed);
        QFETCH(QStringList, figures);
        QString receipt;
        const QJsonArray all = report(command, &receipt)[u"figures"_s].toArray();
        QVERIFY2(receipt.contains(printed), qPrintable(receipt));
        QStringList found;
        for (const QJsonValue &figure : all) {
            const QJsonObject f = figure.toObject();
            // A count must be a JSON number; any other figure must carry its amount as a string,
            // giving entries of the form "label count N" or "label amount text".
            if (f.contains(u"count"_s)) {
                QVERIFY2(f[u"count"_s].isDouble(), qPrintable(f[u"label"_s].toString()));
                // A whole double such as 2.0 prints as "2", matching the data rows.
                found.append(f[u"label"_s].toString() + u" count "_s +
                             QString::number(f[u"count"_s].toDouble()));
            } else {
                QVERIFY2(f[u"amount"_s].isString(), qPrintable(f[u"label"_s].toString()));
                found.append(f[u"label"_s].toString() + u" amount "_s + f[u"amount"_s].toString());
            }
        }
        for (const QString &figure : figures)
            QVERIFY2(found.contains(figure), qPrintable(found.join(u", "_s)));
    }

    // Counts are numbers in every report, amounts and shares exact decimal texts.
    void cellTypes_data()
    {
        // A "day" cell is an object with a label and a date, as dayRowsCarryTheirDates checks.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("types");
        const QStringList range = {u"--from"_s, u"2024/05/30"_s, u"--to"_s, u"2024/06/01"_s};
        QTest::newRow("monthly H") << QStringList{u"monthly-h"_s} + range << u"days"_s
                                   << QStringList{u"day"_s, u"decimal"_s, u"count"_s, u"decimal"_s};
        QTest::newRow("monthly F") << QStringList{u"monthly-f"_s} + range << u"days"_s
                                   << QStringList{u"day"_s, u"decimal"_s, u"count"_s, u"decimal"_s};
        QTest::newRow("hourly") << QStringList{u"hourly"_s, u"--date"_s, kDay} << u"hours"_s
                                << QStringList{u"text"_s,    u"count"_s,   u"count"_s,
                                               u"decimal"_s, u"decimal"_s, u"decimal"_s};
        QTest::newRow("daily departments") << QStringList{u"daily"_s, u"--date"_s, kDay} << u"departments"_s
                                           << QStringList{u"text"_s, u"decimal"_s, u"decimal"_s};
    }

    void cellTypes()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, table);
        QFETCH(QStringList, types);
        const QJsonArray rows = tableNamed(report(command), table)[u"rows"_s].toArray();
        QVERIFY(!rows.isEmpty());
        for (const QJsonValue &row : rows) {
            QCOMPARE(row.toArray().size(), types.size());
            for (qsizetype c = 0; c < types.size(); ++c) {
                const QJsonValue cell = row.toArray().at(c);
                const QString &type = types.at(c);
                // A decimal text reads back as itself; a number is no text.
                const bool typed =
                    type == u"count"_s ? cell.isDouble()
                    : type == u"day"_s ? cell.isObject()
                    : type == u"decimal"_s
                        ? cell.isString() &&
                              Decimal::fromText(cell.toString()).toPlainString() == cell.toString()
                        : cell.isString();
                QVERIFY2(typed, qPrintable(u"column %1: "_s.arg(c) +
                                           QString::fromUtf8(QJsonDocument(row.toArray()).toJson())));
            }
        }
    }

    void reportHCountsInItsTotals()
    {
        const QJsonObject days = tableNamed(
            report({u"monthly-h"_s, u"--from"_s, u"2024/05/30"_s, u"--to"_s, u"2024/06/01"_s}), u"days"_s);
        const QJsonArray totals = days[u"totals"_s].toArray();
        // Two total rows, the sum and then the average, with customers in column 2.
        QCOMPARE(totals.size(), 2);
        // 總合計: 6 customers on the 31st (the month's sums count the voided
        // check's too) and 4 on the 1st; 平均: 10 over the two days with a net.
        QCOMPARE(totals.at(0).toArray().at(0).toString(), u"總合計"_s);
        QCOMPARE(totals.at(0).toArray().at(2).toDouble(), 10.0);
        QCOMPARE(totals.at(1).toArray().at(0).toString(), u"平均"_s);
        QCOMPARE(totals.at(1).toArray().at(2).toDouble(), 5.0);
    }

    // A day row names its day in the stored form beside the label the
    // receipt prints, which names no month within one month.
    void dayRowsCarryTheirDates_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("after");
        const QStringList crossing = {u"--from"_s, u"2024/05/31"_s, u"--to"_s, u"2024/06/01"_s};
        const QStringList dates = {u"2024/05/31"_s, u"2024/06/01"_s};
        // Across a month each day label names its month; within June only the day and weekday
        // show, while "date" always keeps the full stored form.
        QTest::newRow("F across a month")
            << QStringList{u"monthly-f"_s} + crossing << QStringList{u"05/31(五)"_s, u"06/01(六)"_s} << dates
            << QString();
        QTest::newRow("H across a month")
            << QStringList{u"monthly-h"_s} + crossing << QStringList{u"05/31(五)"_s, u"06/01(六)"_s} << dates
            << QString();
        QTest::newRow("H within a month")
            << QStringList{u"monthly-h"_s, u"--from"_s, u"2024/06/01"_s, u"--to"_s, u"2024/06/02"_s}
            << QStringList{u"1(六)"_s, u"2(日)"_s} << QStringList{u"2024/06/01"_s, u"2024/06/02"_s}
            << QString();
        // P's sum is a row of the table, without a day.
        QTest::newRow("P") << QStringList{u"monthly-p"_s} + crossing
                           << QStringList{u"05/31(五)"_s, u"06/01(六)"_s} << dates << u"合計"_s;
    }

    void dayRowsCarryTheirDates()
    {
        QFETCH(QStringList, command);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, dates);
        QFETCH(QString, after);
        const QJsonObject days = tableNamed(report(command), u"days"_s);
        const QJsonArray rows = days[u"rows"_s].toArray();
        // P's table has one closing row after the days, so the count grows by one when after is
        // set.
        QCOMPARE(rows.size(), labels.size() + (after.isEmpty() ? 0 : 1));
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QJsonObject day = rows.at(i).toArray().at(0).toObject();
            QCOMPARE(day[u"label"_s].toString(), labels.at(i));
            QCOMPARE(day[u"date"_s].toString(), dates.at(i));
        }
        // The closing row's first cell is plain text, not a day object.
        if (!after.isEmpty())
            QCOMPARE(rows.last().toArray().at(0).toString(), after);
        // No total row has a day object in its first cell.
        for (const QJsonValue &total : days[u"totals"_s].toArray())
            QVERIFY(total.toArray().at(0).isString());
    }
};

QTEST_MAIN(TestReportJson)
#include "tst_reportjson.moc"
