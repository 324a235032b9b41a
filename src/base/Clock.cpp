#include "Clock.h"

#include <QMutex>

namespace zelmora {

namespace {

// Pinned by tests, read on report threads (print times, getDate() in SQL).
struct FixedNow
{
    QMutex mutex;
    QDateTime value;
};

FixedNow &fixedNow()
{
    static FixedNow fixed;
    return fixed;
}

} // namespace

QDateTime now()
{
    FixedNow &fixed = fixedNow();
    {
        const QMutexLocker lock(&fixed.mutex);
        if (fixed.value.isValid())
            return fixed.value;
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixedNow(const QDateTime &fixed)
{
    FixedNow &pinned = fixedNow();
    const QMutexLocker lock(&pinned.mutex);
    pinned.value = fixed;
}

void clearFixedNow()
{
    setFixedNow(QDateTime());
}

} // namespace zelmora
