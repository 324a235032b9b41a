#pragma once

#include "output/SystemPrinters.h"

namespace zelmora::printing {

/// The operating system's printers, through Qt's print support. Each program
/// of a build with print support installs one at start-up.
class QtSystemPrinters final : public output::SystemPrinters
{
public:
    QStringList names() const override;
    QString defaultName() const override;
    bool print(const output::ReportPage &page, const QString &device, int first, int last,
               QString *error) const override;
};

} // namespace zelmora::printing
