/*
 * Finds sales rows that the reports miscount or disagree on. auditSales builds one Audit for a
 * date range and the open business day, with SQL literals for the range's ends computed up front.
 * run() then executes a fixed sequence of queries on OCHECK, ORDERI and SHIFT, each appending to
 * one findings list. A business date counts as stored only in the exact form storedDay accepts;
 * the later checks skip other forms, which datesNotStored reports. totalsOf summarises a finished
 * list.
 */
#include "SalesAudit.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Dialect.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace zelmora::audit {

namespace {

// The stored form as LIKE sees it; the digits are checked on our side.
const QString kStoredPattern = u"'____/__/__ 00:00:00'"_s;

// The day as notes and keys show it: the stored form without its time part.
QString dayText(const QDate &day)
{
    return day.toString(u"yyyy/MM/dd"_s);
}

// Both ends belong to the range.
bool inRange(const QDate &day, const QDate &from, const QDate &to)
{
    return day >= from && day <= to;
}

// A row whose business date equality cannot match is placed on the day its
// text reads as, else on its check's date; one that reads as neither belongs
// to no range and is always reported.
bool placedInRange(const QString &businessDate, const QString &checkDate, const QDate &from, const QDate &to)
{
    QDate day = db::readDate(businessDate);
    if (!day.isValid())
        day = db::readDate(checkDate);
    // A row that reads as no day returns true here, so callers keep it whatever the range.
    return !day.isValid() || inRange(day, from, to);
}

// Whether ORDERI has the column: the reports never read SeqNo, so a store's
// database need not have it.
bool hasItemSequence(db::Connection &connection)
{
    // WHERE 1 = 0 returns no rows but still describes the columns, so only the table's column
    // names are read.
    db::Result row = connection.execute(u"SELECT * FROM ORDERI WHERE 1 = 0"_s);
    for (int i = 0; i < row.fieldCount(); ++i) {
        if (row.fieldName(i).compare(u"SeqNo"_s, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Only the quote comes from the connection's dialect; the rest of the DateStyle keeps its
// defaults. The constructor uses it for both ends of the range.
db::DateStyle quoteOf(const db::Connection &connection)
{
    db::DateStyle style;
    style.quote = db::dialectOf(connection).dateQuote;
    return style;
}

class Audit
{
public:
    // Members are initialised in declaration order, so m_sequence must stay declared before
    // m_itemColumns and m_itemOrder, whose initialisers read it. Without SeqNo, every selected
    // column is ordered on, so items of one check still come out in a fixed order.
    Audit(db::Connection &connection, const QDate &from, const QDate &to, const QDate &businessDate)
        : m_conn(connection), m_from(from), m_to(to), m_businessDate(businessDate),
          m_fromLiteral(db::sqlDate(from, quoteOf(connection))), m_toLiteral(db::sqlDate(to, quoteOf(connection))), m_sequence(hasItemSequence(connection)),
          m_itemColumns(u"i.RefCheckNo, i.OPDate, i.ItemName, i.Price, i.Qty, i.Amt"_s
                        + (m_sequence ? u", i.SeqNo"_s : QString())),
          // Positions in m_itemColumns, so that a union can be ordered too.
          m_itemOrder(m_sequence ? u"1, 7"_s : u"1, 2, 3, 4, 5, 6"_s)
    {
    }

    // Findings come out grouped in this call order, each group in its own query's ORDER BY;
    // checks' undated texts are reported before items'.
    QList<Finding> run()
    {
        undatedSettledChecks();
        datesNotStored(u"OCHECK"_s);
        datesNotStored(u"ORDERI"_s);
        itemsWithoutCheck();
        itemDatesDifferingFromCheck();
        checksOfUnknownShift();
        partsAboveTotal();
        daysThatDoNotReconcile();
        return m_findings;
    }

private:
    // An item by its check number and SeqNo where the column is there, else
    // by its check number, name and quantity (the date and amount are the
    // finding's own columns).
    QString itemKey(const db::Result &row) const
    {
        // For check A17 with SeqNo 3 the key is "A17/3"; without SeqNo, the item name " Tea " and
        // a quantity of 2 give "A17/Tea x2".
        const QString check = row.field(u"RefCheckNo"_s).text();
        if (m_sequence)
            return check + u"/"_s + row.field(u"SeqNo"_s).text();
        return check + u"/"_s + row.field(u"ItemName"_s).text().trimmed() + u" x"_s
               + row.field(u"Qty"_s).number().toPlainString();
    }

    QString range(const QString &column) const
    {
        // Inclusive on both ends, compared against the precomputed literals; the column text is
        // pasted in as given.
        return column + u" >= "_s + m_fromLiteral + u" AND "_s + column + u" <= "_s + m_toLiteral;
    }

    // The finding's check number stays empty here; totalsOf then takes the key as the check.
    // isAmount false marks the amount as a count.
    void add(int rule, const QString &table, const QString &key, const QString &businessDate, const Decimal &amount,
             const QString &note, bool isAmount = true)
    {
        m_findings.append({rule, table, key, businessDate, amount, isAmount, note});
    }

    void addItem(int rule, const db::Result &row, const QString &businessDate, const QString &note)
    {
        // An item's amount is always its Amt, and its RefCheckNo becomes the check number that
        // totalsOf counts.
        m_findings.append({rule, u"ORDERI"_s, itemKey(row), businessDate, row.field(u"Amt"_s).number(), true, note,
                           row.field(u"RefCheckNo"_s).text()});
    }

    void undatedSettledChecks()
    {
        // Settled checks (BillTime set) whose business date is NULL or empty.
        db::Result row = m_conn.execute(u"SELECT CheckNo, CheckDate, BillTime, CheckAmt FROM OCHECK"
                                        " WHERE (OPDate IS NULL OR OPDate = '') AND BillTime <> ''"
                                        " ORDER BY CheckNo"_s);
        for (; !row.eof(); row.next()) {
            // The day comes from CheckDate, else BillTime. A check with neither readable is
            // skipped, as is one on or after the open day or outside the range.
            QDate checked = db::readDate(row.field(u"CheckDate"_s).text());
            if (!checked.isValid())
                checked = db::readDate(row.field(u"BillTime"_s).text());
            // Undated checks of the open day still reach its shift reports.
            if (!checked.isValid() || checked >= m_businessDate || !inRange(checked, m_from, m_to))
                continue;
            // The finding carries no business date, since the check has none.
            add(UndatedSettledCheck, u"OCHECK"_s, row.field(u"CheckNo"_s).text(), QString(),
                row.field(u"CheckAmt"_s).number(),
                u"settled without a business date on %1, a closed day: in no daily, monthly or shift report"_s.arg(
                    dayText(checked)));
        }
    }

    // Checks or items whose business date is text that the reports' equality
    // never matches. LIKE finds most of them; the values that look like the
    // stored form are few (one per day) and are checked here for a real date.
    void datesNotStored(const QString &table)
    {
        const bool items = table == u"ORDERI"_s;
        // OCHECK is aliased i as well, so one condition serves both tables. Items take their
        // check's CheckDate through a LEFT JOIN, which is NULL when the check is missing.
        const QString select =
            items ? u"SELECT "_s + m_itemColumns
                        + u", i.Amt AS Amount, c.CheckDate FROM ORDERI i LEFT JOIN OCHECK c ON c.CheckNo = i.RefCheckNo"
                          " WHERE "_s
                  : u"SELECT i.CheckNo, i.OPDate, i.CheckAmt AS Amount, i.CheckDate FROM OCHECK i WHERE "_s;
        const QString order = items ? u" ORDER BY "_s + m_itemOrder : u" ORDER BY i.CheckNo"_s;

        QStringList lookAlikes;
        // Values LIKE the stored form that are still no real day, such as letters in place of
        // digits or a month of 13, are listed literally, each quoted by sqlString.
        db::Result distinct = m_conn.execute(u"SELECT DISTINCT OPDate FROM "_s + table + u" WHERE OPDate LIKE "_s
                                             + kStoredPattern);
        for (; !distinct.eof(); distinct.next()) {
            const QString value = distinct.field(0).text();
            if (!storedDay(value).isValid())
                lookAlikes.append(db::sqlString(value));
        }
        // NULL fails <> '', so NULL and empty dates are never selected by this condition.
        QString condition = u"(i.OPDate <> '' AND i.OPDate NOT LIKE "_s + kStoredPattern + u")"_s;
        if (!lookAlikes.isEmpty())
            condition += u" OR i.OPDate IN ("_s + lookAlikes.join(u", "_s) + u")"_s;

        db::Result row = m_conn.execute(select + condition + order);
        for (; !row.eof(); row.next()) {
            const QString stored = row.field(u"OPDate"_s).text();
            // A row is placed by its own date text, else by its check's CheckDate; a row neither
            // places is kept.
            if (!placedInRange(stored, row.field(u"CheckDate"_s).text(), m_from, m_to))
                continue;
            // A text whose first ten characters make a stored day, such as that day followed by
            // 12:30:00, gets the time-part note; every other text gets the form note.
            const bool timePart = stored.size() > 10 && storedDay(stored.left(10) + u" 00:00:00"_s).isValid();
            const QString note = timePart
                                     ? u"business date with a time part: no report's date matches it"_s
                                     : u"business date not in the form YYYY/MM/DD 00:00:00: no report's date matches it"_s;
            if (items)
                addItem(BusinessDateNotStored, row, stored, note);
            else
                add(BusinessDateNotStored, table, row.field(u"CheckNo"_s).text(), stored,
                    row.field(u"Amount"_s).number(), note);
        }
    }

    void itemsWithoutCheck()
    {
        // Only items that a date of the range or no readable date places are looked up.
        db::Result row = m_conn.execute(
            u"SELECT "_s + m_itemColumns + u" FROM ORDERI i WHERE ("_s + range(u"i.OPDate"_s)
            + u" OR i.OPDate IS NULL OR i.OPDate NOT LIKE "_s + kStoredPattern
            + u") AND NOT EXISTS (SELECT c.CheckNo FROM OCHECK c WHERE c.CheckNo = i.RefCheckNo)"
              " ORDER BY "_s + m_itemOrder);
        for (; !row.eof(); row.next()) {
            const QString stored = row.field(u"OPDate"_s).text();
            // No check date is offered, because the check does not exist; only the item's own text
            // places it.
            if (!placedInRange(stored, QString(), m_from, m_to))
                continue;
            const QString checkNo = row.field(u"RefCheckNo"_s).text();
            // A blank or whitespace-only check number gets a note of its own.
            addItem(ItemWithoutCheck, row, stored,
                checkNo.trimmed().isEmpty() ? u"item without a check number"_s
                                            : u"check %1 does not exist"_s.arg(checkNo));
        }
    }

    void itemDatesDifferingFromCheck()
    {
        // Items of the range on another day than their check, then items of
        // the range's checks dated outside it: two branches that each use an
        // index and never meet.
        const QString columns = u"SELECT "_s + m_itemColumns
                                + u", c.OPDate AS CheckOPDate FROM ORDERI i INNER JOIN OCHECK c"
                                  " ON c.CheckNo = i.RefCheckNo WHERE "_s;
        // A NULL check date fails <>, hence the explicit IS NULL in the first branch; a NULL item
        // date fails both comparisons, hence the IS NULL in the second.
        db::Result row = m_conn.execute(
            columns + range(u"i.OPDate"_s) + u" AND (i.OPDate <> c.OPDate OR c.OPDate IS NULL)"_s
            + u" UNION ALL "_s + columns + range(u"c.OPDate"_s) + u" AND (i.OPDate IS NULL OR i.OPDate < "_s
            + m_fromLiteral + u" OR i.OPDate > "_s + m_toLiteral + u")"_s
            + u" ORDER BY "_s + m_itemOrder);
        for (; !row.eof(); row.next()) {
            const QString itemDate = row.field(u"OPDate"_s).text();
            const QString checkDate = row.field(u"CheckOPDate"_s).text();
            // Empty and NULL both mean "no date"; a date of rule 2 is reported there.
            if (itemDate.isEmpty() == checkDate.isEmpty() && (itemDate.isEmpty() || itemDate == checkDate))
                continue;
            // Dates not in the stored form are left to datesNotStored, which reports them.
            if ((!itemDate.isEmpty() && !storedDay(itemDate).isValid())
                || (!checkDate.isEmpty() && !storedDay(checkDate).isValid()))
                continue;
            // "no day" stands for an empty or NULL date in the note.
            const auto day = [](const QString &stored) {
                return stored.isEmpty() ? u"no day"_s : dayText(storedDay(stored));
            };
            addItem(ItemDateDiffersFromCheck, row, itemDate,
                u"item booked to %1, its check to %2: department rows count it on the check's day, markdown rows on the item's"_s
                    .arg(day(itemDate), day(checkDate)));
        }
    }

    void checksOfUnknownShift()
    {
        // NOT EXISTS also holds for a NULL ShiftID, since s.ShiftID = NULL never matches, so
        // checks with no shift are reported too.
        db::Result row = m_conn.execute(
            u"SELECT c.CheckNo, c.OPDate, c.ShiftID, c.CheckAmt FROM OCHECK c"
            " WHERE c.BillTime <> '' AND "_s + range(u"c.OPDate"_s)
            + u" AND NOT EXISTS (SELECT s.ShiftID FROM SHIFT s WHERE s.ShiftID = c.ShiftID)"
              " ORDER BY c.CheckNo"_s);
        for (; !row.eof(); row.next()) {
            const QString stored = row.field(u"OPDate"_s).text();
            // Dates not in the stored form are left to datesNotStored.
            if (!storedDay(stored).isValid())
                continue;
            add(UnknownShift, u"OCHECK"_s, row.field(u"CheckNo"_s).text(), stored, row.field(u"CheckAmt"_s).number(),
                u"shift \"%1\" is not configured: in the daily report, in no shift handover report"_s.arg(
                    row.field(u"ShiftID"_s).text()));
        }
    }

    // Compared here rather than in SQL: SQLite adds amounts as doubles.
    void partsAboveTotal()
    {
        db::Result row = m_conn.execute(
            u"SELECT CheckNo, OPDate, CheckAmt, PayAmt1, PayAmt2, PayAmt3, PayAmt4 FROM OCHECK"
            " WHERE PayType = 'X' AND "_s + range(u"OPDate"_s) + u" ORDER BY CheckNo"_s);
        for (; !row.eof(); row.next()) {
            const QString stored = row.field(u"OPDate"_s).text();
            if (!storedDay(stored).isValid())
                continue;
            Decimal parts;
            for (const QString &column : {u"PayAmt1"_s, u"PayAmt2"_s, u"PayAmt3"_s, u"PayAmt4"_s})
                parts += row.field(column).number();
            const Decimal total = row.field(u"CheckAmt"_s).number();
            // Parts of 60 and 50 against a total of 100 give a finding whose amount is the excess,
            // 10.
            if (parts <= total)
                continue;
            add(PartsExceedTotal, u"OCHECK"_s, row.field(u"CheckNo"_s).text(), stored, parts - total,
                u"paid several ways: PayAmt1 to PayAmt4 exceed the check total by the amount; cash comes out negative"_s);
        }
    }

    // The reports count different checks on purpose: the daily report every
    // unvoided check (settled or not), the shift reports every settled check of
    // a configured shift (voided or not), the monthly customers every settled
    // check. Per day, on unscaled sums, whatever those definitions do not
    // explain is a disagreement between our reports.
    void daysThatDoNotReconcile()
    {
        const QString settledInShift = u"c.BillTime <> '' AND s.ShiftID IS NOT NULL"_s;
        // COALESCE lets a NULL DelMark count as kept; unsettled means BillTime NULL or empty.
        const QString kept = u"COALESCE(c.DelMark, '') <> 'X'"_s;
        const QString unsettledKept = u"COALESCE(c.BillTime, '') = '' AND "_s + kept;
        const auto sum = [](const QString &when, const QString &column, const QString &as) {
            return u"Sum(CASE WHEN "_s + when + u" THEN c."_s + column + u" ELSE 0 END) AS "_s + as;
        };
        const QStringList columns = {
            sum(u"c.DelMark <> 'X'"_s, u"CheckAmt"_s, u"DailyTotal"_s),
            sum(settledInShift, u"CheckAmt"_s, u"ShiftTotal"_s),
            sum(u"c.DelMark = 'X' AND "_s + settledInShift, u"CheckAmt"_s, u"VoidedInShift"_s),
            sum(unsettledKept, u"CheckAmt"_s, u"UnsettledTotal"_s),
            sum(u"c.BillTime <> '' AND s.ShiftID IS NULL AND "_s + kept, u"CheckAmt"_s, u"NoShiftTotal"_s),
            sum(u"c.BillTime <> ''"_s, u"CustTotal"_s, u"MonthlyCustomers"_s),
            sum(u"c.DelMark <> 'X'"_s, u"CustTotal"_s, u"DailyCustomers"_s),
            sum(u"c.DelMark = 'X' AND c.BillTime <> ''"_s, u"CustTotal"_s, u"VoidedCustomers"_s),
            sum(unsettledKept, u"CustTotal"_s, u"UnsettledCustomers"_s),
        };
        db::Result row = m_conn.execute(u"SELECT c.OPDate, "_s + columns.join(u", "_s)
                                        + u" FROM OCHECK c LEFT JOIN SHIFT s ON s.ShiftID = c.ShiftID WHERE "_s
                                        + range(u"c.OPDate"_s) + u" GROUP BY c.OPDate ORDER BY c.OPDate"_s);
        for (; !row.eof(); row.next()) {
            const QString stored = row.field(u"OPDate"_s).text();
            const QDate day = storedDay(stored);
            // Groups whose date is not in the stored form are left to datesNotStored.
            if (!day.isValid())
                continue;
            const auto n = [&row](const QString &column) { return row.field(column).number(); };
            // ShiftTotal minus VoidedInShift leaves the unvoided shift checks; adding unsettled
            // and no-shift checks should rebuild DailyTotal. For example, a settled shift check of
            // 100, a voided shift check of 20, a settled no-shift check of 50 and an unsettled one
            // of 150 give 120 - 300 - 20 + 150 + 50 = 0.
            const Decimal checkTotals = n(u"ShiftTotal"_s) - n(u"DailyTotal"_s) - n(u"VoidedInShift"_s)
                                        + n(u"UnsettledTotal"_s) + n(u"NoShiftTotal"_s);
            if (!checkTotals.isZero())
                add(DayDoesNotReconcile, u"OCHECK"_s, dayText(day), stored, checkTotals,
                    u"fault of ours: the shift handover reports' check totals and the daily report's differ by the"
                    " amount beyond voided, unsettled and unconfigured-shift checks"_s);
            // Settled customers minus voided settled ones, plus unsettled kept ones, should equal
            // the unvoided customers the daily report counts; any rest is reported.
            const Decimal customers = n(u"MonthlyCustomers"_s) - n(u"DailyCustomers"_s) - n(u"VoidedCustomers"_s)
                                      + n(u"UnsettledCustomers"_s);
            if (!customers.isZero())
                add(DayDoesNotReconcile, u"OCHECK"_s, dayText(day), stored, customers,
                    u"fault of ours: the monthly reports' customers and the daily report's differ by %1 beyond"
                    " voided and unsettled checks"_s.arg(customers.toPlainString()),
                    false);
        }
    }

    db::Connection &m_conn;
    QDate m_from, m_to, m_businessDate;
    QString m_fromLiteral, m_toLiteral;
    bool m_sequence;
    QString m_itemColumns;
    QString m_itemOrder;
    QList<Finding> m_findings;
};

} // namespace

QDate storedDay(const QString &businessDate)
{
    // Only digits in exactly this layout pass. QDate is invalid for an impossible month or day, so
    // a month of 13 also returns an invalid date.
    static const QRegularExpression form(u"^(\\d{4})/(\\d{2})/(\\d{2}) 00:00:00$"_s);
    const QRegularExpressionMatch match = form.match(businessDate);
    if (!match.hasMatch())
        return {};
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QList<Finding> auditSales(db::Connection &connection, const QDate &from, const QDate &to, const QDate &businessDate)
{
    // Each call builds a fresh Audit, so findings never carry over, and the SeqNo probe runs once
    // per call.
    return Audit(connection, from, to, businessDate).run();
}

AuditTotals totalsOf(const QList<Finding> &findings)
{
    // Every finding counts per rule and in the total. Items count once per ORDERI finding, so an
    // item found by two rules counts twice, while checks count distinct check numbers.
    AuditTotals totals;
    QSet<QString> checks;
    for (const Finding &f : findings) {
        ++totals.perRule[f.rule];
        ++totals.findings;
        // A day's reconciliation finding names no check or item.
        if (f.rule == DayDoesNotReconcile)
            continue;
        if (f.table == u"ORDERI"_s) {
            ++totals.items;
            // An item of rule 3 names no check that exists.
            if (f.rule != ItemWithoutCheck)
                checks.insert(f.checkNo);
        } else {
            checks.insert(f.key);
        }
    }
    totals.checks = int(checks.size());
    return totals;
}

} // namespace zelmora::audit
