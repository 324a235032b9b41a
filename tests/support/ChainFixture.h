#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelmora::support {

/// A store of a test chain: a demo database and a settings file of its own.
struct DemoStore
{
    QString id;
    quint64 seed = 1;
    int days = 10;
    int checksPerDay = 20;
    QString calendar;
    QString amountFormat;
    QString viewRate;
};

/// What a run of the batch program gave.
struct BatchRun
{
    int status = -1;
    QString out;
    QString err;
};

/// Demo stores in a folder and a chain's central database on the server
/// that ZELMORA_TEST_PG names, made with the batch program's own commands.
class ChainFixture
{
public:
    /// The stores' business date; their data ends the day before.
    static QDate businessDate() { return {2024, 5, 31}; }

    ChainFixture(const QString &folder, const QString &central);

    QString path(const QString &name) const;
    QString databaseOf(const DemoStore &store) const { return path(store.id + QStringLiteral(".db")); }
    QString iniOf(const DemoStore &store) const { return path(store.id + QStringLiteral(".ini")); }
    const QString &central() const { return m_central; }

    /// Runs zelmora-report in this process with the globals reset and the
    /// clock at the morning after the business date.
    BatchRun run(const QStringList &arguments) const;
    /// chain-sync of the store into the central database, with more options.
    BatchRun sync(const DemoStore &store, const QStringList &more = {}) const;
    /// Writes the store's demo database (its view rate and StoreID "分店 ID")
    /// and its settings file. Empty, or what went wrong.
    QString writeStore(const DemoStore &store) const;
    /// Drops the chain's schemas and those of the stores.
    void dropCentral(const QList<DemoStore> &stores) const;

private:
    QString m_folder;
    QString m_central;
};

} // namespace zelmora::support
