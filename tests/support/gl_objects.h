// Counts the GL objects alive in the current context, by kind, so a test can
// see that a plugin gives back what it creates. Names are probed with the
// glIs* queries: a name counts once it has been bound or created (a name only
// generated is not an object yet in GL's eyes). The driver need not reuse
// freed names, so they climb as objects come and go; the probe reaches the
// names the driver would hand out next, which lie above every live one.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace zt::testing {

struct GLObjectCounts {
    int textures = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int programs = 0;
    int shaders = 0;
    int buffers = 0;
    int vertexArrays = 0;
    int queries = 0;
    // The highest live name of any kind.
    uint32_t highestName = 0;

    bool operator==(const GLObjectCounts& o) const;
    bool operator!=(const GLObjectCounts& o) const { return !(*this == o); }
    int total() const;
};

GLObjectCounts countGLObjects();

// "textures 12, framebuffers 10, ..." for failure messages.
std::string describe(const GLObjectCounts& counts);

// How GoogleTest prints the counts.
inline void PrintTo(const GLObjectCounts& counts, std::ostream* out) { *out << describe(counts); }

}  // namespace zt::testing
