#pragma once

namespace zelmora::gui {

/// What the message window does on each tick of its one-second timer: counts
/// the seconds it has been shown, beeps while that count is below the seconds
/// to stay, and says when to close. Kept apart from the window so that it can
/// be driven tick by tick without waiting.
class MessageWindowTimer
{
public:
    static constexpr int kDefaultSeconds = 3;

    /// Starts counting from 0 towards the given seconds.
    void start(int secondsToStay = kDefaultSeconds);
    /// One tick. Beeps and returns true while the window stays open; returns
    /// false, and stops, when it must close. A stopped timer ignores ticks.
    bool tick();
    void stop() { m_running = false; }

    bool isRunning() const { return m_running; }
    int elapsed() const { return m_elapsed; }
    int secondsToStay() const { return m_secondsToStay; }

private:
    int m_elapsed = 0;
    int m_secondsToStay = kDefaultSeconds;
    bool m_running = false;
};

} // namespace zelmora::gui
