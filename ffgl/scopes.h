// RAII scopes for every GL binding the plugin changes.
//
// The plugin's GL-state policy, which every call that touches GL follows:
//  - Saved and restored, by a scope below and only by a scope: the program in
//    use, the vertex array, the array buffer, the texture bound on each unit
//    the plugin uses and the active unit, the draw and read framebuffers, the
//    viewport, the clear colour and the logic operation (on and its mode).
//    Every offscreen pass restores its framebuffers and viewport when it
//    ends, so a later pass that draws into the host's framebuffer finds the
//    host's viewport without setting it.
//  - Trusted, never changed: blending, depth, culling, scissor, colour mask
//    and polygon mode. The host hands the context over in its default state
//    and the plugin draws with that state as it is.
//  - A program the host left in use after deleting it is freed as soon as
//    ours replaces it; restoring it by name would raise an error, so the
//    program scope then restores no program.
//  - Nothing reads or clears the host's GL error flag: a host may leave an
//    error pending, and it must find it there afterwards. Failures are found
//    from the objects themselves (a texture's level size, a framebuffer's
//    completeness, a program's link status).
#pragma once

#include "ffgl/gl.h"

namespace zt::ffgl {

class ScopedProgram {
public:
    explicit ScopedProgram(GLuint program) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous_);
        glUseProgram(program);
    }
    ~ScopedProgram() {
        const auto previous = static_cast<GLuint>(previous_);
        glUseProgram(previous != 0 && glIsProgram(previous) ? previous : 0);
    }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    GLint previous_ = 0;
};

class ScopedVertexArray {
public:
    explicit ScopedVertexArray(GLuint vao) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_);
        glBindVertexArray(vao);
    }
    ~ScopedVertexArray() { glBindVertexArray(static_cast<GLuint>(previous_)); }
    ScopedVertexArray(const ScopedVertexArray&) = delete;
    ScopedVertexArray& operator=(const ScopedVertexArray&) = delete;

private:
    GLint previous_ = 0;
};

class ScopedArrayBuffer {
public:
    explicit ScopedArrayBuffer(GLuint buffer) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    ~ScopedArrayBuffer() { glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous_)); }
    ScopedArrayBuffer(const ScopedArrayBuffer&) = delete;
    ScopedArrayBuffer& operator=(const ScopedArrayBuffer&) = delete;

private:
    GLint previous_ = 0;
};

// Binds a 2D texture on one unit and leaves that unit active, so texture
// calls in the scope act on it; restores the binding and the active unit.
class ScopedTexture2D {
public:
    ScopedTexture2D(GLuint unit, GLuint texture) : unit_(unit) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive_);
        glActiveTexture(GL_TEXTURE0 + unit_);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture_);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~ScopedTexture2D() {
        glActiveTexture(GL_TEXTURE0 + unit_);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture_));
        glActiveTexture(static_cast<GLenum>(previousActive_));
    }
    ScopedTexture2D(const ScopedTexture2D&) = delete;
    ScopedTexture2D& operator=(const ScopedTexture2D&) = delete;

private:
    GLuint unit_;
    GLint previousActive_ = GL_TEXTURE0;
    GLint previousTexture_ = 0;
};

// Binds textures on several units for one pass; every unit gets its
// previous binding back, and the active unit is restored.
class ScopedTextures {
public:
    ScopedTextures() { glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive_); }
    ~ScopedTextures() {
        for (int i = count_ - 1; i >= 0; --i) {
            glActiveTexture(GL_TEXTURE0 + bound_[i].unit);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_[i].previous));
        }
        glActiveTexture(static_cast<GLenum>(previousActive_));
    }
    ScopedTextures(const ScopedTextures&) = delete;
    ScopedTextures& operator=(const ScopedTextures&) = delete;

    void bind(GLuint unit, GLuint texture) {
        if (count_ == kMaxUnits) return;
        glActiveTexture(GL_TEXTURE0 + unit);
        Bound& b = bound_[count_++];
        b.unit = unit;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &b.previous);
        glBindTexture(GL_TEXTURE_2D, texture);
    }

private:
    static constexpr int kMaxUnits = 16;
    struct Bound {
        GLuint unit;
        GLint previous;
    };
    Bound bound_[kMaxUnits] = {};
    int count_ = 0;
    GLint previousActive_ = GL_TEXTURE0;
};

// Binds a framebuffer for drawing and reading; restores both previous
// bindings, which may differ from each other.
class ScopedFramebuffer {
public:
    explicit ScopedFramebuffer(GLuint framebuffer) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    ~ScopedFramebuffer() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
    }
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;

private:
    GLint previousDraw_ = 0;
    GLint previousRead_ = 0;
};

// Binds a framebuffer for reading only, as a blit's source; restores the
// previous read binding.
class ScopedReadFramebuffer {
public:
    explicit ScopedReadFramebuffer(GLuint framebuffer) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    }
    ~ScopedReadFramebuffer() { glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous_)); }
    ScopedReadFramebuffer(const ScopedReadFramebuffer&) = delete;
    ScopedReadFramebuffer& operator=(const ScopedReadFramebuffer&) = delete;

private:
    GLint previous_ = 0;
};

class ScopedViewport {
public:
    ScopedViewport() { glGetIntegerv(GL_VIEWPORT, previous_); }
    ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height) : ScopedViewport() {
        glViewport(x, y, width, height);
    }
    ~ScopedViewport() { glViewport(previous_[0], previous_[1], previous_[2], previous_[3]); }
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    GLint previous_[4] = {0, 0, 0, 0};
};

class ScopedClearColor {
public:
    ScopedClearColor(float r, float g, float b, float a) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous_);
        glClearColor(r, g, b, a);
    }
    ~ScopedClearColor() { glClearColor(previous_[0], previous_[1], previous_[2], previous_[3]); }
    ScopedClearColor(const ScopedClearColor&) = delete;
    ScopedClearColor& operator=(const ScopedClearColor&) = delete;

private:
    GLfloat previous_[4] = {0, 0, 0, 0};
};

// Turns the logic operation on with `op` for every colour buffer (it takes
// the place of blending); restores whether it was on and its mode.
class ScopedLogicOp {
public:
    explicit ScopedLogicOp(GLenum op) {
        wasOn_ = glIsEnabled(GL_COLOR_LOGIC_OP);
        glGetIntegerv(GL_LOGIC_OP_MODE, &previous_);
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(op);
    }
    ~ScopedLogicOp() {
        glLogicOp(static_cast<GLenum>(previous_));
        if (!wasOn_) glDisable(GL_COLOR_LOGIC_OP);
    }
    ScopedLogicOp(const ScopedLogicOp&) = delete;
    ScopedLogicOp& operator=(const ScopedLogicOp&) = delete;

private:
    GLboolean wasOn_ = GL_FALSE;
    GLint previous_ = GL_COPY;
};

}  // namespace zt::ffgl
