/*
 * Pause sleeps through the global UI services. DispElaMsg flashes a caption with beeps and writes
 * any exception to the error log instead of passing it on.
 */
#include "ProgressLine.h"

#include "startup/Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::output {

void Pause(double seconds)
{
    // Seconds are truncated to whole milliseconds, so 0.2 gives 200 and 0.0004 gives 0.
    ui().sleep(int(seconds * 1000));
}

void DispElaMsg(ProgressLine &panel, const QString &text, int beeps)
{
    try {
        panel.setCaption(text);
        panel.setFlood(100);
        UiServices &services = ui();
        services.processEvents();
        for (int i = 0; i < beeps; ++i)
            services.beep();
        Pause(0.2);
        panel.setFlood(0);
    } catch (...) {
        startup::WriteErrMsg(u"DispElaMsg"_s);
    }
}

} // namespace zelmora::output
