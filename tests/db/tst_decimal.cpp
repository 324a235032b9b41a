/*
 * QtTest cases fix how Decimal parses the leading number of a text, scales by a percentage,
 * formats by pattern, rounds in arithmetic and checks its range. fromText clamps out-of-range
 * input to the largest or smallest amount and ignores trailing text. fromTextExact and the
 * arithmetic operators throw AmountOutOfRange instead. Results are compared through toPlainString,
 * which drops trailing zeros and writes exponents out in full.
 */
#include "db/Decimal.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zelmora::AmountOutOfRange;
using zelmora::Decimal;

class TestDecimal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leadingNumericPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // fromText reads only the leading number: null or non-numeric text gives 0, trailing units
        // are ignored, surrounding blanks are skipped, and a bare point reads as 0.5.
        QTest::newRow("empty") << QString() << u"0"_s;
        QTest::newRow("no number") << u"abc"_s << u"0"_s;
        QTest::newRow("whole") << u"150"_s << u"150"_s;
        QTest::newRow("decimal") << u"85.4"_s << u"85.4"_s;
        QTest::newRow("trailing text") << u"12.5kg"_s << u"12.5"_s;
        QTest::newRow("negative") << u"-12.5"_s << u"-12.5"_s;
        QTest::newRow("blanks") << u"  7 "_s << u"7"_s;
        QTest::newRow("server money") << u"12345678.9875"_s << u"12345678.9875"_s;
        QTest::newRow("point only") << u".5"_s << u"0.5"_s;
        QTest::newRow("exponent") << u"1.5E3"_s << u"1500"_s;
        QTest::newRow("trailing zeros") << u"100.0000"_s << u"100"_s;
        // fromText saturates rather than failing, so anything past the range becomes the largest
        // or smallest amount shown in these rows.
        QTest::newRow("past the largest amount") << u"1e30"_s << u"922337203685477.5807"_s;
        QTest::newRow("past the smallest amount") << u"-99999999999999999999"_s << u"-922337203685477.5807"_s;
    }

    void leadingNumericPart()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(Decimal::fromText(text).toPlainString(), plain);
    }

    void viewRateScaling_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("oneDecimal");
        QTest::addColumn<QString>("expected");
        // scaled applies a percentage and floors to a whole number, or to one decimal when
        // oneDecimal is set. For example, 1001 at 80% is 800.8, floored to 800; 202 gives 161.6,
        // floored to 161; 33.33 at 85% is 28.3305, floored to 28.3; and -12.5 floors down to -13.
        QTest::newRow("29% of 100 is 29") << u"100"_s << 29 << false << u"29"_s;
        QTest::newRow("80% of 1005") << u"1005"_s << 80 << false << u"804"_s;
        QTest::newRow("80% of 1005.5 one decimal") << u"1005.5"_s << 80 << true << u"804.4"_s;
        QTest::newRow("negative floors down") << u"-12.5"_s << 100 << false << u"-13"_s;
        QTest::newRow("two checks of 101 at 80%") << u"202"_s << 80 << false << u"161"_s;
        QTest::newRow("80% of 1001") << u"1001"_s << 80 << false << u"800"_s;
        QTest::newRow("zero rate") << u"999"_s << 0 << false << u"0"_s;
        QTest::newRow("negative rate") << u"100"_s << -10 << false << u"-10"_s;
        QTest::newRow("85% of 33.33") << u"33.33"_s << 85 << true << u"28.3"_s;
    }

    void viewRateScaling()
    {
        QFETCH(QString, amount);
        QFETCH(int, percent);
        QFETCH(bool, oneDecimal);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::fromText(amount).scaled(percent, oneDecimal).toPlainString(), expected);
    }

    void formats_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Grouping patterns round half up, so 2.5 shows as 3; General Number in any letter case
        // prints the plain value.
        QTest::newRow("grouped") << u"1234567"_s << u"#,##0"_s << u"1,234,567"_s;
        QTest::newRow("grouped negative") << u"-120"_s << u"#,##0"_s << u"-120"_s;
        QTest::newRow("grouped zero") << u"0"_s << u"#,##0"_s << u"0"_s;
        QTest::newRow("grouped rounds half up") << u"2.5"_s << u"#,##0"_s << u"3"_s;
        QTest::newRow("general number") << u"804.4"_s << u"General Number"_s << u"804.4"_s;
        QTest::newRow("general number any case") << u"1234"_s << u"general number"_s << u"1234"_s;
        QTest::newRow("two digits") << u"5"_s << u"00"_s << u"05"_s;
        QTest::newRow("two digits of 100") << u"100"_s << u"00"_s << u"100"_s;
        QTest::newRow("two decimals") << u"1234.5"_s << u"#,##0.00"_s << u"1,234.50"_s;
        // After a semicolon, the second section formats negatives without a minus sign. The
        // smallest amount, ending in .5807, rounds up to 922,337,203,685,478 inside the
        // parentheses.
        QTest::newRow("negative section") << u"-5"_s << u"#,##0;(#,##0)"_s << u"(5)"_s;
        QTest::newRow("negative section of the smallest amount")
            << u"-99999999999999999999"_s << u"#,##0;(#,##0)"_s << u"(922,337,203,685,478)"_s;
        // A pattern asking for 40 decimal places pads with zeros past the places an amount holds
        // instead of failing.
        QTest::newRow("more places than an amount keeps")
            << u"-1.5"_s << u"0."_s + QString(40, u'0') << u"-1.5"_s + QString(39, u'0');
    }

    void formats()
    {
        QFETCH(QString, amount);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::fromText(amount).format(pattern), expected);
    }

    void arithmetic()
    {
        const Decimal a = Decimal::fromText(u"1005"_s);
        // 1005 divided by 2 is 502.5, which rounds half up to 503. The optional second argument of
        // divRoundHalfUp gives decimal places, so 2/3 becomes 0.67. mulDivFloor with 100 and 3
        // gives 33, the floor of 100/3, and divFloor of 7 by 2 gives 3.
        QCOMPARE(a.divRoundHalfUp(Decimal(2)).toPlainString(), u"503"_s);
        QCOMPARE(Decimal(1).mulDivFloor(100, 3).toPlainString(), u"33"_s);
        QCOMPARE(Decimal(1).divRoundHalfUp(Decimal(3), 2).toPlainString(), u"0.33"_s);
        QCOMPARE(Decimal(2).divRoundHalfUp(Decimal(3), 2).toPlainString(), u"0.67"_s);
        QCOMPARE(Decimal(7).divFloor(Decimal(2)).toPlainString(), u"3"_s);
        // Sums are exact in decimal, so 0.1 + 0.2 prints 0.3, and even -0.0001 compares below
        // zero.
        QCOMPARE((Decimal::fromText(u"0.1"_s) + Decimal::fromText(u"0.2"_s)).toPlainString(), u"0.3"_s);
        QVERIFY(Decimal::fromText(u"-0.0001"_s) < Decimal(0));
    }

    // Past the exact range an amount is an error, never a saturated figure.
    void exactRange()
    {
        // fromTextExact accepts values up to 922337203685477, and -1e14 is written out in full.
        // The loop below checks that one more than that, 1e15, and the large negative all throw.
        const Decimal largest = Decimal::fromTextExact(u"922337203685477"_s);
        QCOMPARE(largest.toPlainString(), u"922337203685477"_s);
        QCOMPARE(Decimal::fromTextExact(u"-1e14"_s).toPlainString(), u"-100000000000000"_s);
        for (const QString &text : {u"1e15"_s, u"-99999999999999999999"_s, u"922337203685478"_s})
            QVERIFY_THROWS_EXCEPTION(AmountOutOfRange, Decimal::fromTextExact(text));
        // Addition or subtraction that leaves the range throws. Stepping down one and back up
        // stays inside the range and returns the same amount.
        QVERIFY_THROWS_EXCEPTION(AmountOutOfRange, largest + Decimal(1));
        QVERIFY_THROWS_EXCEPTION(AmountOutOfRange, -largest - Decimal(1));
        QCOMPARE((largest - Decimal(1) + Decimal(1)).toPlainString(), u"922337203685477"_s);
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
