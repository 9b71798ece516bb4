/*
 * Uploads six fixed vertices once and draws them on request. create records the attribute layout
 * in a vertex array, so drawing needs just that one binding, and the scopes put the previous
 * bindings back. Before create succeeds, or after release, the draw calls do nothing.
 */
#include "ffgl/quad.h"

#include <cstddef>

#include "ffgl/scopes.h"

namespace zt::ffgl {

namespace {

struct Vertex {
    float u, v;
    float x, y, z;
};
// Five 4-byte floats without padding; the size serves as the stride.
static_assert(sizeof(Vertex) == 20);

// Both triangles run clockwise on screen, which GL's default front-face rule treats as
// back-facing.
constexpr Vertex kVertices[6] = {
    {0.0f, 1.0f, -1.0f, 1.0f, 0.0f},  {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f, -1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},  {1.0f, 0.0f, 1.0f, -1.0f, 0.0f},
};

}  // namespace

Quad::~Quad() {
    if (vao_ != 0 || vbo_ != 0) release();
}

bool Quad::create() {
    release();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // One name may exist without the other; release deletes whichever was made.
    if (vao_ == 0 || vbo_ == 0) {
        release();
        return false;
    }
    ScopedVertexArray vaoScope(vao_);
    ScopedArrayBuffer bufferScope(vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Captures the buffer bound at this moment into the vertex array, so both must be bound first.
    // The position starts at byte 8, after u and v.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    return true;
}

void Quad::release() {
    if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
    vbo_ = 0;
}

void Quad::draw() const {
    if (vao_ == 0) return;
    ScopedVertexArray vaoScope(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Quad::drawInstanced(GLsizei count) const {
    if (vao_ == 0) return;
    ScopedVertexArray vaoScope(vao_);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, count);
}

}  // namespace zt::ffgl
