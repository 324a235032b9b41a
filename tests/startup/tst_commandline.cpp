/*
 * Checks the command-line reader. cmdline::parse reads an argument list against the option table
 * in m_options and returns a ParseResult that holds either an error text or the read arguments;
 * readsTheGrammar asserts that it never holds both. Each row of readsTheGrammar_data gives one
 * argument list and the answers expected from value(), values(), isSet() and positional.
 * helpAndVersionAnywhere shows that help and version requests are picked up wherever they stand,
 * and that an unknown option is reported by its bare name. helpEntriesWrapAtTheLineWidth checks
 * the layout that helpEntry and versionLine produce.
 */
#include "base/CommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

// m_options declares two options that take a value, named by their second field, and one flag
// whose second field is empty. The flag takes no value, as the "a flag given a value" row shows,
// and every row is read against this table.
class TestCommandLine : public QObject
{
    Q_OBJECT

    const QList<cmdline::Option> m_options = {
        {u"listen"_s, u"ADDR:PORT"_s, u"where to listen"_s},
        {u"host-name"_s, u"NAME"_s, u"a name"_s},
        {u"allow-plain-http"_s, {}, u"a flag"_s},
    };

private Q_SLOTS:
    // What each program's command line reads as: values after "=" or as the
    // next argument, flags without one, repeated options in order.
    void readsTheGrammar_data()
    {
        // In an error row the expected value columns stay empty, because readsTheGrammar returns
        // after checking the error and never reads them.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: read
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QStringList>("hostNames");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QStringList>("positional");
        QTest::newRow("value as the next argument")
            << QStringList{u"--listen"_s, u"0.0.0.0:80"_s} << QString() << u"0.0.0.0:80"_s << QStringList() << false
            << QStringList();
        QTest::newRow("value after =, holding another =")
            << QStringList{u"--listen=a=b"_s} << QString() << u"a=b"_s << QStringList() << false << QStringList();
        // Trace: listen receives x and then y, so value() gives y. host-name receives a from the
        // next argument and b after "=", and values() keeps both in the order given.
        QTest::newRow("the last of a repeated value counts, every one is kept")
            << QStringList{u"--host-name"_s, u"a"_s, u"--listen"_s, u"x"_s, u"--host-name=b"_s, u"--listen"_s, u"y"_s}
            << QString() << u"y"_s << QStringList{u"a"_s, u"b"_s} << false << QStringList();
        // -x is not in the table, yet it is kept as a positional argument rather than refused as
        // unknown, and it keeps its order with "one" around the flag.
        QTest::newRow("a flag and positional arguments")
            << QStringList{u"one"_s, u"--allow-plain-http"_s, u"-x"_s} << QString() << QString() << QStringList()
            << true << QStringList{u"one"_s, u"-x"_s};
        // Once --listen wants a value, the next argument is taken whole even though it names a
        // known flag, so the flag stays unset.
        QTest::newRow("a value that looks like an option is the value")
            << QStringList{u"--listen"_s, u"--allow-plain-http"_s} << QString() << u"--allow-plain-http"_s
            << QStringList() << false << QStringList();
        QTest::newRow("unknown option") << QStringList{u"--colour"_s, u"red"_s} << u"unknown option --colour"_s
                                        << QString() << QStringList() << false << QStringList();
        // --listen is the last argument and has nothing after it to take, so the whole read fails
        // even though the flag before it was valid.
        QTest::newRow("missing value") << QStringList{u"--allow-plain-http"_s, u"--listen"_s}
                                       << u"option --listen needs a value"_s << QString() << QStringList() << false
                                       << QStringList();
        // A flag may not use the "=" form; the read fails instead of ignoring the value.
        QTest::newRow("a flag given a value") << QStringList{u"--allow-plain-http=yes"_s}
                                              << u"option --allow-plain-http takes no value"_s << QString()
                                              << QStringList() << false << QStringList();
    }

    // has_value() is compared with error.isEmpty(), so a result that carries both an error and
    // arguments, or neither, fails here.
    void readsTheGrammar()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const cmdline::ParseResult read = cmdline::parse(arguments, m_options);
        QCOMPARE(read.error, error);
        QCOMPARE(read.args.has_value(), error.isEmpty());
        if (!read.args)
            return;
        QTEST(read.args->value(u"listen"_s), "listen");
        QTEST(read.args->values(u"host-name"_s), "hostNames");
        QTEST(read.args->isSet(u"allow-plain-http"_s), "flag");
        QTEST(read.args->positional, "positional");
        // No row names -h or --version, so both must stay unset.
        QVERIFY(!read.args->help && !read.args->version);
    }

    // -h in the middle and --version at the end do not stop the read: the value after --listen and
    // the later positional argument are still read around them.
    void helpAndVersionAnywhere()
    {
        const cmdline::ParseResult read =
            cmdline::parse({u"--listen"_s, u"x"_s, u"-h"_s, u"pos"_s, u"--version"_s}, m_options);
        QVERIFY(read.args && read.args->help && read.args->version);
        QCOMPARE(read.args->positional, QStringList{u"pos"_s});
        // An unknown option is named, so that a program can say whose option it is.
        QCOMPARE(cmdline::parse({u"--help"_s, u"--nope=1"_s}, m_options).unknownOption, u"nope"_s);
    }

    // helpEntry indents the option by two blanks and starts the text at column 22. The first line
    // ends after "asks," at 80 characters, because adding " twice" would make 86, so "twice over"
    // moves to a new line indented by 22 blanks.
    void helpEntriesWrapAtTheLineWidth()
    {
        const QString entry = cmdline::helpEntry(
            {u"keep-reports"_s, u"N"_s, u"seconds a built report is served again to anyone who asks, twice over"_s});
        QCOMPARE(entry, u"  --keep-reports N    seconds a built report is served again to anyone who asks,\n"
                        u"                      twice over\n"_s);
        // A left part too wide for its column puts the text on the next line.
        QCOMPARE(cmdline::helpEntry(u"--a-very-long-option NAME"_s, u"text"_s),
                 u"  --a-very-long-option NAME\n                      text\n"_s);
        // versionLine writes the program name, then the three build version numbers joined by
        // dots, then a newline.
        QCOMPARE(cmdline::versionLine(u"zelmora-web"_s),
                 u"zelmora-web %1.%2.%3\n"_s.arg(ZELMORA_VERSION_MAJOR).arg(ZELMORA_VERSION_MINOR).arg(ZELMORA_VERSION_PATCH));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
