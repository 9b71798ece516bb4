/*
 * Pairs the name of each listed pass with its fragment text in one table that callers can walk.
 */
#include "pipeline/stages/programs.h"

#include "stages_glsl.h"

namespace zt::stages {

const std::vector<std::pair<const char*, const char*>>& passPrograms() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A pass added to the stages must be listed here by hand to be seen.
    static const std::vector<std::pair<const char*, const char*>> programs = {
        {"blit_pass", glsl::blit_pass},
        {"blur_across_pass", glsl::blur_across_pass},
        {"blur_up_pass", glsl::blur_up_pass},
        {"echo_capture_pass", glsl::echo_capture_pass},
        {"inertia_across_pass", glsl::inertia_across_pass},
        {"inertia_field_pass", glsl::inertia_field_pass},
        {"inertia_up_pass", glsl::inertia_up_pass},
        {"mask_pass", glsl::mask_pass},
        {"mask_smooth_pass", glsl::mask_smooth_pass},
        {"physics_pass", glsl::physics_pass},
        {"reveal_pass", glsl::reveal_pass},
        {"signal_differences_pass", glsl::signal_differences_pass},
        {"stabilise_pass", glsl::stabilise_pass},
    };
    return programs;
}

}  // namespace zt::stages
