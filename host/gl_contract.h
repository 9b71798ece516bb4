// The GL state a host hands a plugin and expects back after every call that
// touches GL: the default state, plus the host's framebuffer and viewport.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace zt::host {

// What the host binds before a call: the framebuffer on both the draw and
// read targets, and the viewport (its origin need not be 0, 0).
struct HostBinding {
    uint32_t framebuffer = 0;
    ffgl::ViewportRecord viewport{0, 0, 1, 1};
};

// Puts the current context into the default state with `binding` applied,
// and drops any pending GL error.
void enterDefaultState(const HostBinding& binding);

// Leaves `error` (GL_INVALID_ENUM, GL_INVALID_VALUE or GL_INVALID_OPERATION)
// pending, as a host does whose own drawing failed, without changing any
// other state. Answers false for any other error.
bool raiseGLError(uint32_t error);

// One human-readable line per way the current context differs from what
// enterDefaultState(binding) left, including pending GL errors (which it
// consumes). `hostError` is the error the host left pending before the call
// (0 for none): it must still be the pending one. Empty when the contract is
// intact. Leaves the active texture unit as found.
std::vector<std::string> checkContract(const HostBinding& binding, uint32_t hostError = 0);

}  // namespace zt::host
