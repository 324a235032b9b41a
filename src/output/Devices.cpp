#include "Devices.h"

#include "Document.h"
#include "EscPos.h"
#include "OutputFile.h"
#include "Renderers.h"
#include "ReportPage.h"
#include "startup/Clock.h"
#include "startup/Logs.h"
#include "startup/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

bool printToPdfFolder(const ReportPage &page, int first, int last, QString *error, QString *outputFile)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
    for (int n = 1;; ++n) {
        const QString path = dir.filePath(stamp + (n > 1 ? u"-"_s + QString::number(n) : QString()) + u".pdf"_s);
        if (QFile::rename(partial.fileName(), path)) {
            if (outputFile)
                *outputFile = path;
            return true;
        }
        if (!QFile::exists(path)) {
            if (error)
                *error = u"無法將 PDF 檔命名為 "_s + path;
            return false;
        }
    }
}

bool printToPrinter(const ReportPage &page, const QString &device, int first, int last, QString *error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(device);
    if (!printer.isValid()) {
        if (error)
            *error = u"無法使用印表機 "_s + device;
        return false;
    }
    const Document &doc = page.document();
    printer.setDocName(u"Zelmora"_s);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(doc.width / 20.0, doc.height / 20.0), QPageSize::Point, u"Zelmora"_s,
                                  QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = u"無法開始列印到 "_s + device;
        return false;
    }
    for (int p = first; p <= last; ++p) {
        if (p > first && !printer.newPage()) {
            painter.end();
            if (error)
                *error = u"列印到 "_s + device + u" 時無法換頁"_s;
            return false;
        }
        paintPage(painter, page, p - 1, printer.resolution());
    }
    if (!painter.end()) {
        if (error)
            *error = u"列印到 "_s + device + u" 失敗"_s;
        return false;
    }
    return true;
}

} // namespace

bool IsPrinterInstalled(const QString &pvPrinter)
{
    bool installed = false;
    try {
        if (pvPrinter.isEmpty())
            return false;
        if (pvPrinter == kPdfDevice)
            return true;
        if (escpos::isEscPosDevice(pvPrinter))
            return escpos::isInstalled(pvPrinter);
        const QStringList names = QPrinterInfo::availablePrinterNames();
        for (const QString &name : names) {
            if (name == pvPrinter) {
                installed = true;
                break;
            }
        }
    } catch (...) {
        startup::WriteErrMsg(u"IsPrinterInstalled"_s);
        return false;
    }
    return installed;
}

QString receiptPrinterName()
{
    return settings::get(u"QN3"_s, u"KP"_s, u"CPrinter"_s);
}

QStringList printDevices()
{
    QStringList devices;
    const QString receiptPrinter = receiptPrinterName();
    if (!receiptPrinter.isEmpty())
        devices.append(receiptPrinter);
    for (const QString &name : QPrinterInfo::availablePrinterNames())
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
    if (!resolvePageRange(page.PageCount(), first, last)) {
        if (error)
            *error = u"沒有可列印的頁面"_s;
        return false;
    }
    if (device == kPdfDevice)
        return printToPdfFolder(page, first, last, error, outputFile);
    if (escpos::isEscPosDevice(device))
        return escpos::print(page, device, first, last, error);
    if (device.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(device)) {
        if (error)
            *error = u"印表機未安裝: "_s + device;
        return false;
    }
    return printToPrinter(page, device, first, last, error);
}

} // namespace zelmora::output
