#include "EscPosDevice.h"

using namespace Qt::StringLiterals;

namespace zelmora::output::escpos {

bool isEscPosDevice(const QString &device)
{
    return device.startsWith(u"escpos:"_s, Qt::CaseInsensitive);
}

// The ESC/POS driver fills these two in; until then the device is absent.
bool isInstalled(const QString &device)
{
    Q_UNUSED(device);
    return false;
}

bool print(const ReportPage &page, const QString &device, int firstPage, int lastPage, QString *error)
{
    Q_UNUSED(page);
    Q_UNUSED(firstPage);
    Q_UNUSED(lastPage);
    if (error)
        *error = u"收據印表機 "_s + device + u" 尚無驅動程式"_s;
    return false;
}

} // namespace zelmora::output::escpos
