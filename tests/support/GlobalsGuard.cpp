/*
 * Resets app() to a default AppState, clears any pinned clock and removes the UI services, both
 * when a guard is made (installing a non-null ui afterwards) and when it goes.
 */
#include "GlobalsGuard.h"

#include "base/AppState.h"
#include "base/Clock.h"
#include "base/UiServices.h"

namespace zelmora::support {

GlobalsGuard::GlobalsGuard(UiServices *ui)
{
    reset();
    if (ui)
        setUi(ui);
}

GlobalsGuard::~GlobalsGuard()
{
    reset();
}

void GlobalsGuard::reset()
{
    app() = AppState{};
    clearFixedNow();
    setUi(nullptr);
}

} // namespace zelmora::support
