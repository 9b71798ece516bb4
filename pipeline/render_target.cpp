/*
 * Creates and destroys the GL objects behind the offscreen targets. A RenderTarget is built
 * texture first, framebuffer second, and each step is checked before the next; a failed step goes
 * through release(), so a target is either complete or empty. exists() looks only at the
 * framebuffer, the last object made. TwoTargets adds a framebuffer over textures it does not own,
 * so both targets must be created before it.
 */
#include "pipeline/render_target.h"

#include "ffgl/scopes.h"

namespace zt::pipeline {

RenderTarget::~RenderTarget() {
    // An empty target makes no GL calls when destroyed; one that holds objects needs its context
    // current.
    if (exists() || texture_ != 0) release();
}

bool RenderTarget::create(int width, int height, GLenum internalFormat) {
    if (exists()) return false;
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0) {
        release();
        return false;
    }
    // Sizes beyond the driver's limit are turned down before any object is generated.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        release();
        return false;
    }

    glGenTextures(1, &texture_);
    GLint allocatedWidth = 0;
    GLint allocatedHeight = 0;
    {
        ffgl::ScopedTexture2D bind(0, texture_);
        // Integer targets hold bit sets: read exactly, never filtered.
        const bool integer = internalFormat == GL_RGBA32UI;
        const GLenum type = integer ? GL_UNSIGNED_INT : internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
        // No pixels are passed, so the contents are undefined until a clear or a draw. Integer
        // storage requires the GL_RGBA_INTEGER format even then.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0,
                     integer ? GL_RGBA_INTEGER : GL_RGBA, type, nullptr);
        // GL treats an integer texture with linear filtering as incomplete, so nearest is required
        // here.
        const GLint filter = integer ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // A refused allocation (out of memory) leaves level 0 empty. Asking
        // the texture rather than the error flag leaves the host's pending
        // error, if any, where the host put it.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &allocatedWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &allocatedHeight);
    }
    if (allocatedWidth != width || allocatedHeight != height) {
        release();
        return false;
    }

    glGenFramebuffers(1, &framebuffer_);
    GLenum status;
    {
        ffgl::ScopedFramebuffer bind(framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    // Checked outside the scope, so the previous framebuffer is bound again before a failed one is
    // deleted. Deleting a bound framebuffer would switch the binding to 0.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    return true;
}

// Zeroing the names makes a second call do nothing and lets create() run again.
void RenderTarget::release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    framebuffer_ = 0;
    texture_ = 0;
    width_ = 0;
    height_ = 0;
}

// The old contents are lost, even at the same size.
bool RenderTarget::recreate(int width, int height, GLenum internalFormat) {
    release();
    return create(width, height, internalFormat);
}

TwoTargets::~TwoTargets() {
    if (exists()) release();
}

bool TwoTargets::create(const RenderTarget& first, const RenderTarget& second) {
    if (exists()) return false;
    if (!first.exists() || !second.exists() || first.width() != second.width() ||
        first.height() != second.height()) {
        return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    GLenum status;
    {
        ffgl::ScopedFramebuffer bind(framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.texture(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.texture(), 0);
        // A new framebuffer draws only to attachment 0; without this list the second output would
        // be dropped.
        const GLenum drawn[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, drawn);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    width_ = first.width();
    height_ = first.height();
    return true;
}

// The two textures stay with their RenderTargets.
void TwoTargets::release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    width_ = 0;
    height_ = 0;
}

bool TwoTargets::recreate(const RenderTarget& first, const RenderTarget& second) {
    release();
    return create(first, second);
}

void RenderTarget::clear() {
    // Without this check framebuffer 0 would be bound, and the clear would wipe the default
    // framebuffer.
    if (!exists()) return;
    ffgl::ScopedFramebuffer bind(framebuffer_);
    ffgl::ScopedViewport viewport(0, 0, width_, height_);
    ffgl::ScopedClearColor colour(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace zt::pipeline
