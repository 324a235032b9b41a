/*
 * Starts the built program twice with the same private runtime folder. It checks that the second
 * start ends at once with exit code 0 and no output while the first keeps running. The environment
 * runs both on the offscreen platform in development mode, with a settings file in the temporary
 * folder.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A second start of the program, while the first runs, ends at once and silently.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartEndsSilently()
    {
#ifndef ZELMORA_DEVELOPMENT_BUILD
        // The test relies on development mode, which only that build includes.
        QSKIP("development mode is built only with -DZELMORA_DEVELOPMENT=ON");
#endif
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fresh XDG_RUNTIME_DIR keeps zelmora.lock inside the temporary folder, apart from any
        // other running copy.
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ZELMORA_DEV"_s, u"1"_s);
        env.insert(u"ZELMORA_SETTINGS"_s, runtime.filePath(u"settings.ini"_s));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(ZELMORA_APP_PATH), {});
        QVERIFY(first.waitForStarted());
        // Wait until the first instance holds its lock.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(u"zelmora.lock"_s)), 10000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(ZELMORA_APP_PATH), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);

        // The first instance is still running, so it is killed and waited for to leave no process
        // behind.
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
