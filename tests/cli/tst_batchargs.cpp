/*
 * Checks the command-line parser, the help texts, the exit-status lists and the version line of
 * zelmora-report, all in process and without running a report. parseArgs returns a ParseResult
 * whose args is set when the arguments are accepted and whose error holds the message otherwise.
 * Most checks are data-driven: each _data slot fills rows that the slot of the same name reads
 * back with QFETCH. The help checks compare dispatchedCommands, commandNames, usage, commandUsage
 * and exitStatuses with one another, so a command added to one of them and left out of another
 * fails here.
 */
#include "BatchArgs.h"
#include "Commands.h"

#include <QRegularExpression>

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora::cli;

class TestBatchArgs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Accepted rows cover global options before the command (--db), the joined --pdf=FILE form,
    // both date separators, the positional arguments of demo-db and settings, and --help after a
    // command that would otherwise need --from and --to.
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
        QTest::newRow("verify") << QStringList{u"verify"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024-05-31"_s,
                                               u"--csv"_s, u"f.csv"_s}
                                << u"verify"_s;
        QTest::newRow("command help") << QStringList{u"verify"_s, u"--help"_s} << u"verify"_s;
        QTest::newRow("shifts") << QStringList{u"--db"_s, u"x.db"_s, u"shifts"_s} << u"shifts"_s;
        // A value of "-" is taken as the value of --csv and is not read as an option.
        QTest::newRow("hourly of a date") << QStringList{u"hourly"_s, u"--date"_s, u"2024/05/31"_s, u"--csv"_s, u"-"_s}
                                          << u"hourly"_s;
        QTest::newRow("hourly of a range")
            << QStringList{u"hourly"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s} << u"hourly"_s;
        // The range spans a year end and mixes slashes and dashes, so each bound is read on its
        // own.
        QTest::newRow("compare") << QStringList{u"compare"_s, u"--from"_s, u"2024/12/30"_s, u"--to"_s, u"2025-01-02"_s,
                                                u"--pdf"_s, u"c.pdf"_s}
                                 << u"compare"_s;
        // set-password takes only the APP argument, unlike get and set.
        QTest::newRow("set-password") << QStringList{u"settings"_s, u"set-password"_s, u"QN"_s} << u"settings"_s;
    }

    void valid()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        const ParseResult result = parseArgs(arguments);
        // args is tested before it is dereferenced on the next line; if it is absent, QVERIFY2
        // stops the row and prints the parser's own message.
        QVERIFY2(result.args, qPrintable(result.error));
        QCOMPARE(result.args->command, command);
    }

    // --ini given before the command is kept, and a repeated --print collects every value in the
    // order given instead of keeping the last one.
    void optionValues()
    {
        const ParseResult r = parseArgs({u"--ini"_s, u"x.ini"_s, u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--print"_s,
                                         u"PDF"_s, u"--print"_s, u"escpos:file:/tmp/x"_s, u"--text"_s, u"t.txt"_s});
        QVERIFY(r.args);
        QCOMPARE(r.args->ini, u"x.ini"_s);
        // The date comes back exactly as typed, slashes included, not rewritten.
        QCOMPARE(r.args->date, u"2024/05/31"_s);
        // The extra parentheses stop the comma inside the braced QStringList from splitting the
        // macro's arguments.
        QCOMPARE(r.args->print, (QStringList{u"PDF"_s, u"escpos:file:/tmp/x"_s}));
        QCOMPARE(r.args->text, u"t.txt"_s);
    }

    // Every row here must be refused. A refusal needs no report to run: a missing required option,
    // a value that is blank or not a number, too few positional arguments, a stray word, an
    // impossible date, a range that runs backwards, or an option the command does not take.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{u"weekly"_s};
        QTest::newRow("unknown option") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--colour"_s, u"x"_s};
        QTest::newRow("daily without date") << QStringList{u"daily"_s};
        QTest::newRow("option without value") << QStringList{u"daily"_s, u"--date"_s};
        QTest::newRow("shift without shift") << QStringList{u"shift"_s, u"--date"_s, u"2024/05/31"_s};
        // A value of only whitespace counts as no value at all.
        QTest::newRow("blank shift") << QStringList{u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, u" "_s};
        QTest::newRow("monthly without end") << QStringList{u"monthly-f"_s, u"--from"_s, u"2024/05/01"_s};
        QTest::newRow("demo-db without file") << QStringList{u"demo-db"_s};
        QTest::newRow("seed not a number") << QStringList{u"demo-db"_s, u"x"_s, u"--seed"_s, u"abc"_s};
        // The --days value must be more than zero, not just a number.
        QTest::newRow("days zero") << QStringList{u"demo-db"_s, u"x"_s, u"--days"_s, u"0"_s};
        QTest::newRow("settings set short") << QStringList{u"settings"_s, u"set"_s, u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("stray argument") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"extra"_s};
        QTest::newRow("handover without menu") << QStringList{u"handover"_s, u"--user"_s, u"U"_s, u"--group"_s, u"G"_s};
        // 2024/02/30 has the right shape but names no real day, so it is refused like rubbish
        // text.
        QTest::newRow("daily on no such day") << QStringList{u"daily"_s, u"--date"_s, u"2024/02/30"_s};
        QTest::newRow("monthly from rubbish")
            << QStringList{u"monthly-p"_s, u"--from"_s, u"first"_s, u"--to"_s, u"2024/05/31"_s};
        QTest::newRow("verify on no such day")
            << QStringList{u"verify"_s, u"--from"_s, u"2024/02/30"_s, u"--to"_s, u"2024/05/31"_s};
        QTest::newRow("verify without range") << QStringList{u"verify"_s, u"--from"_s, u"2024/05/01"_s};
        QTest::newRow("hourly without dates") << QStringList{u"hourly"_s};
        QTest::newRow("hourly with a half range") << QStringList{u"hourly"_s, u"--to"_s, u"2024/05/31"_s};
        // hourly takes either --date or a whole --from/--to range, never both and never half a
        // range.
        QTest::newRow("hourly with a date and a range")
            << QStringList{u"hourly"_s, u"--date"_s, u"2024/05/31"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                           u"2024/05/31"_s};
        QTest::newRow("hourly backwards")
            << QStringList{u"hourly"_s, u"--from"_s, u"2024/05/31"_s, u"--to"_s, u"2024/05/01"_s};
        QTest::newRow("compare of a date") << QStringList{u"compare"_s, u"--date"_s, u"2024/05/31"_s};
        QTest::newRow("verify backwards")
            << QStringList{u"verify"_s, u"--from"_s, u"2024/05/31"_s, u"--to"_s, u"2024/05/01"_s};
        QTest::newRow("verify to pdf") << QStringList{u"verify"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s,
                                                      u"2024/05/31"_s, u"--pdf"_s, u"x.pdf"_s};
    }

    // Only the refusal and a non-empty message are checked here; the exact wording is pinned by
    // unknownOptions and backwardsRanges.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const ParseResult result = parseArgs(arguments);
        QVERIFY(!result.args);
        QVERIFY(!result.error.isEmpty());
    }

    // Dates are read by the core's one date grammar; the parser refuses what it cannot read.
    void dateArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("slashes") << u"2024/05/31"_s << true;
        // Single-digit month and day are accepted with dashes, so 2024-5-3 is read as 3 May 2024.
        QTest::newRow("dashes, one digit") << u"2024-5-3"_s << true;
        QTest::newRow("no such day") << u"2024/02/30"_s << false;
        QTest::newRow("rubbish") << u"yesterday"_s << false;
        // A year must have four digits, so 24/05/31 is refused rather than taken as 2024.
        QTest::newRow("two-digit year") << u"24/05/31"_s << false;
    }

    void dateArguments()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // daily needs nothing but --date, so whether the parse succeeds depends on the date alone.
        const ParseResult result = parseArgs({u"daily"_s, u"--date"_s, text});
        QCOMPARE(bool(result.args), valid);
        // A refused date must be reported with "is not a date", not with a general usage message.
        if (!valid)
            QVERIFY2(result.error.contains(u"is not a date"_s), qPrintable(result.error));
    }

    // Each option belongs to its commands: one of another command, or one
    // nobody knows, is an unknown option whether or not a value follows it.
    void unknownOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // --colour given last with no value after it is still reported as unknown, not as an
        // option missing its value.
        QTest::newRow("unknown, last") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--colour"_s}
                                       << u"unknown option --colour"_s;
        // In the joined form the message names only the option, without its "=red".
        QTest::newRow("unknown, with value")
            << QStringList{u"daily"_s, u"--colour=red"_s, u"--date"_s, u"2024/05/31"_s} << u"unknown option --colour"_s;
        // An option that another command takes gets "for daily" added, while one that no command
        // takes gets no suffix.
        QTest::newRow("another command's") << QStringList{u"daily"_s, u"--date"_s, u"2024/05/31"_s, u"--seed"_s, u"3"_s}
                                           << u"unknown option --seed for daily"_s;
        QTest::newRow("shift takes no csv")
            << QStringList{u"shift"_s, u"--date"_s, u"2024/05/31"_s, u"--shift"_s, u"1"_s, u"--csv"_s, u"x.csv"_s}
            << u"unknown option --csv for shift"_s;
        QTest::newRow("verify takes no pdf")
            << QStringList{u"verify"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s, u"--pdf"_s, u"x"_s}
            << u"unknown option --pdf for verify"_s;
        // --db placed after settings is refused, even though it is accepted before other commands.
        QTest::newRow("settings take no database")
            << QStringList{u"settings"_s, u"get"_s, u"A"_s, u"B"_s, u"C"_s, u"--db"_s, u"x.db"_s}
            << u"unknown option --db for settings"_s;
    }

    void unknownOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParseResult result = parseArgs(arguments);
        QVERIFY(!result.args);
        // The whole message is compared, so any change in its wording fails these rows.
        QCOMPARE(result.error, error);
    }

    void backwardsRanges_data()
    {
        QTest::addColumn<QString>("command");
        // Each range command becomes one row tagged with its own name.
        for (const QString &c : {u"monthly-f"_s, u"monthly-h"_s, u"monthly-p"_s, u"verify"_s})
            QTest::newRow(qPrintable(c)) << c;
    }

    void backwardsRanges()
    {
        QFETCH(QString, command);
        const ParseResult result =
            parseArgs({command, u"--from"_s, u"2024/05/31"_s, u"--to"_s, u"2024-05-01"_s});
        QVERIFY(!result.args);
        // Both dates are echoed as typed, so verify gives "verify: --to 2024-05-01 is before
        // --from 2024/05/31", dashes and slashes kept.
        QCOMPARE(result.error, command + u": --to 2024-05-01 is before --from 2024/05/31"_s);
    }

    // The help is the dispatcher's: a command it runs and the help leaves
    // out, or one the help names that it cannot run, fails here.
    void helpNamesEveryCommand()
    {
        QStringList dispatched = dispatchedCommands();
        QStringList named = commandNames();
        // Both lists are sorted because QCOMPARE compares lists element by element and the two
        // sources may list commands in different orders.
        dispatched.sort();
        named.sort();
        QCOMPARE(named, dispatched);
        const QString text = usage();
        for (const QString &command : dispatched)
            QVERIFY2(text.contains(u"\n  "_s + command + u" "_s), qPrintable(command));
    }

    // options holds the help entries in their printed form, and statuses the exit codes the
    // command can end with: report commands 0 to 3, verify 0, 1, 2 and 4, and the others 0 to 2.
    void commandHelp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("statuses");
        const QList<int> report{0, 1, 2, 3};
        const QList<int> plain{0, 1, 2};
        const QStringList outputs = {u"--pdf FILE"_s, u"--text FILE"_s, u"--print PRINTER"_s, u"--db CONN"_s,
                                     u"--ini FILE"_s};
        QTest::newRow("daily") << u"daily"_s << QStringList{u"--date D"_s, u"--csv FILE"_s} + outputs << report;
        QTest::newRow("shift") << u"shift"_s << QStringList{u"--date D"_s, u"--shift ID"_s} + outputs << report;
        for (const QString &c : {u"monthly-f"_s, u"monthly-h"_s, u"monthly-p"_s})
            QTest::newRow(qPrintable(c)) << c << QStringList{u"--from D"_s, u"--to D"_s, u"--csv FILE"_s} + outputs
                                         << report;
        // verify lists no --pdf and no --print, matching the parser's refusal of --pdf for verify.
        QTest::newRow("verify") << u"verify"_s
                                << QStringList{u"--from D"_s, u"--to D"_s, u"--csv FILE"_s, u"--text FILE"_s,
                                               u"--db CONN"_s, u"--ini FILE"_s}
                                << QList<int>{0, 1, 2, 4};
        QTest::newRow("shifts") << u"shifts"_s << QStringList{u"--db CONN"_s, u"--ini FILE"_s} << plain;
        QTest::newRow("demo-db") << u"demo-db"_s
                                 << QStringList{u"--seed N"_s, u"--days N"_s, u"--checks-per-day N"_s} << plain;
        // The settings entries are subcommands, not "--" options, so they are not looked for in
        // the program help.
        QTest::newRow("settings") << u"settings"_s
                                  << QStringList{u"get APP SECTION KEY"_s, u"set APP SECTION KEY VALUE"_s,
                                                 u"set-password APP"_s}
                                  << plain;
        QTest::newRow("handover") << u"handover"_s
                                  << QStringList{u"--user U"_s, u"--group G"_s, u"--menu-db CONN"_s} << plain;
    }

    void commandHelp()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        const ParseResult parsed = parseArgs({command, u"--help"_s});
        QVERIFY(parsed.args && parsed.args->help);
        // With --help set, runCommandLine must return 0 for every command, including ones whose
        // required options are absent.
        QCOMPARE(runCommandLine(*parsed.args), 0);

        const QString text = commandUsage(command);
        QVERIFY(text.startsWith(u"Usage: zelmora-report "_s));
        // The command name must be followed by a space or by the end of the line in the usage
        // line.
        QVERIFY(text.contains(u" "_s + command + u" "_s) || text.contains(u" "_s + command + u"\n"_s));
        for (const QString &option : options) {
            QVERIFY2(text.contains(u"\n  "_s + option), qPrintable(option));
            // The program's help lists every option of every command too.
            if (option.startsWith(u"--"_s))
                QVERIFY2(usage().contains(u"\n  "_s + option), qPrintable(option));
        }
        // help2man's sections, and the statuses this command can end with.
        QVERIFY(text.contains(u"\nOptions:\n"_s));
        // A Dates section is expected exactly when the first option takes a date. daily's "--date
        // D" expects one; shifts' "--db CONN" expects none.
        QCOMPARE(text.contains(u"\nDates:\n"_s), options.first().endsWith(u" D"_s));
        // Exactly the statuses the command can return, and no other.
        QFETCH(QList<int>, statuses);
        // exitStatuses and the printed Exit status section are both checked against the row, so
        // neither can drift from the other.
        QCOMPARE(exitStatuses(command), statuses);
        // Only text from the exit-status heading onwards is searched, so digits elsewhere in the
        // help are not counted.
        const QString section = text.mid(text.indexOf(u"\nExit status:\n"_s));
        QList<int> listed;
        // The pattern takes one digit after a newline and two spaces, then three spaces. It is
        // static so it is built once for all rows.
        static const QRegularExpression status(u"\n  (\\d)   "_s);
        for (auto m = status.globalMatch(section); m.hasNext();)
            listed.append(m.next().captured(1).toInt());
        // Statuses must appear in the same ascending order as the row lists them.
        QCOMPARE(listed, statuses);
    }

    void programHelpAndVersion()
    {
        const QString text = usage();
        // The first line of the program help is compared in full, including the global options in
        // their order.
        QVERIFY(text.startsWith(u"Usage: zelmora-report [--db CONN] [--ini FILE] [--store ID|all] COMMAND [OPTIONS]\n"_s));
        for (const QString &line : {u"\n  -h, --help "_s, u"\n      --version "_s, u"\nDates:\n  D is written YYYY/MM/DD or YYYY-MM-DD"_s,
                                    u"\n  0   done"_s, u"\n  1   failure"_s, u"\n  2   usage error"_s,
                                    u"\n  4   verify found something"_s})
            QVERIFY2(text.contains(line), qPrintable(line));
        // Every line fits in 80 columns, except lines starting "Usage:", which may run longer.
        for (const QString &line : text.split(u'\n'))
            QVERIFY2(line.size() <= 80 || line.startsWith(u"Usage:"_s), qPrintable(line));

        const ParseResult parsed = parseArgs({u"--version"_s});
        QVERIFY(parsed.args && parsed.args->version);
        // The version text is built from three build-time numbers and ends with a newline.
        QCOMPARE(versionText(), u"zelmora-report %1.%2.%3\n"_s.arg(ZELMORA_VERSION_MAJOR)
                                    .arg(ZELMORA_VERSION_MINOR)
                                    .arg(ZELMORA_VERSION_PATCH));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestBatchArgs)
#include "tst_batchargs.moc"
