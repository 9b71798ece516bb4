// The debris stage's pass programs, by name, for tools and tests that check
// every program text the plugin can compile.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zt::debris {

// (file name without extension, fragment text); each is drawn with the
// vertex program vertexOf(its name).
const std::vector<std::pair<const char*, const char*>>& passPrograms();

// A pass's vertex program: the pass-through, but for the tiles pass (a quad
// per piece over the tiles it may reach) and the render pass (a quad per
// tile that lists a piece).
const char* vertexOf(const std::string& pass);

}  // namespace zt::debris
