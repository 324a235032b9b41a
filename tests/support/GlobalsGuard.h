#pragma once

namespace zelmora {
class UiServices;
}

namespace zelmora::support {

/// Puts back what one test leaves behind for the next: the globals of app(),
/// a pinned clock and installed user-interface services. Both when it is made
/// and when it goes, so a test starts clean and leaves clean; the services
/// given are installed after the reset.
///
///   std::optional<support::GlobalsGuard> m_globals;
///   void init() { m_globals.emplace(&m_ui); }
///   void cleanup() { m_globals.reset(); }
class GlobalsGuard
{
public:
    explicit GlobalsGuard(UiServices *ui = nullptr);
    ~GlobalsGuard();
    GlobalsGuard(const GlobalsGuard &) = delete;
    GlobalsGuard &operator=(const GlobalsGuard &) = delete;

    /// The reset on its own, for a test that starts over half-way
    /// (as the batch program does after the window program's run).
    static void reset();
};

} // namespace zelmora::support
