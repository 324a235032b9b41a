#include "ProgressMessages.h"

#include "base/Logs.h"

using namespace Qt::StringLiterals;

namespace zelmora::output {

void pause(double seconds)
{
    ui().sleep(int(seconds * 1000));
}

void showProgressMessage(ProgressLine &panel, const QString &text, int beeps)
{
    try {
        panel.setCaption(text);
        panel.setFlood(100);
        UiServices &services = ui();
        services.processEvents();
        for (int i = 0; i < beeps; ++i)
            services.beep();
        pause(0.2);
        panel.setFlood(0);
    } catch (...) {
        logError(u"DispElaMsg"_s);
    }
}

} // namespace zelmora::output
