#include "debris/programs.h"

#include "debris_glsl.h"

namespace zt::debris {

const std::vector<std::pair<const char*, const char*>>& passPrograms() {
    static const std::vector<std::pair<const char*, const char*>> programs = {
        {"debris_sim_pass", glsl::debris_sim_pass},
        {"debris_atlas_pass", glsl::debris_atlas_pass},
        {"debris_render_pass", glsl::debris_render_pass},
        {"debris_tiles_pass", glsl::debris_tiles_pass},
        {"debris_copy_pass", glsl::debris_copy_pass},
    };
    return programs;
}

const char* tileVertex() { return glsl::debris_tile_vertex; }

}  // namespace zt::debris
