/*
 * Qt tests for start-up: loading the global settings file into app().start, the INI reading rules,
 * the log size limit, the file check, development mode, the single-instance lock, and reading the
 * settings store and page size into a report context. Each init points programDir at a temporary
 * folder, removes any settings file and sets USER to a login longer than twenty characters, so
 * defaults are computed from known inputs. The GlobalsGuard is emplaced again in each init, which
 * resets app(), the clock and the UI services before the next test. There is no cleanup, so the
 * last guard lasts until the test object goes.
 */
#include "base/AppState.h"
#include "base/GlobalSettings.h"
#include "base/DevelopmentMode.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "base/SettingsStore.h"
#include "startup/ReportContextSetup.h"
#include "startup/Startup.h"
#include "support/GlobalsGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Engaged in init; emplacing again destroys the previous guard first, so both its reset and
    // the new one's run.
    std::optional<support::GlobalsGuard> m_globals;

    // Writes content as raw bytes to IDPARAM.INI in the temporary folder, replacing any earlier
    // one, and returns its path; callers pass their own line endings and text already encoded.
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
        m_globals.emplace();
        app().start.programDir = m_dir.path();
        app().start.exeName = u"ZELMORA"_s;
        QFile::remove(m_dir.filePath(u"IDPARAM.INI"_s));
        // Read as the default user id when the settings file gives none;
        // defaultsWithoutSettingsFile expects it cut to its first 20 characters.
        qputenv("USER", "a_login_name_longer_than_twenty_characters");
    }

    void defaultsWithoutSettingsFile()
    {
        // With no settings file present every value comes from the defaults; the file name and
        // folder given put the INI, log and error files directly in that folder.
        loadGlobalSettings(u"IDPARAM.INI"_s, m_dir.path());
        const StartupGlobals &g = app().start;
        QCOMPARE(g.iniFile, m_dir.filePath(u"IDPARAM.INI"_s));
        QCOMPARE(g.logFile, m_dir.filePath(u"ZELMORA.LOG"_s));
        QCOMPARE(g.errorFile, m_dir.filePath(u"ZELMORA.ERR"_s));
        QCOMPARE(g.calendar, u"YYYY/MM/DD"_s);
        QCOMPARE(g.dateSeparator, u"/"_s);
        QCOMPARE(g.amountFormat, u"#,##0"_s);
        // The 42-character login is cut to 20, leaving "a_login_name_longer_".
        QCOMPARE(g.userId, u"a_login_name_longer_"_s);
        QVERIFY(g.customerName.isEmpty() && g.logoFile.isEmpty());
        QCOMPARE(app().conn.dateQuote, u"'"_s);
    }

    void pathsWithoutDirectoryKeepTheDotDotSteps()
    {
        // Without arguments the paths are built from programDir, with "/../DAT/" and "/../LOG/"
        // left unresolved, as the comparisons below spell out.
        loadGlobalSettings();
        QCOMPARE(app().start.iniFile, m_dir.path() + u"/../DAT/IDPARAM.INI"_s);
        QCOMPARE(app().start.logFile, m_dir.path() + u"/../LOG/ZELMORA.LOG"_s);
        QCOMPARE(app().start.errorFile, m_dir.path() + u"/../LOG/ZELMORA.ERR"_s);
    }

    void valuesAreCutTo127Characters()
    {
        const QByteArray value(200, 'x');
        const QString path = writeIni("[PARAM]\r\nCorpName=" + value + "\r\n");
        // A 200-character value reads back as its first 127 characters.
        QCOMPARE(readIni(path, u"PARAM"_s, u"CorpName"_s), QString(127, u'x'));
    }

    void defUserIdIsKeptWhole()
    {
        const QByteArray user(30, 'u');
        writeIni("[PARAM]\r\nDefUserID=" + user + "\r\n");
        loadGlobalSettings(u"IDPARAM.INI"_s, m_dir.path());
        // Unlike the login-name default, a DefUserID from the file is not cut: 30 characters stay
        // 30.
        QCOMPARE(app().start.userId, QString::fromLatin1(user));
    }

    void big5ValuesReadBackAsText()
    {
        // The code page is set before encoding, so the file holds Big5 bytes and the comparisons
        // show them decoded back with that same code page.
        codepage::setName(u"Big5"_s);
        writeIni("[PARAM]\r\nCustName=" + codepage::encode(u"台北信義店"_s) + "\r\nCalendar=CC/MM/DD\r\n"
                 "DateSep=.\r\nAmtFmt=General Number\r\n");
        loadGlobalSettings(u"IDPARAM.INI"_s, m_dir.path());
        QCOMPARE(app().start.customerName, u"台北信義店"_s);
        QCOMPARE(app().start.calendar, u"CC/MM/DD"_s);
        QCOMPARE(app().start.dateSeparator, u"."_s);
        QCOMPARE(app().start.amountFormat, u"General Number"_s);
    }

    void iniLookupRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing section") << QByteArray("[OTHER]\nCustName=x\n") << u"PARAM"_s << u"CustName"_s << QString();
        QTest::newRow("missing key") << QByteArray("[PARAM]\nCorpName=x\n") << u"PARAM"_s << u"CustName"_s << QString();
        // Section and key match regardless of case, and the blanks around the value are dropped.
        QTest::newRow("names without case") << QByteArray("[param]\ncustname = x \n") << u"PARAM"_s << u"CustName"_s << u"x"_s;
        QTest::newRow("quotes stripped") << QByteArray("[PARAM]\nCustName=\"a b\"\n") << u"PARAM"_s << u"CustName"_s << u"a b"_s;
        // Lookup stops at the next section header, so the later K=2 belongs to [X] and is not
        // returned.
        QTest::newRow("first of two sections") << QByteArray("[PARAM]\nK=1\n[X]\nK=2\n") << u"PARAM"_s << u"K"_s << u"1"_s;
        // A line starting with ';' is skipped, so K resolves to the next line's 2.
        QTest::newRow("comment line") << QByteArray("[PARAM]\n;K=1\nK=2\n") << u"PARAM"_s << u"K"_s << u"2"_s;
    }

    void iniLookupRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(readIniValue(content, section, key), expected);
    }

    void logSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        // 102400 bytes is the largest log that is kept; one byte more and loadGlobalSettings
        // deletes it.
        QTest::newRow("102400 kept") << 102400 << true;
        QTest::newRow("102401 deleted") << 102401 << false;
    }

    void logSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        // The same path loadGlobalSettings derives for the log when given this folder, so its size
        // check sees this file.
        const QString log = m_dir.filePath(u"ZELMORA.LOG"_s);
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, 'a'));
        file.close();
        loadGlobalSettings(u"IDPARAM.INI"_s, m_dir.path());
        QCOMPARE(QFile::exists(log), kept);
    }

    void chkFile()
    {
        // A folder, a missing path and an empty path all count as not an existing file.
        QVERIFY(!isExistingFile(m_dir.path()));
        QVERIFY(!isExistingFile(m_dir.filePath(u"nothing"_s)));
        QVERIFY(!isExistingFile(QString()));
        writeIni("[PARAM]\n");
        QVERIFY(isExistingFile(m_dir.filePath(u"IDPARAM.INI"_s)));
    }

    void developmentModeFromEnvironment()
    {
        // Only a development build honours ZELMORA_DEV=1; "0" and an unset variable give false in
        // every build.
        qputenv("ZELMORA_DEV", "1");
#ifdef ZELMORA_DEVELOPMENT_BUILD
        QVERIFY(developmentMode());
#else
        // Any build that is installed ignores the variable.
        QVERIFY(!developmentMode());
#endif
        qputenv("ZELMORA_DEV", "0");
        QVERIFY(!developmentMode());
        qunsetenv("ZELMORA_DEV");
        QVERIFY(!developmentMode());
    }

    // Only a lock that another running instance holds ends a start silently;
    // any other failure to take it is named.
    void singleInstanceLock()
    {
        const QString folder = m_dir.filePath(u"run"_s);
        QVERIFY(QDir().mkpath(folder));
        // A second acquire with the same name and folder, while the first object still holds the
        // lock, reports it held elsewhere with no failure text.
        const startup::InstanceLock first = startup::InstanceLock::acquire(u"ZELMORA"_s, folder);
        QVERIFY(first.isHeld());
        QVERIFY(!first.isHeldElsewhere());
        QCOMPARE(first.failure(), QString());

        const startup::InstanceLock second = startup::InstanceLock::acquire(u"ZELMORA"_s, folder);
        QVERIFY(!second.isHeld());
        QVERIFY(second.isHeldElsewhere());
        QCOMPARE(second.failure(), QString());

        // A regular file stands in for a folder that is not a folder; both it and a missing folder
        // yield a failure naming the native path.
        writeIni("[PARAM]\n");
        const QString notFolder = m_dir.filePath(u"IDPARAM.INI"_s);
        for (const QString &unusable : {m_dir.filePath(u"missing"_s), notFolder}) {
            const startup::InstanceLock failed = startup::InstanceLock::acquire(u"ZELMORA"_s, unusable);
            QVERIFY(!failed.isHeld());
            QVERIFY(!failed.isHeldElsewhere());
            QVERIFY2(failed.failure().startsWith(u"無法建立程式執行鎖定檔 "_s + QDir::toNativeSeparators(unusable)),
                     qPrintable(failed.failure()));
        }
    }

    void settingsStoreRoundTrip()
    {
        // The store's file is taken from ZELMORA_SETTINGS; it does not exist yet, so the first
        // read is empty.
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
        QVERIFY(settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s).isEmpty());
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, u"收據印表機"_s);
        QCOMPARE(settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s), u"收據印表機"_s);
        // Values are keyed by all three names: the same key under SYS stays empty.
        QVERIFY(settings::get(u"QN3"_s, u"SYS"_s, u"CPrinter"_s).isEmpty());
    }

    void pageSizeOfTheSettingsStore_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedLength");
        // Defaults are 4535 by 15840 twips, the sizes the row's name gives; " 8000 " reads as 8000
        // after trimming, and each dimension falls back on its own when it is unreadable, zero or
        // negative.
        QTest::newRow("unset: 80 mm by 11 inches") << QString() << QString() << 4535 << 15840;
        QTest::newRow("both set") << u"3288"_s << u" 8000 "_s << 3288 << 8000;
        QTest::newRow("unreadable length keeps its default") << u"3288"_s << u"abc"_s << 3288 << 15840;
        QTest::newRow("zero and negative keep their defaults") << u"0"_s << u"-5"_s << 4535 << 15840;
    }

    void pageSizeOfTheSettingsStore()
    {
        QFETCH(QString, width);
        QFETCH(QString, length);
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"page.ini"_s).toUtf8());
        // Removed for each row because the file stays in the shared temporary folder; an unset row
        // must see no value left by the one before.
        QFile::remove(m_dir.filePath(u"page.ini"_s));
        if (!width.isEmpty())
            settings::set(u"Zelmora"_s, u"Page"_s, u"WidthTwips"_s, width);
        if (!length.isEmpty())
            settings::set(u"Zelmora"_s, u"Page"_s, u"LengthTwips"_s, length);
        // reportContext reads WidthTwips and LengthTwips from the store that ZELMORA_SETTINGS
        // names.
        const reports::ReportContext context = startup::reportContext();
        QTEST(context.pageSize.width, "expectedWidth");
        QTEST(context.pageSize.length, "expectedLength");
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
