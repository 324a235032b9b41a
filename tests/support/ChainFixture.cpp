/*
 * Test support for chain tests: writes demo store databases and their Big5 settings files into one
 * folder, runs the batch program's command line inside the test process with stdout and stderr
 * captured to files there, and drops the central database's schemas. run resets the globals and
 * pins the clock before every call, so runs do not see each other's state. sync only assembles the
 * chain-sync arguments for run. writeStore has to come before sync for a store, since sync points
 * --db and --ini at the files it writes.
 */
#include "ChainFixture.h"

#include "GlobalsGuard.h"
#include "StreamCapture.h"

#include "BatchArgs.h"
#include "Commands.h"
#include "DemoData.h"

#include "base/Clock.h"
#include "chain/CentralSchema.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace zelmora::support {

ChainFixture::ChainFixture(const QString &folder, const QString &central)
    : m_folder(folder)
    , m_central(central)
{
}

QString ChainFixture::path(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

BatchRun ChainFixture::run(const QStringList &arguments) const
{
    // Each run starts from default globals, with the clock at 09:30 on 2024-06-01, the day after
    // the business date.
    GlobalsGuard::reset();
    setFixedNow(QDateTime(businessDate().addDays(1), QTime(9, 30)));
    BatchRun result;
    StreamCapture out(stdout, path(u"stdout"_s));
    StreamCapture err(stderr, path(u"stderr"_s));
    const cli::ParseResult parsed = cli::parseArgs(arguments);
    // A parse failure skips the command and reports status 2, with the parse error appended to the
    // captured stderr.
    result.status = parsed.args ? cli::runCommandLine(*parsed.args) : 2;
    result.out = out.finish();
    result.err = err.finish() + parsed.error;
    return result;
}

BatchRun ChainFixture::sync(const DemoStore &store, const QStringList &more) const
{
    return run(QStringList{u"--db"_s, databaseOf(store), u"--ini"_s, iniOf(store), u"chain-sync"_s, u"--central"_s,
                           m_central, u"--store"_s, store.id}
               + more);
}

QString ChainFixture::writeStore(const DemoStore &store) const
{
    cli::DemoOptions options;
    options.seed = store.seed;
    options.days = store.days;
    options.checksPerDay = store.checksPerDay;
    options.lastDay = businessDate();
    cli::writeDemoDatabase(databaseOf(store), options);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"chain_fixture"_s);
        db.setDatabaseName(databaseOf(store));
        QSqlQuery query(db);
        // Runs sql only while no earlier step has failed, and keeps the first failing statement
        // with its error; later calls do nothing, including the StoreID update after a failed
        // open.
        const auto exec = [&](const QString &sql) {
            if (failure.isEmpty() && !query.exec(sql))
                failure = sql + u": "_s + query.lastError().text();
            return failure.isEmpty();
        };
        if (!db.open())
            failure = u"cannot open "_s + databaseOf(store);
        else if (exec(u"UPDATE xxPARAM SET ParamValue = '%1' WHERE ParamID = 'StoreViewRate'"_s.arg(store.viewRate))
                 && query.numRowsAffected() == 0)
            exec(u"INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('StoreViewRate', '%1')"_s.arg(store.viewRate));
        exec(u"UPDATE xxPARAM SET ParamValue = '分店 %1' WHERE ParamID = 'StoreID'"_s.arg(store.id));
    }
    QSqlDatabase::removeDatabase(u"chain_fixture"_s);
    if (!failure.isEmpty())
        return failure;
    // The settings file is Big5-encoded with CRLF lines; a write failure is returned as text, and
    // an empty string means success.
    QStringEncoder big5("Big5");
    const QString ini = u"[PARAM]\r\nCustName=Zelmora %1\r\nCalendar=%2\r\nDateSep=/\r\nAmtFmt=%3\r\n"_s.arg(
        store.id, store.calendar, store.amountFormat);
    QFile file(iniOf(store));
    if (!file.open(QIODevice::WriteOnly) || file.write(big5.encode(ini)) < 0)
        return u"cannot write "_s + iniOf(store);
    return {};
}

void ChainFixture::dropCentral(const QList<DemoStore> &stores) const
{
    const auto central = chain::openCentral(m_central);
    QStringList schemas = {chain::chainSchema(), u"zelmora_store"_s};
    for (const DemoStore &store : stores)
        schemas.append(chain::storeSchema(store.id));
    // One statement drops all the schemas; IF EXISTS lets stores that were never synced pass.
    central->executeUpdate(u"DROP SCHEMA IF EXISTS "_s + schemas.join(u", "_s) + u" CASCADE"_s);
}

} // namespace zelmora::support
