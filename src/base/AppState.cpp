/*
 * Gives every caller the same AppState, built on first use and kept until exit.
 */
#include "AppState.h"

namespace zelmora {

AppState &app()
{
    static AppState state;
    return state;
}

} // namespace zelmora
