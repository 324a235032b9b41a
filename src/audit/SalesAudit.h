#pragma once

#include "db/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace zelmora::db {
class Connection;
}

namespace zelmora::audit {

/// The rules of the sales audit, numbered as the batch program shows them.
enum Rule {
    UndatedSettledCheck = 1, ///< settled, no business date, from a day that is closed
    BusinessDateNotStored,   ///< a business date that equality with a date literal never matches
    ItemWithoutCheck,        ///< an item whose check number names no check
    ItemDateDiffersFromCheck, ///< item and check booked to different days
    UnknownShift,            ///< a settled check whose shift is not configured
    PartsExceedTotal,        ///< paid several ways, parts above the check total
    DayDoesNotReconcile,     ///< the reports disagree on a day beyond what their definitions explain
};
constexpr int kRuleCount = 7;

/// One line of the audit: a row (or, for rule 7, a day) that a report misses or miscounts.
struct Finding
{
    int rule = 0;
    QString table;        ///< "OCHECK" or "ORDERI"
    /// Check number; for an item the check number + "/" + SeqNo, or + "/" +
    /// name + " x" + quantity where ORDERI has no SeqNo; the day for rule 7.
    QString key;
    QString businessDate; ///< the business date as stored (empty when there is none)
    /// The amount involved, unscaled: CheckAmt, Amt, the excess of the parts
    /// (rule 6) or the unexplained difference (rule 7). Rule 7's customer
    /// difference is a count, not an amount: isAmount is then false.
    Decimal amount;
    bool isAmount = true;
    QString note; ///< why the row is a finding, in a few words
    QString checkNo = {}; ///< the check an item names (items only)
};

/// What the findings add up to.
struct AuditTotals
{
    std::array<int, kRuleCount + 1> perRule{}; ///< index 1 to 7
    int findings = 0;
    int checks = 0; ///< distinct checks named by the findings (an item names its check)
    int items = 0;  ///< item rows among the findings
};

/// Audits the sales data of the days from..to on a connection, for a suite
/// whose current business date is businessDate, and returns every finding in
/// rule order. Reads only, and runs the same number of statements whatever
/// the range. Rows that cannot be placed on any day (an item without a check
/// or a date) are reported whatever the range. Throws db::DbError when a
/// statement fails.
QList<Finding> auditSales(db::Connection &connection, const QDate &from, const QDate &to,
                          const QDate &businessDate);

AuditTotals totalsOf(const QList<Finding> &findings);

/// The day of a business date as the reports' equality matches it: a valid
/// "YYYY/MM/DD 00:00:00"; invalid for anything else.
QDate storedDay(const QString &businessDate);

} // namespace zelmora::audit
