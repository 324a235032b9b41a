#pragma once

#include <QString>
#include <QStringList>

namespace zelmora::output {

class ReportPage;

/// Name of the built-in device that writes the printed document as a PDF
/// into the user's documents folder; always installed.
inline const QString kPdfDevice = QStringLiteral("PDF");

/// True when a device of that name is installed: a system printer, the
/// built-in "PDF" device, or a receipt-printer device ("escpos:…") that is
/// reachable. For a receipt-printer device that is not, reason (when given)
/// says why, for the message after the printer's name; it stays empty for
/// a system printer, which is simply not there (see missingPrinterReason).
/// A failure of the check reads as a device not there, with its text as the reason.
bool isPrinterInstalled(const QString &pvPrinter, QString *reason = nullptr);

/// Why a system printer of that name is not there: the printers the system
/// has, or that it has none; empty for one that is there, "PDF" and receipt
/// printers.
QString missingPrinterReason(const QString &device);

/// The receipt printer this workstation is set up with (settings store "QN3",
/// "KP", "CPrinter").
QString receiptPrinterName();

/// The device a page that names none prints on: the system's default printer,
/// else the built-in "PDF" device.
QString currentDevice();

/// Every device a document can be printed on, for the user to choose from:
/// the receipt printer first, then the system printers, then "PDF"; each
/// name once.
QStringList printDevices();

/// Prints the document on a device (empty: currentDevice()): all pages, or
/// pages first to last (1-based).
/// False with a reason in error when it could not be printed. On "PDF" the
/// document becomes a new file "Zelmora-yyyyMMdd-HHmmss.pdf" (with "-2", "-3"
/// … rather than overwrite one) in the user's documents folder, with the
/// permissions the user's umask gives a new file, and its path goes to
/// outputFile; a system printer prints through QPrinter.
bool printDocument(const ReportPage &page, const QString &device, int firstPage = 0, int lastPage = 0,
                   QString *error = nullptr, QString *outputFile = nullptr);

} // namespace zelmora::output
