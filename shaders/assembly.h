// Builds the fragment texts of an effect's programs from the effect's own
// GLSL: the framework's definitions, the safe-math prelude, the common
// library and the composition wrapper around it.
#pragma once

#include <string>

namespace zt::shaders {

struct AssemblyFlags {
    bool genericInertia = false;  // the framework displaces the whole effect
    bool make3D = false;          // Studio 3D stage compiled in
    bool motionReveal = false;    // the framework owns the motion parameters
    bool brand = false;           // overlay hooks and the brand kit
};

// True when the effect does not handle body motion itself: its text contains
// neither "bodyVel" nor "inertia" anywhere, comments included.
bool usesGenericInertia(const std::string& effectText);

std::string definitionsBlock(const AssemblyFlags& flags);

// The main program's source (what follows the uniform declarations).
std::string assembleMainSource(const std::string& effectText, const AssemblyFlags& flags);
// The pre and state programs' sources: same library, the effect text with
// its coordinate name untouched, and a one-line main calling fxPre / fxState.
std::string assemblePreSource(const std::string& effectText);
std::string assembleStateSource(const std::string& effectText);

std::string replaceFirst(std::string text, const std::string& from, const std::string& to);
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace zt::shaders
