/*
 * Writes a demo database to the path given as the only positional argument, using
 * writeDemoDatabase with the seed, days and checks per day given as options. It prints one summary
 * line on success; a failure is one error line and exit 1.
 */
#include "Commands.h"

#include "DemoData.h"
#include "base/Error.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

int runDemoDb(const BatchArgs &args)
{
    // Options not given keep DemoOptions' defaults. The seed printed is options.seed, so a default
    // seed is shown as well.
    DemoOptions options;
    if (args.seed)
        options.seed = quint64(*args.seed);
    if (args.days)
        options.days = *args.days;
    if (args.checksPerDay)
        options.checksPerDay = *args.checksPerDay;
    // Relies on parsing to have required exactly this positional path.
    const QString path = args.positional.first();
    try {
        const DemoSummary summary = cli::writeDemoDatabase(path, options);
        // %5 appears twice: the business date is the last generated day.
        const QString line = u"%1: %2 checks and %3 items from %4 to %5 (seed %6); business date %5"_s.arg(
            path, QString::number(summary.checks), QString::number(summary.items),
            summary.firstDay.toString(u"yyyy/MM/dd"_s), summary.lastDay.toString(u"yyyy/MM/dd"_s),
            QString::number(options.seed));
        std::printf("%s\n", line.toUtf8().constData());
        return 0;
    } catch (const Error &error) {
        printError(error.text());
    } catch (const std::exception &error) {
        printError(QString::fromLocal8Bit(error.what()));
    }
    return 1;
}

} // namespace zelmora::cli
