// The framework's GLSL texts that surround every effect: the common library,
// the safe-math prelude, the final composition wrapper, and the vertex
// program of every full-screen pass.
#pragma once

#include <string>

namespace zt::shaders {

// The common shader library: its pieces joined in order, built on first use.
const std::string& commonLibraryText();

// Guarded forms of the rewritten built-ins; begins with a line break.
const char* safeMathPrelude();

// The generated main(): inertial displacement, the effect's fxMainZent(),
// Studio 3D, motion reveal and the screen logo, each behind its FX_ switch.
const char* compositionWrapper();

// The vertex program of the stand-alone passes: the quad's uv as `uv`.
const char* passthroughVertex();

}  // namespace zt::shaders
