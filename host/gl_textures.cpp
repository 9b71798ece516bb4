/*
 * Moves float pixels between pictures and GL textures in both directions. Uploads pad the picture
 * to the hardware size on the CPU and then share one texture builder with the render target, which
 * attaches its texture to a framebuffer. Every read ends in readFramebuffer; a bare texture gets a
 * temporary framebuffer first. Each function saves the bindings it changes and puts them back, so
 * these calls can sit between a host's own GL calls.
 */
#include "host/gl_textures.h"

#include <GL/glew.h>

#include <stdexcept>
#include <string>

namespace zt::host {
namespace {

// Adapts GL's count-and-array call to the one-name Deleter signature that GLName stores.
void deleteTexture(uint32_t name) {
    const GLuint n = name;
    glDeleteTextures(1, &n);
}

void deleteFramebuffer(uint32_t name) {
    const GLuint n = name;
    glDeleteFramebuffers(1, &n);
}

GLint getInt(GLenum pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return v;
}

GLenum internalFormat(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA8: return GL_RGBA8;
        case TextureFormat::RGBA16F: return GL_RGBA16F;
        case TextureFormat::RGBA32F: return GL_RGBA32F;
    }
    return GL_RGBA8;
}

// Creates a 2D texture from float texels, leaving the caller's texture and
// unpack-buffer bindings as they were.
detail::GLName makeTexture(GLenum format, GLsizei width, GLsizei height, const float* texels, GLint filter) {
    const GLint previousTexture = getInt(GL_TEXTURE_BINDING_2D);
    const GLint previousUnpack = getInt(GL_PIXEL_UNPACK_BUFFER_BINDING);
    // With an unpack buffer bound, GL would take the texels pointer as an offset into that buffer.
    // A null pointer now just allocates storage with undefined contents.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA, GL_FLOAT, texels);
    // Only level 0 exists, and GL's default minifying filter expects mipmaps, so without this the
    // texture would be incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(previousUnpack));
    return detail::GLName(name, deleteTexture);
}

}  // namespace

ffgl::TextureRecord Texture::record() const {
    return {width_, height_, hardwareWidth_, hardwareHeight_, name_.get()};
}

Texture uploadPicture(const media::Picture& picture, TextureFormat format, uint32_t hardwareWidth,
                      uint32_t hardwareHeight, const media::RGBA& outside) {
    const auto w = static_cast<uint32_t>(picture.width);
    const auto h = static_cast<uint32_t>(picture.height);
    // Zero is resolved before the size check, each axis on its own, so one may be padded while the
    // other fits exactly.
    if (hardwareWidth == 0) hardwareWidth = w;
    if (hardwareHeight == 0) hardwareHeight = h;
    if (hardwareWidth < w || hardwareHeight < h) {
        throw std::invalid_argument("texture hardware size is smaller than the picture");
    }

    // A 64 x 48 picture in 128 x 64 hardware keeps `outside` in columns 64 to 127 and rows 48 to
    // 63. Copying to the same x and y puts it at the bottom-left, as row 0 is the bottom one.
    media::Picture full(static_cast<int>(hardwareWidth), static_cast<int>(hardwareHeight), outside);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) full.set(x, y, picture.at(x, y));
    }

    Texture texture;
    texture.name_ = makeTexture(internalFormat(format), full.width, full.height, full.rgba.data(), GL_LINEAR);
    texture.width_ = w;
    texture.height_ = h;
    texture.hardwareWidth_ = hardwareWidth;
    texture.hardwareHeight_ = hardwareHeight;
    texture.format_ = format;
    return texture;
}

RenderTarget::RenderTarget(uint32_t width, uint32_t height) : width_(width), height_(height) {
    texture_ = makeTexture(GL_RGBA32F, static_cast<GLsizei>(width), static_cast<GLsizei>(height), nullptr,
                           GL_NEAREST);
    const GLint previousDraw = getInt(GL_DRAW_FRAMEBUFFER_BINDING);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // Owned before the completeness check: if the constructor throws, the members already built
    // still delete both names.
    framebuffer_ = detail::GLName(fbo, deleteFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.get(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    // Restored before the status is tested, so the caller's draw binding survives the throw too.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("output framebuffer incomplete: status 0x" + std::to_string(status));
    }
}

// No padding here: the hardware size equals the used size.
ffgl::TextureRecord RenderTarget::record() const { return {width_, height_, width_, height_, texture_.get()}; }

void RenderTarget::clear(const media::RGBA& colour) {
    const GLint previousDraw = getInt(GL_DRAW_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.get());
    const GLfloat value[4] = {colour.r, colour.g, colour.b, colour.a};
    // Takes its colour as an argument, leaving the context's clear colour alone, and does not
    // clamp it for a float target. Scissor and colour mask still apply.
    glClearBufferfv(GL_COLOR, 0, value);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}

media::Picture RenderTarget::read() const {
    return readFramebuffer(framebuffer_.get(), 0, 0, static_cast<int>(width_), static_cast<int>(height_));
}

media::Picture RenderTarget::read(int x, int y, int w, int h) const {
    return readFramebuffer(framebuffer_.get(), x, y, w, h);
}

media::Picture readFramebuffer(uint32_t framebuffer, int x, int y, int width, int height) {
    media::Picture out(width, height);
    const GLint previousRead = getInt(GL_READ_FRAMEBUFFER_BINDING);
    const GLint previousPack = getInt(GL_PIXEL_PACK_BUFFER_BINDING);
    // As with uploads, a bound pack buffer would turn the destination pointer into an offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPack));
    return out;
}

media::Picture readTexture(uint32_t texture, int width, int height) {
    const GLint previousRead = getInt(GL_READ_FRAMEBUFFER_BINDING);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // Lives until the return below has finished reading, then deletes the framebuffer but not the
    // texture.
    detail::GLName owner(fbo, deleteFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Lets readFramebuffer save and restore the caller's binding rather than fbo, whose deletion
    // while bound would leave framebuffer 0 bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    return readFramebuffer(fbo, 0, 0, width, height);
}

}  // namespace zt::host
