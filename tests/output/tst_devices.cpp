/*
 * Checks how report pages reach a device: whether a device name counts as installed and why not,
 * and which device a page without a name uses. It also checks how the PDF device names and writes
 * files in Documents and with what file mode, which devices printDevices offers, and how
 * printDocument fails. A FakeSystemPrinters with two fixed names is registered through
 * setSystemPrinters and unregistered by a scope guard. initTestCase points the settings file, home
 * and XDG folders into one temporary folder. Slots run in declaration order, so
 * pageWithoutDevicePrintsOnTheCurrentDevice removes the Documents folder it creates before
 * pdfDeviceWritesNewFilesIntoDocuments checks that it is absent.
 */
#include "output/Devices.h"
#include "output/ReportPage.h"
#include "output/SystemPrinters.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace zelmora::output;

namespace {

// The operating system's printers as a build with print support offers them.
class FakeSystemPrinters final : public SystemPrinters
{
public:
    // Two fixed names, one of them non-ASCII, which the tests look for in device lists and error
    // texts.
    QStringList names() const override { return {u"Office-Laser"_s, u"櫃台"_s}; }
    // Empty unless a test sets defaultPrinter, so currentDevice can be checked both with and
    // without a system default.
    QString defaultName() const override { return defaultPrinter; }
    QString defaultPrinter;
    // Records each call as device:first-last:pageCount instead of printing, so tests can see which
    // pages printDocument passed on. It always reports success.
    bool print(const ReportPage &page, const QString &device, int first, int last, QString *) const override
    {
        printed.append(u"%1:%2-%3:%4"_s.arg(device).arg(first).arg(last).arg(page.pageCount()));
        return true;
    }
    // mutable because print is const.
    mutable QStringList printed;
};

} // namespace

class TestDevices : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, holding settings, home, config and Documents. QTemporaryDir
    // removes it when the test object is destroyed.
    QTemporaryDir m_dir;

    // A device file in a folder that nothing creates, so that no printer
    // plugged into the test machine changes the outcome.
    QString missingDeviceFile() const { return u"escpos:"_s + m_dir.filePath(u"no-such-folder/lp0"_s); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        // The documents folder follows the home folder when no XDG user
        // folders are configured.
        qputenv("HOME", m_dir.filePath(u"home"_s).toLocal8Bit());
        // XDG_CONFIG_HOME is moved and XDG_DOCUMENTS_DIR removed so that no user-folder
        // configuration on the machine moves Documents out of the temporary home.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toLocal8Bit());
        qunsetenv("XDG_DOCUMENTS_DIR");
    }

    void cleanup()
    {
        // Tests that fix the clock leave it fixed, so it is cleared after every test to keep that
        // time out of later ones.
        zelmora::clearFixedNow();
    }

    void installedDevices_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("installed");
        QTest::newRow("empty name") << QString() << false;
        QTest::newRow("built-in PDF") << u"PDF"_s << true;
        QTest::newRow("receipt printer device file that does not exist") << missingDeviceFile() << false;
        QTest::newRow("unknown printer") << u"櫃台印表機-不存在"_s << false;
    }

    void installedDevices()
    {
        QFETCH(QString, device);
        QFETCH(bool, installed);
        QCOMPARE(isPrinterInstalled(device), installed);
    }

    void unreachableReceiptPrinterSaysWhy_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        // CLOSED is replaced below by a port that has just been released.
        QTest::newRow("network printer refusing") << u"escpos:tcp://127.0.0.1:CLOSED"_s << u"Connection refused"_s;
        QTest::newRow("device file that does not exist") << missingDeviceFile() << u"No such file or directory"_s;
        QTest::newRow("device file that is a folder") << u"escpos:"_s + m_dir.path() << u"Is a directory"_s;
        QTest::newRow("file in a missing folder")
            << u"escpos:file:"_s + m_dir.filePath(u"no-such-folder/receipt.bin"_s) << u"No such file or directory"_s;
        // A bare lp0 after escpos: is rejected as an address, unlike the absolute device paths
        // above.
        QTest::newRow("no receipt-printer address") << u"escpos:lp0"_s << u"not a receipt-printer address"_s;
        // A system printer that is not there is simply not installed.
        QTest::newRow("unknown system printer") << u"櫃台印表機-不存在"_s << QString();
    }

    void unreachableReceiptPrinterSaysWhy()
    {
        QFETCH(QString, device);
        QFETCH(QString, reason);
        if (device.contains(u"CLOSED"_s)) {
            // The probe listens only until the end of this block, so the port it took is free
            // again and refuses the connection when isPrinterInstalled tries it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            device.replace(u"CLOSED"_s, QString::number(probe.serverPort()));
        }
        QString why;
        // why receives the reason. For an unknown system printer it stays empty.
        QVERIFY(!isPrinterInstalled(device, &why));
        QCOMPARE(why, reason);
    }

    void systemPrintersAreInstalledWhenTheBuildHasThem()
    {
        // Until a set of system printers is registered, no system printer name counts as
        // installed.
        QVERIFY(!isPrinterInstalled(u"Office-Laser"_s));
        QCOMPARE(missingPrinterReason(u"Office-Laser"_s), u"this build prints on no system printer"_s);
        FakeSystemPrinters printers;
        setSystemPrinters(&printers);
        // Unregisters the fake even when a failed check returns early, so later tests start
        // without system printers.
        const auto restore = qScopeGuard([] { setSystemPrinters(nullptr); });
        for (const QString &name : printers.names())
            QVERIFY2(isPrinterInstalled(name), qPrintable(name));
        QVERIFY(!isPrinterInstalled(u"Office-Inkjet"_s));

        ReportPage page;
        page.writeParagraph(u"日報表"_s);
        page.newPage();
        page.writeParagraph(u"第二頁"_s);
        QString error;
        // On a two-page document, first page 2 with last 0 reaches the system printer as pages 2
        // to 2.
        QVERIFY2(printDocument(page, u"Office-Laser"_s, 2, 0, &error), qPrintable(error));
        QCOMPARE(printers.printed, QStringList{u"Office-Laser:2-2:2"_s});
        QVERIFY(!printDocument(page, u"Office-Inkjet"_s, 0, 0, &error));
        // The error names the missing printer and lists the system's printers in the order names()
        // returns them.
        QCOMPARE(error, u"印表機未安裝: Office-Inkjet (the system's printers are Office-Laser, 櫃台)"_s);
        QCOMPARE(missingPrinterReason(u"Office-Inkjet"_s), u"the system's printers are Office-Laser, 櫃台"_s);
        // An installed system printer and an escpos device give no missing-printer reason.
        QCOMPARE(missingPrinterReason(u"Office-Laser"_s), QString());
        QCOMPARE(missingPrinterReason(u"escpos:/dev/usb/lp9"_s), QString());
    }

    // A page that names no device (no receipt printer set up) prints on the
    // system's default printer, or on "PDF" when the system has none.
    void pageWithoutDevicePrintsOnTheCurrentDevice()
    {
        ReportPage page;
        page.writeParagraph(u"月報表"_s);
        QCOMPARE(page.deviceName(), QString());
        QString error;
        QString file;
        // With no system printers registered, the empty device name falls back to PDF, so a file
        // name comes back.
        QVERIFY2(printDocument(page, page.deviceName(), 0, 0, &error, &file), qPrintable(error));
        QVERIFY2(file.endsWith(u".pdf"_s) && QFile::exists(file), qPrintable(file));
        // The removed folder is Documents, the folder holding the PDF.
        QVERIFY(QDir(QFileInfo(file).path()).removeRecursively()); // the next case wants no Documents folder

        FakeSystemPrinters printers;
        setSystemPrinters(&printers);
        const auto restore = qScopeGuard([] { setSystemPrinters(nullptr); });
        // A system whose default name is empty still gives PDF.
        QCOMPARE(currentDevice(), u"PDF"_s); // the system names no default
        printers.defaultPrinter = u"櫃台"_s;
        QCOMPARE(currentDevice(), u"櫃台"_s);
        // An empty device name now prints on the system's default printer.
        QVERIFY2(printDocument(page, QString(), 1, 1, &error), qPrintable(error));
        QCOMPARE(printers.printed, QStringList{u"櫃台:1-1:1"_s});
    }

    void pdfDeviceWritesNewFilesIntoDocuments()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Documents must lie inside the temporary home set in initTestCase, and it must not exist
        // yet, so printDocument has to create it.
        QVERIFY2(documents.startsWith(m_dir.path()), qPrintable(documents));
        QVERIFY(!QFileInfo::exists(documents));

        ReportPage page;
        page.writeParagraph(u"日報表"_s);
        page.newPage();
        page.writeParagraph(u"第二頁"_s);
        page.endDocument();
        // A fixed clock makes the name predictable: 31 May 2024 at 21:05:00 gives
        // Zelmora-20240531-210500.pdf.
        zelmora::setFixedNow(QDateTime(QDate(2024, 5, 31), QTime(21, 5, 0)));

        QString error;
        QString first;
        QVERIFY2(printDocument(page, u"PDF"_s, 0, 0, &error, &first), qPrintable(error));
        QCOMPARE(first, QDir(documents).filePath(u"Zelmora-20240531-210500.pdf"_s));
        QFile firstFile(first);
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        const QByteArray firstBytes = firstFile.readAll();
        QVERIFY(firstBytes.startsWith("%PDF-"));
        firstFile.close();

        // The same second again: a new name, the first file untouched.
        QString second;
        QVERIFY2(printDocument(page, u"PDF"_s, 2, 2, &error, &second), qPrintable(error));
        // A second file in the same second gets -2 before the extension instead of overwriting the
        // first.
        QCOMPARE(second, QDir(documents).filePath(u"Zelmora-20240531-210500-2.pdf"_s));
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        QCOMPARE(firstFile.readAll(), firstBytes);

        // Nothing half-written is left behind.
        QCOMPARE(QDir(documents).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The PDF is the user's document: the mode a new file of theirs gets,
    // not the private 0600 of a temporary file.
    void pdfFileTakesTheUsersUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("022") << 022;
        QTest::newRow("027") << 027;
        // The expected mode is 0666 less the mask: 022 gives 0644, 027 gives 0640 and 002 gives
        // 0664.
        QTest::newRow("002") << 002;
    }

    void pdfFileTakesTheUsersUmask()
    {
        QFETCH(int, mask);
        ReportPage page;
        page.writeParagraph(u"日報表"_s);
        page.endDocument();
        // umask returns the previous mask, which is restored right after printing and before any
        // check, so a failing check cannot leave the process with the test's mask.
        const mode_t before = ::umask(mode_t(mask));
        QString error;
        QString file;
        const bool printed = printDocument(page, u"PDF"_s, 0, 0, &error, &file);
        ::umask(before);
        QVERIFY2(printed, qPrintable(error));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0666 & ~mask);
        QVERIFY(QFile::remove(file));
    }

    void printDevicesOffersEveryDevice_data()
    {
        QTest::addColumn<QString>("receiptPrinter");
        QTest::newRow("receipt printer driven directly") << u"escpos:tcp://192.0.2.7:9100"_s;
        QTest::newRow("receipt printer is PDF") << u"PDF"_s;
        QTest::newRow("no receipt printer set") << QString();
    }

    void printDevicesOffersEveryDevice()
    {
        QFETCH(QString, receiptPrinter);
        // The receipt printer is stored under QN3, KP, CPrinter. The empty row has no receipt
        // printer set.
        QVERIFY(zelmora::settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, receiptPrinter));
        FakeSystemPrinters printers;
        setSystemPrinters(&printers);
        const auto restore = qScopeGuard([] { setSystemPrinters(nullptr); });
        const QStringList devices = printDevices();
        // A set receipt printer is offered first and PDF last. When the receipt printer is PDF
        // itself, PDF is first and, by the duplicate check below, appears only once.
        if (!receiptPrinter.isEmpty())
            QCOMPARE(devices.first(), receiptPrinter);
        QVERIFY(devices.contains(u"PDF"_s));
        QVERIFY(!devices.contains(QString()));
        for (const QString &name : printers.names())
            QVERIFY2(devices.contains(name), qPrintable(name));
        if (receiptPrinter != u"PDF"_s)
            QCOMPARE(devices.last(), u"PDF"_s);
        // Matching the size of a set proves that no device is offered twice.
        QCOMPARE(devices.size(), QSet<QString>(devices.cbegin(), devices.cend()).size());
    }

    void printFailures_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("withPage");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("unknown printer") << u"櫃台印表機-不存在"_s << true << 0 << u"櫃台印表機-不存在"_s;
        QTest::newRow("receipt printer device file that does not exist")
            << missingDeviceFile() << true << 0 << missingDeviceFile();
        // A document never written to has no page, and page 3 of a one-page document is past its
        // end. Both fail with the same message.
        QTest::newRow("document without pages") << u"PDF"_s << false << 0 << u"沒有可列印的頁面"_s;
        QTest::newRow("page past the end") << u"PDF"_s << true << 3 << u"沒有可列印的頁面"_s;
    }

    void printFailures()
    {
        QFETCH(QString, device);
        QFETCH(bool, withPage);
        QFETCH(int, firstPage);
        QFETCH(QString, reasonPart);
        ReportPage page;
        if (withPage)
            page.writeParagraph(u"日報表"_s);
        QString error;
        // The first and last page are the same page, so a single page is asked for.
        QVERIFY(!printDocument(page, device, firstPage, firstPage, &error));
        QVERIFY2(error.contains(reasonPart), qPrintable(error));
    }
};

QTEST_MAIN(TestDevices)
#include "tst_devices.moc"
