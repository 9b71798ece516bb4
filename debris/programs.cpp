/*
 * Pairs each debris pass's name with its fragment text and picks the vertex program it is drawn
 * with.
 */
#include "debris/programs.h"

#include "debris_glsl.h"
#include "shaders/library.h"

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

// Names are matched by content, and an unknown one gets the pass-through instead of an error, so
// the spelling must agree with the list.
const char* vertexOf(const std::string& pass) {
    if (pass == "debris_render_pass") return glsl::debris_render_vertex;
    if (pass == "debris_tiles_pass") return glsl::debris_tiles_vertex;
    return shaders::passthroughVertex();
}

}  // namespace zt::debris
