/*
 * Writes the error log and the activity log. Every error writer goes through writeRecord, which
 * builds the record with errorMessageText and appends it under a mutex, in the code page, to the
 * error file. writeAndShow adds a beep and a warning box captioned with programTitle, then
 * restores the pointer. The public writers catch everything, so logging never throws out of a
 * handler. writeLog appends dated lines to the activity log, and when it cannot, it records that
 * failure in the error log under "WriteLog".
 */
#include "Logs.h"

#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The names the error log has always recorded these failures under.
QString procedureName(FailedStep step)
{
    // The switch has no default, so a FailedStep not listed here falls through to an empty
    // procedure name.
    switch (step) {
    case FailedStep::Connection:
        return u"ConnectADO"_s;
    case FailedStep::DailyReport:
        return u"fmZelmora_cmdPrintS_Click"_s;
    case FailedStep::ShiftReport:
        return u"fmQN0213_PrintShiftRptS"_s;
    case FailedStep::MonthlyReportF:
        return u"fmZelmora_cmdPrintF_Click"_s;
    case FailedStep::MonthlyReportH:
        return u"fmZelmora_cmdPrintH_Click"_s;
    case FailedStep::CashierReport:
        return u"fmZelmora_cmdPrintTM88J_Click"_s;
    case FailedStep::HourlyReport:
        return u"fmZelmora_cmdPrintHourly_Click"_s;
    case FailedStep::PeriodComparison:
        return u"fmZelmora_cmdPrintCompare_Click"_s;
    case FailedStep::ChainDailyReport:
        return u"ChainDaily"_s;
    case FailedStep::ChainReportF:
        return u"ChainMonthF"_s;
    case FailedStep::ChainReportH:
        return u"ChainMonthH"_s;
    case FailedStep::ChainReportP:
        return u"ChainMonthP"_s;
    case FailedStep::DayFigures:
        return u"fmQN0301_PrintDailyRptS"_s;
    case FailedStep::DailySummary:
        return u"fmQN0301_DailySummary"_s;
    case FailedStep::PaymentTypes:
        return u"fmQN0301_PrintPayTypeSum"_s;
    case FailedStep::ShiftSummary:
        return u"ShiftSummary"_s;
    case FailedStep::DaysSales:
        return u"QryMonthRPT"_s;
    case FailedStep::HoursSales:
        return u"QryHourlyRPT"_s;
    case FailedStep::ComparedPeriods:
        return u"QryCompareRPT"_s;
    case FailedStep::DepartmentNames:
        return u"getCodeDscp"_s;
    case FailedStep::PaymentTypeNames:
        return u"fdQN3_getMainPayType"_s;
    case FailedStep::ShiftName:
        return u"getShiftName"_s;
    case FailedStep::SignatureLine:
        return u"getParamValue"_s;
    case FailedStep::StoreSettings:
        return u"StoreContext"_s;
    case FailedStep::ChainStores:
        return u"ChainStores"_s;
    }
    return {};
}

bool appendToFile(const QString &path, const QString &text)
{
    // With no log folder chosen the path is empty, and nothing is written.
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = codepage::encode(text);
    // A short write counts as a failure, as does a file that cannot be opened.
    return file.write(bytes) == bytes.size();
}

QString writeRecord(const QString &name, const ErrorInfo &info)
{
    // Reports on the web server's threads fail at the same time.
    static QMutex mutex;
    // The lock covers both building and appending, so records from different threads never
    // interleave in the file.
    const QMutexLocker lock(&mutex);
    const QString message = errorMessageText(name, info.number, info.text);
    const QString timeLine =
        u"**記錄時間 - "_s + now().toString(QStringLiteral("yy/MM/dd, HH:mm:ss")) + u" "_s;
    // The append's result is ignored, so the caller still gets the message to show when the log
    // cannot be written.
    appendToFile(app().start.errorFile, timeLine + kCrLf + message);
    return message;
}

MsgResult writeAndShow(const QString &name, const ErrorInfo &info)
{
    UiServices &services = ui();
    services.beep();
    const QString message = writeRecord(name, info);
    const MsgResult result = services.messageBox(message, MsgIcon::Warning, MsgButtons::Ok, programTitle());
    // The pointer is restored only after the box is closed.
    services.setBusy(false);
    return result;
}

} // namespace

QString programTitle()
{
    return app().start.exeName.isEmpty() ? QCoreApplication::applicationName() : app().start.exeName;
}

QString errorMessageText(const QString &name, int number, const QString &text)
{
    // A negative number brings its own "-". A positive one gets a blank in that place, so 5 gives
    // " 5" and -2 gives "-2".
    const QString num = number < 0 ? QString::number(number) : u" "_s + QString::number(number);
    return u"處理程序: ("_s + name + u")"_s + kCrLf + u"執行錯誤, 代碼: "_s + num + kCrLf + u"訊息: "_s +
           kCrLf + u"     "_s + text + kCrLf + kCrLf;
}

void writeErrorLog(const QString &name)
{
    try {
        writeRecord(name, currentErrorInfo());
    } catch (...) {
    }
}

void logError(const QString &name)
{
    try {
        writeAndShow(name, currentErrorInfo());
    } catch (...) {
    }
}

void logError(const Failure &failure)
{
    try {
        // A quiet failure is only recorded. connectShared uses this, so its caller can show its
        // own box.
        if (failure.quiet)
            writeRecord(procedureName(failure.step), failure.error);
        else
            writeAndShow(procedureName(failure.step), failure.error);
    } catch (...) {
    }
}

MsgResult logErrorAndAsk(const QString &name)
{
    try {
        return writeAndShow(name, currentErrorInfo());
    } catch (...) {
        // Ok is also the answer when writing or showing the record failed.
        return MsgResult::Ok;
    }
}

void writeLog(const QString &text, const QString &file)
{
    try {
        const QString target = file.isEmpty() ? app().start.logFile : file;
        const QString line = now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u" => "_s + text + kCrLf;
        if (!appendToFile(target, line))
            throw Error(u"無法寫入記錄檔: "_s + target, 75);
    } catch (...) {
        writeErrorLog(QStringLiteral("WriteLog"));
    }
}

} // namespace zelmora::startup
