// Counts the GL objects alive in the current context, by kind, and the memory
// the textures, renderbuffers and buffers among them hold, so a test can see
// that a plugin gives back what it creates and zt bench what it keeps.
// Names are probed with the glIs* queries: a name counts once it has been
// bound or created (a name only generated is not an object yet in GL's
// eyes). The driver need not reuse freed names, so they climb as objects
// come and go; the probe reaches the names the driver would hand out next,
// which lie above every live one.
//
// Call it between a plugin's calls, with no GL error pending: it binds each
// object to read its size (restoring the bindings), and a texture of an
// unusual kind is found by trying the binding points in turn, taking back
// the error each wrong one raises.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt::host {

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
    // Storage in bytes: every level (and face) of each texture by its size
    // and internal format, each renderbuffer likewise, times their samples;
    // each buffer's size.
    uint64_t textureBytes = 0;
    uint64_t renderbufferBytes = 0;
    uint64_t bufferBytes = 0;

    // The objects alike by kind (the bytes are compared apart).
    bool operator==(const GLObjectCounts& o) const;
    bool operator!=(const GLObjectCounts& o) const { return !(*this == o); }
    int total() const;
    uint64_t bytes() const { return textureBytes + renderbufferBytes + bufferBytes; }
};

// Names a caller made itself, left out of the count.
struct GLObjectNames {
    std::vector<uint32_t> textures;
    std::vector<uint32_t> framebuffers;
    std::vector<uint32_t> renderbuffers;
    std::vector<uint32_t> buffers;
};

GLObjectCounts countGLObjects(const GLObjectNames& leaveOut = {});

// "textures 12, framebuffers 10, ..., 3.2 MB" for failure messages.
std::string describe(const GLObjectCounts& counts);

// How GoogleTest prints the counts.
inline void PrintTo(const GLObjectCounts& counts, std::ostream* out) { *out << describe(counts); }

}  // namespace zt::host
