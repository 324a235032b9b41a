#pragma once

// Sales data for the audit's tests: a clean set that holds every difference
// the reports make on purpose (voided, unsettled, undated checks of the open
// day, a check paid several ways whose parts are exact), and one planted case
// of each rule on top of it.

#include "db/Connection.h"
#include "db/Schema.h"
#include "support/SalesFixture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace auditfixture {

using namespace Qt::StringLiterals;

/// The suite's current business date of the fixture.
inline const QDate kBusinessDate(2024, 5, 31);

using zelmora::support::null;

struct CheckRow
{
    QString no;
    QVariant opDate; ///< text, or null()
    QString checkDate;
    QString billTime;
    QString shift;
    int customers;
    QString amount;
    QString payType = {};
    QStringList parts = {u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    QVariant delMark = u""_s;
};

inline void insertCheck(zelmora::db::Connection &c, const CheckRow &r)
{
    c.executePrepared(u"INSERT INTO OCHECK (CheckNo, OPDate, CheckDate, BillTime, ShiftID, CustTotal, CheckAmt,"
                      " CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4, DelMark)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"_s,
                      {r.no, r.opDate, r.checkDate, r.billTime, r.shift, r.customers, r.amount, r.payType,
                       r.parts.at(0), r.parts.at(1), r.parts.at(2), r.parts.at(3), r.delMark});
}

inline void insertItem(zelmora::db::Connection &c, const QString &checkNo, int seq, const QVariant &opDate,
                       const QVariant &department, const QString &amount)
{
    c.executePrepared(u"INSERT INTO ORDERI (RefCheckNo, SeqNo, OPDate, ItemName, RefKPType, ItemType, Price, Qty, Amt)"
                      " VALUES (?, ?, ?, ?, ?, '1', ?, 1, ?)"_s,
                      {checkNo, seq, opDate, u"item"_s, department, amount, amount});
}

/// The clean data on an empty database of the embedded schema.
inline void fillClean(zelmora::db::Connection &c)
{
    for (const QString &shift : {u"1"_s, u"2"_s})
        c.executePrepared(u"INSERT INTO SHIFT (ShiftID, ShiftName) VALUES (?, ?)"_s, {shift, u"班"_s + shift});
    c.executePrepared(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', ?)"_s,
                      {kBusinessDate.toString(u"yyyy/MM/dd"_s)});

    const QString d30 = u"2024/05/30 00:00:00"_s;
    const QString d31 = u"2024/05/31 00:00:00"_s;
    insertCheck(c, {u"C1"_s, d30, u"2024/05/30 12:00:00"_s, u"2024/05/30 12:40:00"_s, u"1"_s, 2, u"90.5"_s});
    insertCheck(c, {u"C2"_s, d30, u"2024/05/30 18:00:00"_s, u"2024/05/30 19:00:00"_s, u"2"_s, 3, u"200"_s, u"X"_s,
                    {u"120"_s, u"80"_s, u"0"_s, u"0"_s}});
    // Voided: in the shift reports and the monthly customers, not in the daily report.
    insertCheck(c, {u"C3"_s, d30, u"2024/05/30 12:10:00"_s, u"2024/05/30 12:20:00"_s, u"1"_s, 1, u"50"_s, u""_s,
                    {u"0"_s, u"0"_s, u"0"_s, u"0"_s}, u"X"_s});
    // Unsettled: in the daily report only.
    insertCheck(c, {u"C4"_s, d30, u"2024/05/30 21:00:00"_s, u""_s, u"2"_s, 4, u"70"_s});
    insertCheck(c, {u"C5"_s, d31, u"2024/05/31 12:00:00"_s, u"2024/05/31 12:30:00"_s, u"1"_s, 2, u"300"_s, u"1"_s,
                    {u"300"_s, u"0"_s, u"0"_s, u"0"_s}});
    // Undated on the open day: the day's shift reports take it; no finding.
    insertCheck(c, {u"C6"_s, null(), u"2024/05/31 13:00:00"_s, u"2024/05/31 13:20:00"_s, u"2"_s, 1, u"40"_s});
    // Parts that add up exactly, which doubles do not.
    insertCheck(c, {u"C7"_s, d30, u"2024/05/30 13:00:00"_s, u"2024/05/30 13:30:00"_s, u"1"_s, 1, u"100"_s, u"X"_s,
                    {u"33.3"_s, u"33.3"_s, u"33.4"_s, u"0"_s}});

    insertItem(c, u"C1"_s, 1, d30, u"1"_s, u"100.5"_s);
    insertItem(c, u"C1"_s, 2, d30, u"1"_s, u"-10"_s);
    insertItem(c, u"C2"_s, 1, d30, u"2"_s, u"200"_s);
    insertItem(c, u"C5"_s, 1, d31, u"1"_s, u"300"_s);
    insertItem(c, u"C6"_s, 1, null(), u"2"_s, u"40"_s);
    insertItem(c, u"C7"_s, 1, d30, null(), u"100"_s);
}

/// The schema and the clean data on an empty database.
inline void createClean(zelmora::db::Connection &c)
{
    zelmora::db::createSchema(c.database());
    fillClean(c);
}

/// What the planted cases are: the rule and the key the audit gives.
struct Planted
{
    int rule;
    QString key;
};

inline const QList<Planted> kPlanted = {
    {1, u"R1"_s}, {2, u"R2"_s}, {3, u"GONE/1"_s}, {4, u"C5/2"_s},
    {5, u"R5"_s}, {6, u"R6"_s}, {7, u"2024/05/30"_s},
};

/// One case of each rule on top of the clean data.
inline void plantOnePerRule(zelmora::db::Connection &c)
{
    const QString d30 = u"2024/05/30 00:00:00"_s;
    // 1: settled on a closed day, never given a business date.
    insertCheck(c, {u"R1"_s, null(), u"2024/05/30 18:00:00"_s, u"2024/05/30 18:30:00"_s, u"1"_s, 2, u"60"_s});
    // 2: a business date in another form.
    insertCheck(c, {u"R2"_s, u"2024-05-30"_s, u"2024/05/30 12:00:00"_s, u"2024/05/30 12:45:00"_s, u"1"_s, 1, u"70"_s});
    // 3: an item of a check that does not exist.
    insertItem(c, u"GONE"_s, 1, d30, u"1"_s, u"15"_s);
    // 4: an item booked a day before its check.
    insertItem(c, u"C5"_s, 2, d30, u"1"_s, u"-25"_s);
    // 5: a shift nobody configured.
    insertCheck(c, {u"R5"_s, d30, u"2024/05/30 14:00:00"_s, u"2024/05/30 14:30:00"_s, u"7"_s, 2, u"80"_s});
    // 6: parts 110 of a check of 100.
    insertCheck(c, {u"R6"_s, d30, u"2024/05/30 15:00:00"_s, u"2024/05/30 15:30:00"_s, u"2"_s, 1, u"100"_s, u"X"_s,
                    {u"90"_s, u"20"_s, u"0"_s, u"0"_s}});
    // 7: no void mark at all, which the daily report's "<> 'X'" leaves out
    // and the shift reports count.
    insertCheck(c, {u"R7"_s, d30, u"2024/05/30 16:00:00"_s, u"2024/05/30 16:30:00"_s, u"1"_s, 2, u"45"_s, u""_s,
                    {u"0"_s, u"0"_s, u"0"_s, u"0"_s}, null()});
}

} // namespace auditfixture
