#pragma once

#include "db/Decimal.h"
#include "base/Error.h"

#include <QList>
#include <QString>

namespace zelmora::reports {

/// Runs a lookup that a report can do without: its failure is added to
/// failures and reads as nothing found.
template <typename Lookup>
bool lookUp(QList<Failure> &failures, FailedStep name, Lookup &&lookup, bool quiet = false)
{
    bool found = false;
    if (std::optional<Failure> failure = attempt(name, [&] { found = lookup(); })) {
        failure->quiet = quiet;
        failures.append(*failure);
    }
    return found;
}

/// Statements the daily summary and the monthly reports share, for one date
/// (a SQL date literal). Sale items of the date's settled checks:
QString sqlDepartmentTotal(const QString &date);
/// Negative-price items of the date that carry a department:
QString sqlMarkdownTotal(const QString &date);
/// Items whose name begins with "支出" on checks of the date, whatever their state:
QString sqlExpenses(const QString &date);

} // namespace zelmora::reports
