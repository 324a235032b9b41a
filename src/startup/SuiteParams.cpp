#include "SuiteParams.h"

#include "base/AppState.h"
#include "base/Clock.h"
#include "Logs.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "SharedLookups.h"
#include "ConnectionSetup.h"
#include "ReportContextSetup.h"

#include <QFile>
#include <QSerialPort>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {

const QString kStoredDate = u"yyyy/MM/dd"_s;

// The suite's port names are Windows ones; on Linux a device path stands in.
bool isDevicePath(const QString &port)
{
    return port.startsWith(u"/dev/tty"_s) || port.startsWith(u"/dev/pts"_s);
}

bool isSerialPortName(const QString &port)
{
    return port.startsWith(u"COM"_s) || isDevicePath(port);
}

QString param(const QString &id, const QString &defaultValue = {})
{
    QString value = defaultValue;
    if (!getParamValue(id, value))
        return defaultValue;
    return value;
}

// The suite's help-desk code is of no use here, but reading it, the first
// step, is what stops the load on a parameter table that is missing or broken.
void readHelpDeskCode()
{
    db::Result row = sharedConnection().execute(u"Select * "_s + u" from xxPARAM"_s
                                          + u" WHERE ParamID = '.HelpDesk0800'"_s);
    if (!row.eof())
        row.field(u"Remark"_s);
}

void initCustomerDisplay()
{
    QString type = settings::get(u"QN3"_s, u"CD"_s, u"CDtype"_s).trimmed();
    QString port = settings::get(u"QN3"_s, u"CD"_s, u"CDport"_s).trimmed();
    if (type == u"SCREEN"_s)
        port = u"SCREEN"_s;
    if (port.isEmpty())
        type.clear();
    if (type.isEmpty())
        port.clear();
    if (isSerialPortName(port)) {
        if (isPortOpen(port))
            resetComPort(port);
        else
            writeLog(u"CD連接埠:"_s + port + u"無法開啟"_s);
    }
}

bool checkBusinessDate(SuiteParams &suite, SuiteRepair repair)
{
    const QDate stored = db::readDate(param(u"OPDATE"_s), dateStyle());
    if (stored.isValid()) {
        suite.opDate = stored.toString(kStoredDate);
        return true;
    }
    suite.opDate = today().toString(kStoredDate);
    // The suite's business date is the window program's to repair.
    if (repair == SuiteRepair::ReadOnly)
        return false;
    setParamValue(u"OPDATE"_s, suite.opDate);
    ui().messageBox(u"營業日期設定錯誤"_s + u"\r\n"_s + u"重設為: "_s + suite.opDate, MsgIcon::Warning,
                    MsgButtons::Ok, app().start.exeName);
    return false;
}

} // namespace

QString deductLabel(const QString &useNatecCard, const QString &custCheckType)
{
    QString label;
    if (useNatecCard.toUpper() == u"FLM"_s)
        label = u"Ｖ卡抵扣"_s;
    if (custCheckType == u"2"_s)
        label = u"紅利抵扣"_s;
    else if (custCheckType == u"3"_s)
        label = u"寄款抵扣"_s;
    else if (custCheckType == u"4"_s)
        label = u"會員抵扣"_s;
    else if (custCheckType == u"8"_s || custCheckType == u"9"_s)
        label = u"IC卡抵扣"_s;
    return label;
}

bool loadSuiteParams(SuiteRepair repair)
{
    // Values the suite's other programs keep here (receipt and kitchen
    // printing, cards, take-out prices …) are read by nothing in this
    // program and are not loaded.
    SuiteParams &suite = app().suite;
    suite = SuiteParams{};
    bool validDate = true;
    try {
        readHelpDeskCode();
        // The batch program leaves the customer display's port as it is.
        if (repair == SuiteRepair::Repair)
            initCustomerDisplay();
        validDate = checkBusinessDate(suite, repair);
        suite.storeName = param(u"StoreID"_s, app().start.customerName);

        suite.posId = settings::get(u"QN3"_s, u"SYS"_s, u"POSID"_s);
        if (suite.posId.isEmpty()) {
            suite.posId = u"WS01"_s;
            if (repair == SuiteRepair::Repair)
                settings::set(u"QN3"_s, u"SYS"_s, u"POSID"_s, suite.posId);
        }

        QString logo;
        if (getParamValue(u"LogoFile"_s, logo))
            app().start.logoFile = app().start.programDir + u"/../DAT/"_s + logo;

        suite.deductLabel = deductLabel(param(u"UseNatecCard"_s, u"N"_s), param(u"CustCheckType"_s));
        suite.custApp = param(u"CustApp"_s).toUpper();
    } catch (...) {
        logError(u"fdQN3_InitQN3"_s);
    }
    return validDate;
}

bool isPortOpen(const QString &port)
{
    const QString prefix = port.toUpper().left(3);
    if (prefix != u"COM"_s && prefix != u"LPT"_s && !isDevicePath(port))
        return true;
    QSerialPort device(port);
    if (!device.open(QIODevice::ReadWrite))
        return false;
    device.close();
    return true;
}

bool resetComPort(const QString &port)
{
    // QSerialPort puts the previous settings back when it closes the port,
    // while the mode set here has to outlive the call, as the suite expects.
    const QString device = port.startsWith(QLatin1Char('/')) ? port : u"/dev/"_s + port;
    bool done = false;
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        termios mode{};
        if (tcgetattr(fd, &mode) == 0) {
            cfsetispeed(&mode, B9600);
            cfsetospeed(&mode, B9600);
            mode.c_cflag = (mode.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8;
            done = tcsetattr(fd, TCSANOW, &mode) == 0;
        }
        ::close(fd);
    }
    if (!done)
        writeLog(u"(ResetComPort)重設COM通訊埠失敗"_s);
    return done;
}

} // namespace zelmora::startup
