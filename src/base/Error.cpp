/*
 * Builds Error values, turns the exception being handled into a number and a text, and names
 * failed steps in plain words. currentErrorInfo rethrows the current exception to find out its
 * type. An Error keeps its own number and text, while any other exception gets
 * Error::kGenericNumber with what() or a fixed text. describe maps each FailedStep to the phrase a
 * store manager reads.
 */
#include "Error.h"

#include <exception>

namespace zelmora {

// The text goes to runtime_error as UTF-8 for what(), and is also kept as a QString so that text()
// returns it unchanged.
Error::Error(const QString &text, int number)
    : std::runtime_error(text.toStdString()), m_number(number), m_text(text)
{
}

ErrorInfo currentErrorInfo()
{
    auto current = std::current_exception();
    // Outside a catch block there is no current exception, so the result is number 0 and empty
    // text.
    if (!current)
        return {};
    try {
        // Rethrowing is how the exception's type is found. Error must be caught before
        // std::exception because it derives from it.
        std::rethrow_exception(current);
    } catch (const Error &e) {
        return {e.number(), e.text()};
    } catch (const std::exception &e) {
        // what() is read as local 8-bit text; an Error never reaches here because the earlier
        // catch takes it.
        return {Error::kGenericNumber, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {Error::kGenericNumber, QStringLiteral("Unknown error")};
    }
}

QString describe(FailedStep step)
{
    switch (step) {
    case FailedStep::Connection:
        return QStringLiteral("the connection to the database");
    case FailedStep::DailyReport:
        return QStringLiteral("the daily report");
    case FailedStep::ShiftReport:
        return QStringLiteral("the shift report");
    case FailedStep::MonthlyReportF:
        return QStringLiteral("monthly report F");
    case FailedStep::MonthlyReportH:
        return QStringLiteral("monthly report H");
    case FailedStep::CashierReport:
        return QStringLiteral("the monthly cashier report P");
    case FailedStep::HourlyReport:
        return QStringLiteral("the hourly report");
    case FailedStep::PeriodComparison:
        return QStringLiteral("the period comparison");
    case FailedStep::ChainDailyReport:
        return QStringLiteral("the chain's daily report");
    case FailedStep::ChainReportF:
        return QStringLiteral("the chain's monthly report F");
    case FailedStep::ChainReportH:
        return QStringLiteral("the chain's monthly report H");
    case FailedStep::ChainReportP:
        return QStringLiteral("the chain's monthly report P");
    case FailedStep::DayFigures:
        return QStringLiteral("the day's figures");
    case FailedStep::DailySummary:
        return QStringLiteral("the daily summary");
    case FailedStep::PaymentTypes:
        return QStringLiteral("the payment types");
    case FailedStep::ShiftSummary:
        return QStringLiteral("the shift summary");
    case FailedStep::DaysSales:
        return QStringLiteral("the days' sales");
    case FailedStep::HoursSales:
        return QStringLiteral("the hours' sales");
    case FailedStep::ComparedPeriods:
        return QStringLiteral("the compared periods' figures");
    case FailedStep::DepartmentNames:
        return QStringLiteral("department names");
    case FailedStep::PaymentTypeNames:
        return QStringLiteral("payment type names");
    case FailedStep::ShiftName:
        return QStringLiteral("shift name");
    case FailedStep::SignatureLine:
        return QStringLiteral("the signature line");
    case FailedStep::StoreSettings:
        return QStringLiteral("the store's settings");
    case FailedStep::ChainStores:
        return QStringLiteral("the chain's stores");
    }
    // Every enumerator returns above, so only a value outside the enumeration ends here, giving
    // empty text.
    return {};
}

} // namespace zelmora
