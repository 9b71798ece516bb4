// Host-side GL images: input textures built from pictures, the float output
// target a plugin draws into, and readback into pictures. All need a current
// context; each object deletes its GL names in the context that made them.
#pragma once

#include <cstdint>

#include "ffgl/abi.h"
#include "host/gl_object.h"
#include "media/picture.h"

namespace zt::host {

enum class TextureFormat { RGBA8, RGBA16F, RGBA32F };

// Fills the texels outside the picture: loud, so reading outside shows.
constexpr media::RGBA kOutsideFiller{1.0f, 0.0f, 1.0f, 1.0f};

class Texture {
public:
    Texture() = default;

    uint32_t name() const { return name_.get(); }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t hardwareWidth() const { return hardwareWidth_; }
    uint32_t hardwareHeight() const { return hardwareHeight_; }
    TextureFormat format() const { return format_; }
    // The record handed to the plugin in the process call.
    ffgl::TextureRecord record() const;

private:
    friend Texture uploadPicture(const media::Picture&, TextureFormat, uint32_t, uint32_t, const media::RGBA&);
    detail::GLName name_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t hardwareWidth_ = 0;
    uint32_t hardwareHeight_ = 0;
    TextureFormat format_ = TextureFormat::RGBA8;
};

// A 2D texture of hardwareWidth x hardwareHeight (0 = the picture's size)
// with the picture at the bottom-left and `outside` everywhere else. Linear
// filtering, clamp to edge. Throws std::invalid_argument when the hardware
// size is smaller than the picture.
Texture uploadPicture(const media::Picture& picture, TextureFormat format = TextureFormat::RGBA8,
                      uint32_t hardwareWidth = 0, uint32_t hardwareHeight = 0,
                      const media::RGBA& outside = kOutsideFiller);

// A framebuffer with one RGBA32F colour texture, so readback shows values
// above 1, below 0 and NaN instead of clamping them away.
class RenderTarget {
public:
    // Throws std::runtime_error when the framebuffer is incomplete.
    RenderTarget(uint32_t width, uint32_t height);

    uint32_t framebuffer() const { return framebuffer_.get(); }
    uint32_t texture() const { return texture_.get(); }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The colour texture as an input record, to chain into another process.
    ffgl::TextureRecord record() const;

    void clear(const media::RGBA& colour);
    media::Picture read() const;
    media::Picture read(int x, int y, int w, int h) const;

private:
    detail::GLName texture_;
    detail::GLName framebuffer_;
    uint32_t width_;
    uint32_t height_;
};

// Reads a rectangle of colour attachment 0 of `framebuffer` as floats,
// restoring the read-framebuffer and pixel-pack bindings.
media::Picture readFramebuffer(uint32_t framebuffer, int x, int y, int width, int height);

// Reads the bottom-left width x height texels of level 0 of a 2D texture.
media::Picture readTexture(uint32_t texture, int width, int height);

}  // namespace zt::host
