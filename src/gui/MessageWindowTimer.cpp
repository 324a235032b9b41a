/*
 * Counts the message window's one-second ticks; start resets the count, and each tick of a running
 * timer beeps until the count reaches the seconds to stay.
 */
#include "MessageWindowTimer.h"

#include "base/UiServices.h"

namespace zelmora::gui {

void MessageWindowTimer::start(int secondsToStay)
{
    m_secondsToStay = secondsToStay;
    m_elapsed = 0;
    m_running = true;
}

bool MessageWindowTimer::tick()
{
    if (!m_running)
        return false;
    ++m_elapsed;
    // With 3 seconds to stay, ticks 1 and 2 beep and return true; tick 3 stops the timer and
    // returns false, and later ticks return false at once.
    if (m_elapsed < m_secondsToStay) {
        ui().beep();
        return true;
    }
    m_running = false;
    return false;
}

} // namespace zelmora::gui
