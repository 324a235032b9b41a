/*
 * Chooses where a report prints and sends it there: to a built-in "PDF" device that saves into the
 * user's documents folder, to ESC/POS receipt devices through escpos, or to system printers
 * through a SystemPrinters object. That object is registered with setSystemPrinters, and a null
 * one means no system printers are listed and none can be printed to. printDocument first resolves
 * the page range, then picks the device, explicit or default, then dispatches on its kind.
 * isPrinterInstalled, missingPrinterReason and printDevices check names in the same order: "PDF",
 * then the escpos prefix, then the system's list.
 */
#include "Devices.h"

#include "Document.h"
#include "EscPos.h"
#include "OutputFile.h"
#include "Renderers.h"
#include "ReportPage.h"
#include "SystemPrinters.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// Not owned here, and null until setSystemPrinters is called.
const SystemPrinters *g_systemPrinters = nullptr;

bool printToPdfFolder(const ReportPage &page, int first, int last, QString *error, QString *outputFile)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath creates any missing folders; an empty location counts as a failure.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = u"無法建立文件資料夾: "_s + folder;
        return false;
    }
    const QDir dir(folder);
    // Written whole under a name of its own first, then given its final name
    // by a rename that never replaces an existing file.
    QTemporaryFile partial(dir.filePath(u".Zelmora-XXXXXX.part"_s));
    if (!partial.open()) {
        if (error)
            *error = u"無法在 "_s + folder + u" 建立檔案: "_s + partial.errorString();
        return false;
    }
    // The file is closed so that setPermissions and writePdf can work on it by name. If any later
    // step fails, QTemporaryFile removes the partial file when it goes out of scope.
    partial.close();
    // The temporary file is private to the user; the document is not.
    if (!partial.setPermissions(newFilePermissions())) {
        if (error)
            *error = u"無法設定 PDF 檔的權限: "_s + partial.errorString();
        return false;
    }
    if (!writePdf(page, partial.fileName(), error, first, last))
        return false;

    const QString stamp = u"Zelmora-"_s + now().toString(u"yyyyMMdd-HHmmss"_s);
    // QFile::rename refuses an existing destination, so each taken name moves on to the next
    // suffix: first the stamp alone, then "-2", "-3" and so on.
    for (int n = 1;; ++n) {
        const QString path = dir.filePath(stamp + (n > 1 ? u"-"_s + QString::number(n) : QString()) + u".pdf"_s);
        if (QFile::rename(partial.fileName(), path)) {
            if (outputFile)
                *outputFile = path;
            return true;
        }
        // If the rename failed and no file has that name, the cause is something else, and
        // stopping here keeps the loop from running forever.
        if (!QFile::exists(path)) {
            if (error)
                *error = u"無法將 PDF 檔命名為 "_s + path;
            return false;
        }
    }
}

QStringList systemPrinterNames()
{
    const SystemPrinters *printers = systemPrinters();
    return printers ? printers->names() : QStringList();
}

// Why a system printer of that name is not there, as far as the system tells.
QString missingSystemPrinter(const QStringList &names)
{
    if (!systemPrinters())
        return u"this build prints on no system printer"_s;
    if (names.isEmpty())
        return u"the system has no printer (is CUPS running?)"_s;
    return u"the system's printers are "_s + names.join(u", "_s);
}

} // namespace

// An empty name is never installed. For a system printer, reason is left as it was.
bool isPrinterInstalled(const QString &pvPrinter, QString *reason)
{
    bool installed = false;
    try {
        if (pvPrinter.isEmpty())
            return false;
        if (pvPrinter == kPdfDevice)
            return true;
        if (escpos::isEscPosDevice(pvPrinter))
            return escpos::isInstalled(pvPrinter, reason);
        const QStringList names = systemPrinterNames();
        for (const QString &name : names) {
            if (name == pvPrinter) {
                installed = true;
                break;
            }
        }

    } catch (...) {
        // The failure is the reason the device cannot be reached.
        if (reason)
            *reason = currentErrorInfo().text;
        return false;
    }
    return installed;
}

const SystemPrinters *systemPrinters()
{
    return g_systemPrinters;
}

void setSystemPrinters(const SystemPrinters *printers)
{
    g_systemPrinters = printers;
}

QString receiptPrinterName()
{
    return settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s);
}

QString missingPrinterReason(const QString &device)
{
    // Only system printers can be missing from the system's list, so every other kind of device
    // gets an empty reason.
    if (device.isEmpty() || device == kPdfDevice || escpos::isEscPosDevice(device))
        return {};
    const QStringList names = systemPrinterNames();
    return names.contains(device) ? QString() : missingSystemPrinter(names);
}

QString currentDevice()
{
    const SystemPrinters *printers = systemPrinters();
    const QString name = printers ? printers->defaultName() : QString();
    // The device falls back to "PDF" when there is no SystemPrinters object or no default printer.
    return name.isEmpty() ? kPdfDevice : name;
}

QStringList printDevices()
{
    QStringList devices;
    const QString receiptPrinter = receiptPrinterName();
    // The configured receipt printer is listed even when it is unreachable. A system printer with
    // the same name is not added twice.
    if (!receiptPrinter.isEmpty())
        devices.append(receiptPrinter);
    for (const QString &name : systemPrinterNames())
        if (!devices.contains(name))
            devices.append(name);
    if (!devices.contains(kPdfDevice))
        devices.append(kPdfDevice);
    return devices;
}

bool printDocument(const ReportPage &page, const QString &device, int firstPage, int lastPage, QString *error,
                   QString *outputFile)
{
    int first = firstPage;
    int last = lastPage;
    // For example, 3 pages with first 2 and last 0 print pages 2 to 3; with first 5 nothing is
    // left and printing fails.
    if (!resolvePageRange(page.pageCount(), first, last)) {
        if (error)
            *error = u"沒有可列印的頁面"_s;
        return false;
    }
    const QString target = device.isEmpty() ? currentDevice() : device;
    if (target == kPdfDevice)
        return printToPdfFolder(page, first, last, error, outputFile);
    if (escpos::isEscPosDevice(target))
        return escpos::print(page, target, first, last, error);
    const QStringList names = systemPrinterNames();
    // A non-empty names list means systemPrinters() was set, so the call below has an object to
    // use.
    if (!names.contains(target)) {
        if (error)
            *error = u"印表機未安裝: "_s + target + u" ("_s + missingSystemPrinter(names) + u")"_s;
        return false;
    }
    return systemPrinters()->print(page, target, first, last, error);
}

} // namespace zelmora::output
