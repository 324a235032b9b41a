#pragma once

#include <QString>
#include <QStringList>

namespace zelmora::output {

class ReportPage;

/// The operating system's printers. The core has none of its own: a build
/// with print support installs them (setSystemPrinters), one without offers
/// only the receipt printers and "PDF".
class SystemPrinters
{
public:
    virtual ~SystemPrinters() = default;
    virtual QStringList names() const = 0;
    /// The printer the system prints on when none is named; empty when it has none.
    virtual QString defaultName() const { return {}; }
    /// Prints pages first to last (1-based, already checked) on the printer named device.
    virtual bool print(const ReportPage &page, const QString &device, int first, int last, QString *error) const = 0;
};

/// The installed system printers, or nullptr when there are none.
const SystemPrinters *systemPrinters();
/// Installs the system printers (not owned); nullptr removes them.
void setSystemPrinters(const SystemPrinters *printers);

} // namespace zelmora::output
