#pragma once

#include <QDateTime>

namespace zelmora {

/// The current local date and time. Tests pin it with setFixedNow() so that
/// time stamps, print times and "today" are reproducible.
QDateTime now();
QDate today();
void setFixedNow(const QDateTime &fixed);
void clearFixedNow();

} // namespace zelmora
