#include "BatchArgs.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora::cli;

class TestBatchArgs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valid_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command");
        QTest::newRow("daily with outputs")
            << QStringList{u"--db"_s, u"demo.db"_s, u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--csv"_s, u"a.csv"_s,
                           u"--pdf=a.pdf"_s}
            << u"daily"_s;
        QTest::newRow("shift") << QStringList{u"shift"_s, u"--date"_s, u"2024-05-31"_s, u"--shift"_s, u"1"_s} << u"shift"_s;
        QTest::newRow("monthly") << QStringList{u"monthly-h"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s}
                                 << u"monthly-h"_s;
        QTest::newRow("demo-db") << QStringList{u"demo-db"_s, u"x.db"_s, u"--seed"_s, u"7"_s} << u"demo-db"_s;
        QTest::newRow("settings get") << QStringList{u"settings"_s, u"get"_s, u"QN3"_s, u"KP"_s, u"CPrinter"_s} << u"settings"_s;
        QTest::newRow("settings set") << QStringList{u"settings"_s, u"set"_s, u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"PDF"_s}
                                      << u"settings"_s;
        QTest::newRow("handover") << QStringList{u"handover"_s, u"--user"_s, u"U"_s, u"--group"_s, u"G"_s, u"--menu-db"_s,
                                                 u"m.db"_s}
                                  << u"handover"_s;
    }

    void valid()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        const ParseResult result = parseArgs(arguments);
        QVERIFY2(result.args, qPrintable(result.error));
        QCOMPARE(result.args->command, command);
    }

    void optionValues()
    {
        const ParseResult r = parseArgs({u"--ini"_s, u"x.ini"_s, u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--print"_s,
                                         u"PDF"_s, u"--print"_s, u"escpos:file:/tmp/x"_s, u"--text"_s, u"t.txt"_s});
        QVERIFY(r.args);
        QCOMPARE(r.args->ini, u"x.ini"_s);
        QCOMPARE(r.args->date, u"2024/05/31"_s);
        QCOMPARE(r.args->print, (QStringList{u"PDF"_s, u"escpos:file:/tmp/x"_s}));
        QCOMPARE(r.args->text, u"t.txt"_s);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{u"weekly"_s};
        QTest::newRow("unknown option") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--colour"_s, u"x"_s};
        QTest::newRow("daily without date") << QStringList{u"daily"_s};
        QTest::newRow("option without value") << QStringList{u"daily"_s, u"--date"_s};
        QTest::newRow("shift without shift") << QStringList{u"shift"_s, u"--date"_s, u"2024/05/31"_s};
        QTest::newRow("blank shift") << QStringList{u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, u" "_s};
        QTest::newRow("monthly without end") << QStringList{u"monthly-f"_s, u"--from"_s, u"2024/05/01"_s};
        QTest::newRow("demo-db without file") << QStringList{u"demo-db"_s};
        QTest::newRow("seed not a number") << QStringList{u"demo-db"_s, u"x"_s, u"--seed"_s, u"abc"_s};
        QTest::newRow("days zero") << QStringList{u"demo-db"_s, u"x"_s, u"--days"_s, u"0"_s};
        QTest::newRow("settings set short") << QStringList{u"settings"_s, u"set"_s, u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("stray argument") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"extra"_s};
        QTest::newRow("handover without menu") << QStringList{u"handover"_s, u"--user"_s, u"U"_s, u"--group"_s, u"G"_s};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const ParseResult result = parseArgs(arguments);
        QVERIFY(!result.args);
        QVERIFY(!result.error.isEmpty());
    }

    void dateArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashes") << u"2024/05/31"_s << u"2024/05/31"_s;
        QTest::newRow("dashes") << u"2024-5-3"_s << u"2024/05/03"_s;
        QTest::newRow("no such day") << u"2024/02/30"_s << QString();
        QTest::newRow("rubbish") << u"yesterday"_s << QString();
        QTest::newRow("two-digit year") << u"24/05/31"_s << QString();
    }

    void dateArguments()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normaliseDateArg(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestBatchArgs)
#include "tst_batchargs.moc"
