// zelmora-report web-user as a store manager runs it: a process of its own,
// the password on standard input.
#include "rights/WebUsers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// status stays -1 and both outputs stay empty when the command does not finish in time, so any
// check for a status of 0 or 1 fails.
struct Run
{
    int status = -1;
    QByteArray out, err;
};

// Runs the built command with "web-user" before args, writes input to its standard input and
// closes it, then waits up to 60 seconds; a timeout yields a default Run.
Run webUser(const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(ZELMORA_REPORT_PATH), QStringList{u"web-user"_s} + args);
    process.write(input);
    // Without the close, a command that reads its password to end of input would wait until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestWebUserCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two users are set and one is set again, and then they are listed, loaded through the
    // library, removed and removed a second time.
    void setListRemove()
    {
        QTemporaryDir dir;
        const QString users = dir.filePath(u"web-users"_s);
        const QStringList file = {u"--users"_s, users};

        // The trailing "\n" here and the "\r\n" below are not part of the password, as the checks
        // against "second pass" and "other" show.
        QCOMPARE(webUser(QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s} + file, "first pass\n").status, 0);
        QCOMPARE(webUser(QStringList{u"set"_s, u"店長"_s, u"--group"_s, u"ADMIN"_s} + file, "other\r\n").status, 0);
        // The 0x0777 mask keeps Qt's user, group and other bits and drops the owner bits, so the
        // file must be readable and writable by its user only.
        QCOMPARE(QFile(users).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // A second set changes the group and the password.
        QCOMPARE(webUser(QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"CASHIER"_s} + file, "second pass").status, 0);

        const Run list = webUser(QStringList{u"list"_s} + file);
        QCOMPARE(list.status, 0);
        // One line per user with tab-separated name, group and stores, where "(none)" means no
        // --stores was given; DEMO keeps its first place after being set again.
        QCOMPARE(list.out, QByteArray("DEMO\tCASHIER\t(none)\n店長\tADMIN\t(none)\n"));
        // The listing must not print the stored hash.
        QVERIFY(!list.out.contains("argon2"));

        QString error;
        // Loading through the library shows that a web server reading this file can verify each
        // password.
        const std::optional<zelmora::rights::WebUsers> stored = zelmora::rights::WebUsers::load(users, &error);
        QVERIFY2(stored, qPrintable(error));
        QVERIFY(zelmora::rights::verifyPassword(stored->find(u"DEMO"_s)->passwordHash, "second pass"));
        QVERIFY(zelmora::rights::verifyPassword(stored->find(u"店長"_s)->passwordHash, "other"));
        QFile raw(users);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The password must never be written to the file in plain text.
        QVERIFY(!raw.readAll().contains("second pass"));

        QCOMPARE(webUser(QStringList{u"remove"_s, u"DEMO"_s} + file).status, 0);
        QCOMPARE(webUser(QStringList{u"list"_s} + file).out, QByteArray("店長\tADMIN\t(none)\n"));
        // Removing a user that is not there is an error with status 1, not a silent success.
        const Run again = webUser(QStringList{u"remove"_s, u"DEMO"_s} + file);
        QCOMPARE(again.status, 1);
        QVERIFY(again.err.contains("no user DEMO"));
    }

    // Stores are kept as given, once each; a new password or group keeps them.
    void storesAreKeptAndListed()
    {
        QTemporaryDir dir;
        const QString users = dir.filePath(u"web-users"_s);
        const QStringList file = {u"--users"_s, users};
        // "TP01, KH-2,TP01" is stored as "TP01,KH-2": blanks are trimmed, the repeat is dropped
        // and the first order is kept.
        QCOMPARE(webUser(QStringList{u"set"_s, u"TP"_s, u"--group"_s, u"ADMIN"_s, u"--stores"_s, u"TP01, KH-2,TP01"_s} + file, "pw\n").status, 0);
        // The "--stores=all" form is accepted and listed as "all".
        QCOMPARE(webUser(QStringList{u"set"_s, u"HQ"_s, u"--group"_s, u"ADMIN"_s, u"--stores=all"_s} + file, "pw\n").status, 0);
        QCOMPARE(webUser(QStringList{u"set"_s, u"TP"_s, u"--group"_s, u"CASHIER"_s} + file, "new\n").status, 0);
        QCOMPARE(webUser(QStringList{u"list"_s} + file).out, QByteArray("TP\tCASHIER\tTP01,KH-2\nHQ\tADMIN\tall\n"));
        // A later --stores replaces the earlier list rather than adding to it, so HQ ends with
        // "KH-2" alone.
        QCOMPARE(webUser(QStringList{u"set"_s, u"HQ"_s, u"--group"_s, u"ADMIN"_s, u"--stores"_s, u"KH-2"_s} + file, "pw\n").status, 0);
        QString error;
        const std::optional<zelmora::rights::WebUsers> stored = zelmora::rights::WebUsers::load(users, &error);
        QVERIFY2(stored, qPrintable(error));
        QCOMPARE(stored->find(u"HQ"_s)->stores, u"KH-2"_s);
        QVERIFY(zelmora::rights::verifyPassword(stored->find(u"TP"_s)->passwordHash, "new"));
    }

    // Status 1 marks an unusable password and 2 marks a wrong command line; "says" only needs to
    // appear somewhere in standard error.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("no password") << QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s} << QByteArray() << 1 << QByteArray("no password");
        QTest::newRow("empty password") << QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s} << QByteArray("\n") << 1 << QByteArray("no password");
        // 2000 bytes with no line end go past the 1024 limit.
        QTest::newRow("password too long") << QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s} << QByteArray(2000, 'x') << 1 << QByteArray("longer than 1024");
        QTest::newRow("blank in user") << QStringList{u"set"_s, u"DE MO"_s, u"--group"_s, u"ADMIN"_s} << QByteArray("x\n") << 2 << QByteArray("USER must not hold a blank");
        QTest::newRow("no group") << QStringList{u"set"_s, u"DEMO"_s} << QByteArray("x\n") << 2 << QByteArray("web-user set USER --group G");
        QTest::newRow("store id with a quote") << QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s, u"--stores"_s, u"A,B'"_s} << QByteArray("x\n") << 2 << QByteArray("--stores: \"B'\" is no store id");
        // An empty --stores value is refused as a store id, not taken to mean no stores.
        QTest::newRow("empty stores") << QStringList{u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s, u"--stores"_s, QString()} << QByteArray("x\n") << 2 << QByteArray("is no store id");
        QTest::newRow("stores to list") << QStringList{u"list"_s, u"--stores"_s, u"A"_s} << QByteArray() << 2 << QByteArray("web-user set USER");
        QTest::newRow("unknown verb") << QStringList{u"show"_s, u"DEMO"_s} << QByteArray() << 2 << QByteArray("web-user set USER");
    }
    // Besides the status and message, every refusal must leave no users file behind.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QByteArray, says);
        QTemporaryDir dir;
        const QString users = dir.filePath(u"web-users"_s);
        const Run run = webUser(args + QStringList{u"--users"_s, users}, input);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(says), run.err.constData());
        QVERIFY(!QFile::exists(users));
    }

    // After the group read bit is added, even list refuses the file with status 1 and names the
    // chmod 600 it needs.
    void othersMayNotReadTheFile()
    {
        QTemporaryDir dir;
        const QString users = dir.filePath(u"web-users"_s);
        QCOMPARE(webUser({u"set"_s, u"DEMO"_s, u"--group"_s, u"ADMIN"_s, u"--users"_s, users}, "pw\n").status, 0);
        QFile::setPermissions(users, QFile(users).permissions() | QFileDevice::ReadGroup);
        const Run list = webUser({u"list"_s, u"--users"_s, users});
        QCOMPARE(list.status, 1);
        QVERIFY(list.err.contains("chmod 600"));
    }
};

QTEST_GUILESS_MAIN(TestWebUserCommand)
#include "tst_webusercommand.moc"
