#pragma once

#include <QString>

namespace zelmora::output {

class ReportPage;

/// Receipt printers driven directly with ESC/POS commands are devices named
/// "escpos:" followed by their address. The driver is not written yet: until
/// it is, no such device is installed and printing on one fails.
namespace escpos {

bool isEscPosDevice(const QString &device);

/// Whether the receipt printer at the device's address answers.
bool isInstalled(const QString &device);

/// Prints pages first to last (1-based, resolved) on the receipt printer.
bool print(const ReportPage &page, const QString &device, int firstPage, int lastPage, QString *error);

} // namespace escpos
} // namespace zelmora::output
