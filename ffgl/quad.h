// The full-screen quad every pass draws: two triangles covering clip space,
// attribute 0 the position, attribute 1 the uv with (0, 0) at bottom left.
#pragma once

#include "ffgl/gl.h"

namespace zt::ffgl {

class Quad {
public:
    Quad() = default;
    ~Quad();
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;

    bool create();
    void release();
    bool exists() const { return vao_ != 0; }
    // Draws with the program current; leaves the vertex array binding as found.
    void draw() const;
    // The quad `count` times, gl_InstanceID telling them apart.
    void drawInstanced(GLsizei count) const;

private:
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
};

}  // namespace zt::ffgl
