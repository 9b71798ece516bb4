// Counts the GL objects created and the shaders compiled by anyone in the
// process, the plugin included: GLEW's entry-point pointers are one shared
// table, so swapping them for counting wrappers sees every caller.
#pragma once

#include <GL/glew.h>

namespace zt::bench {

struct GLCallCounts {
    long compiles = 0;
    long objects = 0;  // textures, buffers, framebuffers, renderbuffers, vertex arrays, queries, programs, shaders
};

// Installs the wrappers (again: a plugin's own loader initialisation
// overwrites them) and resets the counts.
void installGLCallCounter();
GLCallCounts glCallCounts();

}  // namespace zt::bench
