#pragma once

#include "CentralSchema.h"

#include "db/Dates.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace zelmora::db {
class Connection;
}

namespace zelmora::chain {

/// One store's sync into the central database.
struct SyncRequest
{
    QString storeId;
    StoreSettings settings;
    /// The store's current business date: the days before it are closed.
    QDate businessDate;
    /// How the store's database writes a date literal.
    db::DateStyle storeDates;
    /// The days to copy; without them every closed day after the last synced.
    std::optional<QDate> from;
    std::optional<QDate> to;
};

struct SyncSummary
{
    int days = 0;
    qint64 checks = 0;
    qint64 items = 0;
    QDate firstDay;
    QDate lastDay;
    /// The central database holds the store's days up to here, without a gap.
    QDate syncedThrough;
    /// The range reached into days the store has not closed, which were left out.
    bool openDaysLeftOut = false;
};

/// Told after each day is committed.
using DaySynced = std::function<void(const QDate &day, qint64 checks, qint64 items)>;

/// Copies the store's closed days, and its shifts, codes and parameters, into
/// the central database. Each day is one transaction that replaces the
/// store's rows of that day, so a day is there whole or not at all and a
/// second run leaves the same rows. Throws zelmora::Error (db::DbError for
/// either database); the days committed before stay.
SyncSummary syncStore(db::Connection &store, db::Connection &central, const SyncRequest &request,
                      const DaySynced &daySynced = {});

} // namespace zelmora::chain
