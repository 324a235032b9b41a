#include "startup/AppState.h"
#include "startup/CodePage.h"
#include "startup/IniFile.h"
#include "startup/SettingsStore.h"
#include "startup/Startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeIni(const QByteArray &content)
    {
        const QString path = m_dir.filePath(u"IDPARAM.INI"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        app() = AppState{};
        app().start.programDir = m_dir.path();
        app().start.exeName = u"ZELMORA"_s;
        QFile::remove(m_dir.filePath(u"IDPARAM.INI"_s));
        qputenv("USER", "a_login_name_longer_than_twenty_characters");
    }

    void defaultsWithoutSettingsFile()
    {
        startup::InitGlobal(u"IDPARAM.INI"_s, m_dir.path());
        const StartupGlobals &g = app().start;
        QCOMPARE(g.gIniFile, m_dir.filePath(u"IDPARAM.INI"_s));
        QCOMPARE(g.gLogFile, m_dir.filePath(u"ZELMORA.LOG"_s));
        QCOMPARE(g.gErrFile, m_dir.filePath(u"ZELMORA.ERR"_s));
        QCOMPARE(g.gCalendar, u"YYYY/MM/DD"_s);
        QCOMPARE(g.gDateSep, u"/"_s);
        QCOMPARE(g.gAmtFmt, u"#,##0"_s);
        QCOMPARE(g.gUserID, u"a_login_name_longer_"_s);
        QVERIFY(g.gCustName.isEmpty() && g.gCorpName.isEmpty() && g.gLogoFile.isEmpty() && g.gCaptionFile.isEmpty());
        QCOMPARE(app().conn.gDateQuot, u"'"_s);
    }

    void pathsWithoutDirectoryKeepTheDotDotSteps()
    {
        startup::InitGlobal();
        QCOMPARE(app().start.gIniFile, m_dir.path() + u"/../DAT/IDPARAM.INI"_s);
        QCOMPARE(app().start.gLogFile, m_dir.path() + u"/../LOG/ZELMORA.LOG"_s);
        QCOMPARE(app().start.gErrFile, m_dir.path() + u"/../LOG/ZELMORA.ERR"_s);
    }

    void valuesAreCutTo127Characters()
    {
        const QByteArray value(200, 'x');
        const QString path = writeIni("[PARAM]\r\nCorpName=" + value + "\r\n");
        QCOMPARE(startup::ReadINI(path, u"PARAM"_s, u"CorpName"_s), QString(127, u'x'));
    }

    void defUserIdIsKeptWhole()
    {
        const QByteArray user(30, 'u');
        writeIni("[PARAM]\r\nDefUserID=" + user + "\r\n");
        startup::InitGlobal(u"IDPARAM.INI"_s, m_dir.path());
        QCOMPARE(app().start.gUserID, QString::fromLatin1(user));
    }

    void big5ValuesReadBackAsText()
    {
        codepage::setName(u"Big5"_s);
        writeIni("[PARAM]\r\nCustName=" + codepage::encode(u"台北信義店"_s) + "\r\nCalendar=CC/MM/DD\r\n"
                 "DateSep=.\r\nAmtFmt=General Number\r\n");
        startup::InitGlobal(u"IDPARAM.INI"_s, m_dir.path());
        QCOMPARE(app().start.gCustName, u"台北信義店"_s);
        QCOMPARE(app().start.gCalendar, u"CC/MM/DD"_s);
        QCOMPARE(app().start.gDateSep, u"."_s);
        QCOMPARE(app().start.gAmtFmt, u"General Number"_s);
    }

    void iniLookupRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing section") << QByteArray("[OTHER]\nCustName=x\n") << u"PARAM"_s << u"CustName"_s << QString();
        QTest::newRow("missing key") << QByteArray("[PARAM]\nCorpName=x\n") << u"PARAM"_s << u"CustName"_s << QString();
        QTest::newRow("names without case") << QByteArray("[param]\ncustname = x \n") << u"PARAM"_s << u"CustName"_s << u"x"_s;
        QTest::newRow("quotes stripped") << QByteArray("[PARAM]\nCustName=\"a b\"\n") << u"PARAM"_s << u"CustName"_s << u"a b"_s;
        QTest::newRow("first of two sections") << QByteArray("[PARAM]\nK=1\n[X]\nK=2\n") << u"PARAM"_s << u"K"_s << u"1"_s;
        QTest::newRow("comment line") << QByteArray("[PARAM]\n;K=1\nK=2\n") << u"PARAM"_s << u"K"_s << u"2"_s;
    }

    void iniLookupRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(startup::readIniValue(content, section, key), expected);
    }

    void logSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("102400 kept") << 102400 << true;
        QTest::newRow("102401 deleted") << 102401 << false;
    }

    void logSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        const QString log = m_dir.filePath(u"ZELMORA.LOG"_s);
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, 'a'));
        file.close();
        startup::InitGlobal(u"IDPARAM.INI"_s, m_dir.path());
        QCOMPARE(QFile::exists(log), kept);
    }

    void chkFile()
    {
        QVERIFY(!startup::ChkFile(m_dir.path()));
        QVERIFY(!startup::ChkFile(m_dir.filePath(u"nothing"_s)));
        QVERIFY(!startup::ChkFile(QString()));
        writeIni("[PARAM]\n");
        QVERIFY(startup::ChkFile(m_dir.filePath(u"IDPARAM.INI"_s)));
    }

    void developmentModeFromEnvironment()
    {
        qputenv("ZELMORA_DEV", "1");
#ifdef ZELMORA_DEVELOPMENT_BUILD
        QVERIFY(startup::ChkDevIDE());
#else
        // Any build that is installed ignores the variable.
        QVERIFY(!startup::ChkDevIDE());
#endif
        qputenv("ZELMORA_DEV", "0");
        QVERIFY(!startup::ChkDevIDE());
        qunsetenv("ZELMORA_DEV");
        QVERIFY(!startup::ChkDevIDE());
    }

    void settingsStoreRoundTrip()
    {
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
        QVERIFY(settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s).isEmpty());
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"收據印表機"_s);
        QCOMPARE(settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s), u"收據印表機"_s);
        QVERIFY(settings::get(u"QN3"_s, u"SYS"_s, u"CPrinter"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
