/*
 * Runs the chain commands. chain-init creates the central schema; chain-sync copies a store's days
 * into the central database; runChainReportCommand builds one report over the stores --store
 * names. Connection strings reach the user only through maskPassword. Success is one flushed line
 * on standard output, and failure is one line on standard error.
 */
#include "BatchSession.h"
#include "Commands.h"

#include "base/Error.h"
#include "chain/CentralSchema.h"
#include "chain/ChainReport.h"
#include "chain/StoreSync.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "output/Devices.h"
#include "output/ReportTarget.h"
#include "reports/ReportRegistry.h"
#include "startup/ConnectionSetup.h"
#include "startup/ReportOutcomes.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

QString dayText(const QDate &day)
{
    return day.toString(u"yyyy/MM/dd"_s);
}

// The central database, or empty after a line that names it without its password.
std::shared_ptr<db::Connection> openCentral(const QString &command, const QString &prefix, const QString &central)
{
    // Any exception becomes a line; prefix is empty, or "store ID: " for chain-sync.
    try {
        return chain::openCentral(central);
    } catch (...) {
        printError(u"%1: %2cannot reach the central database %3 (%4)"_s.arg(
            command, prefix, db::maskPassword(central), currentErrorInfo().text.simplified()));
        return nullptr;
    }
}

// Writes UTF-8 and flushes at once, so the line is out before the process exits.
void printLine(const QString &line)
{
    std::fputs((line + u"\n"_s).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int runChainInit(const BatchArgs &args)
{
    const std::shared_ptr<db::Connection> central = openCentral(u"chain-init"_s, {}, args.central);
    if (!central)
        return 1;
    try {
        chain::initCentralSchema(*central);
    } catch (...) {
        // The error text is masked as well as the argument.
        printError(u"chain-init: %1: %2"_s.arg(db::maskPassword(args.central),
                                               db::maskPassword(currentErrorInfo().text).simplified()));
        return 1;
    }
    printLine(u"central database ready: "_s + db::maskPassword(args.central));
    return 0;
}

int runChainSync(const BatchArgs &args)
{
    const QString storeId = args.store;
    const QString prefix = u"store %1: "_s.arg(storeId);
    // --central is given here, so start skips its central-store branch and opens --db as the
    // store's own database.
    BatchSession session;
    // Any non-zero start status is passed on, after a line saying nothing was synced.
    if (const int status = session.start(args)) {
        printError(u"chain-sync: "_s + prefix + u"the store's database cannot be read: nothing synced"_s);
        return status;
    }
    chain::SyncRequest request;
    // --to is read only together with --from; without --from, the request keeps SyncRequest's
    // default range. A bad date exits 2.
    if (!args.from.isEmpty()) {
        request.from = session.dateArg(args.from, u"from"_s);
        request.to = session.dateArg(args.to, u"to"_s);
        if (!request.from || !request.to)
            return 2;
    }
    const reports::ReportContext &context = session.reportContext();
    const startup::Installation &installation = session.installation();
    request.storeId = storeId;
    // The installation's display settings, plus the context's POS id and day start hour, so the
    // central copy carries the store's settings.
    request.settings = {installation.customerName, installation.calendar, installation.dateSeparator,
                        installation.amountFormat, context.posId, context.dayStartHour};
    request.businessDate = context.businessDate;
    request.storeDates = context.dates;

    const std::shared_ptr<db::Connection> central = openCentral(u"chain-sync"_s, prefix, args.central);
    if (!central)
        return 1;
    chain::SyncSummary summary;
    // What a failure leaves: the days committed before it.
    int daysDone = 0;
    QDate lastDone;
    try {
        // Called once per committed day; the two counts it is also given are not used here.
        summary = chain::syncStore(context.db(), *central, request, [&](const QDate &day, qint64, qint64) {
            ++daysDone;
            lastDone = day;
        });
    } catch (...) {
        // For example, a failure after three committed days appends " (3 days up to yyyy/MM/dd
        // were copied)".
        const QString copied =
            daysDone > 0 ? u" (%1 days up to %2 were copied)"_s.arg(daysDone).arg(dayText(lastDone)) : QString();
        printError(u"chain-sync: "_s + prefix + db::maskPassword(currentErrorInfo().text).simplified() + copied);
        return 1;
    }
    // Only a warning; the command still exits 0.
    if (summary.openDaysLeftOut)
        printError(u"chain-sync: "_s + prefix + u"days from the business date %1 on are not closed and were left out"_s.arg(
                                                      dayText(request.businessDate)));
    // With nothing copied and nothing synced before, the line reads "store ID: 0 days, 0 checks, 0
    // items; synced through no day".
    QString line = prefix + u"%1 days"_s.arg(summary.days);
    if (summary.days > 0)
        line += u" (%1 to %2)"_s.arg(dayText(summary.firstDay), dayText(summary.lastDay));
    line += u", %1 checks, %2 items; synced through %3"_s.arg(summary.checks).arg(summary.items).arg(
        summary.syncedThrough.isValid() ? dayText(summary.syncedThrough) : u"no day"_s);
    printLine(line);
    return 0;
}

// The store choice is read again from --store. A Failed outcome is handled here with its own
// message before exitBeforeWriting sees it. After the outputs are written, each store the figures
// show as behind gets a line, and the exit is then kExitNoData even though the report was written.
int runChainReportCommand(const reports::ReportKind &kind, const BatchArgs &args, BatchSession &session)
{
    const std::optional<reports::DateRange> dates = datesFromArgs(kind, args, session);
    if (!dates)
        return 2;
    const reports::ReportOptions options = optionsFor(args);
    output::ReportTarget target;
    chain::ChainFigures figures;
    const reports::ReportOutcome outcome =
        chain::runChainReport(session.reportContext(), *kind.chain, *chain::readStoreChoice(args.store, nullptr),
                              *dates, target, options, &figures);
    // This prints the outcome's own message, where exitBeforeWriting would give its generic text.
    if (outcome.status == reports::ReportOutcome::Status::Failed) {
        startup::tellOutcome(outcome);
        printError(args.command + u": "_s + outcome.message.simplified());
        return 1;
    }
    if (const std::optional<int> status = exitBeforeWriting(
            outcome, args.command,
            u"%1: no checks of the stores from %2 to %3: nothing written"_s.arg(args.command, dayText(dates->begin),
                                                                               dayText(dates->end)),
            *options.printerName, session.installation().errorLog))
        return *status;
    if (const int status = writeOutputs(target, args, session.installation().programName))
        return status;
    const QList<chain::StoreFigures> behind = figures.behind();
    for (const chain::StoreFigures &store : behind)
        printError(u"%1: store %2"_s.arg(args.command, chain::behindLine(store)));
    return behind.isEmpty() ? 0 : kExitNoData;
}

} // namespace zelmora::cli
