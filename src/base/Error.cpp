#include "Error.h"

#include <exception>

namespace zelmora {

Error::Error(const QString &text, int number)
    : std::runtime_error(text.toStdString()), m_number(number), m_text(text)
{
}

ErrorInfo currentErrorInfo()
{
    auto current = std::current_exception();
    if (!current)
        return {};
    try {
        std::rethrow_exception(current);
    } catch (const Error &e) {
        return {e.number(), e.text()};
    } catch (const std::exception &e) {
        return {Error::kGenericNumber, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {Error::kGenericNumber, QStringLiteral("Unknown error")};
    }
}

} // namespace zelmora
