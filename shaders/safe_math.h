// Turns calls of the GLSL built-ins that are undefined at some inputs (pow of
// a negative base, sqrt of a negative, normalize of a zero vector, ...) into
// calls of their guarded forms from the safe-math prelude.
#pragma once

#include <string>

namespace zt::shaders {

// Applies the seven renaming rules, in their fixed order, to calls (a name
// followed by optional spaces or tabs and "(") that are not part of a longer
// name or a member access.
std::string rewriteSafeMath(std::string text);

// One rule over the whole text; exposed for tests.
std::string rewriteCalls(std::string text, const std::string& name, const std::string& replacement);

}  // namespace zt::shaders
