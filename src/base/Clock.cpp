#include "Clock.h"

namespace zelmora {

namespace {
QDateTime &fixedNow()
{
    static QDateTime value;
    return value;
}
} // namespace

QDateTime now()
{
    return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixedNow(const QDateTime &fixed)
{
    fixedNow() = fixed;
}

void clearFixedNow()
{
    fixedNow() = QDateTime();
}

} // namespace zelmora
