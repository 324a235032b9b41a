#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace zelmora {

/// A run-time failure with the number and text that the error log records.
/// Every procedure catches failures at its edge and hands them to a log writer.
class Error : public std::runtime_error
{
public:
    /// Number used for failures that carry none of their own.
    static constexpr int kGenericNumber = 5;

    explicit Error(const QString &text, int number = kGenericNumber);

    int number() const { return m_number; }
    QString text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

/// Number and text of the exception being handled; call only inside a catch block.
struct ErrorInfo
{
    int number = 0;
    QString text;
};
ErrorInfo currentErrorInfo();

/// What failed, named for what it is: the connection, a report as a whole, a
/// part of a report, or a lookup it makes. The error log records each under
/// the procedure name it has always had (see startup/Logs).
enum class FailedStep {
    Connection,
    DailyReport,
    ShiftReport,
    MonthlyReportF,
    MonthlyReportH,
    CashierReport,
    HourlyReport,
    PeriodComparison,
    ChainDailyReport,
    ChainReportF,
    ChainReportH,
    ChainReportP,
    DayFigures,
    DailySummary,
    PaymentTypes,
    ShiftSummary,
    DaysSales,
    HoursSales,
    ComparedPeriods,
    DepartmentNames,
    PaymentTypeNames,
    ShiftName,
    SignatureLine,
    StoreSettings,
    ChainStores,
};

/// What failed in words a store manager reads: "the daily summary".
QString describe(FailedStep step);

/// A step that failed, and the error.
struct Failure
{
    FailedStep step;
    ErrorInfo error;
    /// Recorded in the error log without a box.
    bool quiet = false;
};

/// Runs work; a failure it throws comes back as a value naming step.
template <typename Work>
std::optional<Failure> attempt(FailedStep step, Work &&work)
{
    try {
        work();
        return std::nullopt;
    } catch (...) {
        return Failure{step, currentErrorInfo()};
    }
}

} // namespace zelmora
