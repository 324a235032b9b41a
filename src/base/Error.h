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

/// A step that failed: the procedure name the error log records, and the error.
struct Failure
{
    QString section;
    ErrorInfo error;
    /// Recorded in the error log without a box.
    bool quiet = false;
};

/// Runs step; a failure it throws comes back as a value naming section.
template <typename Step>
std::optional<Failure> attempt(const QString &section, Step &&step)
{
    try {
        step();
        return std::nullopt;
    } catch (...) {
        return Failure{section, currentErrorInfo()};
    }
}

} // namespace zelmora
