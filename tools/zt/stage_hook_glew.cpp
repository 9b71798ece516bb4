/*
 * Swaps the timing wrappers into GLEW's slots for the two query calls and later puts the saved
 * pointers back.
 */
#include "tools/zt/stage_hook.h"

namespace zt::cli::stage_hook {
namespace {

template <typename F>
void wrap(F& slot, F& real, F wrapper) {
    // Saving the wrapper itself on a repeated install would make it call itself without end.
    if (slot != wrapper) real = slot;
    slot = wrapper;
}

template <typename F>
void unwrap(F& slot, F real, F wrapper) {
    // A slot rewritten since install() keeps its newer value.
    if (slot == wrapper) slot = real;
}

}  // namespace

// The plugin's calls pass through the shared table.
void routeLibrary(void*) {}

void install() {
    wrap(__glewBeginQuery, realBeginQuery, &timedBeginQuery);
    wrap(__glewEndQuery, realEndQuery, &timedEndQuery);
}

void uninstall() {
    unwrap(__glewBeginQuery, realBeginQuery, &timedBeginQuery);
    unwrap(__glewEndQuery, realEndQuery, &timedEndQuery);
}

}  // namespace zt::cli::stage_hook
