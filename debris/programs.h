// The debris stage's pass programs, by name, for tools and tests that check
// every program text the plugin can compile.
#pragma once

#include <utility>
#include <vector>

namespace zt::debris {

// (file name without extension, fragment text); each is drawn with the
// pass-through vertex program, but for the render pass (tileVertex()).
const std::vector<std::pair<const char*, const char*>>& passPrograms();

// The render pass's vertex program: one instanced quad per output tile.
const char* tileVertex();

}  // namespace zt::debris
