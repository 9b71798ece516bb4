// The framework's GLSL texts that surround every effect: the common library,
// the safe-math prelude and the final composition wrapper.
#pragma once

#include <string>

namespace zt {

// The common shader library: its pieces joined in order, built on first use.
const std::string& commonLibraryText();

// Guarded forms of the rewritten built-ins; begins with a line break.
const char* safeMathPrelude();

// The generated main(): inertial displacement, the effect's fxMainZent(),
// Studio 3D, motion reveal and the screen logo, each behind its FX_ switch.
const char* compositionWrapper();

}  // namespace zt
