// The stand-alone pass programs of the stages, by name, for tools and tests
// that check every program text the plugin can compile.
#pragma once

#include <utility>
#include <vector>

namespace zt::stages {

// (file name without extension, fragment text); every one is drawn with the
// pass-through vertex program.
const std::vector<std::pair<const char*, const char*>>& passPrograms();

}  // namespace zt::stages
