/*
 * Shows a progress message through the UiServices the caller passes in, rather than through the
 * global ones.
 */
#include "ProgressMessages.h"

namespace zelmora::output {

void showProgressMessage(UiServices &services, ProgressLine &panel, const QString &text, int beeps)
{
    panel.setCaption(text);
    panel.setFlood(100);
    services.processEvents();
    for (int i = 0; i < beeps; ++i)
        services.beep();
    services.sleep(200);
    panel.setFlood(0);
}

} // namespace zelmora::output
