// Offscreen targets: one framebuffer with one colour texture (linear
// filtering, clamped edges, no depth), a framebuffer drawing into two of
// them at once, and pairs of them for histories that a pass reads from one
// entry and writes into the other.
#pragma once

#include "ffgl/abi.h"
#include "ffgl/gl.h"

namespace zt::pipeline {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Fails, changing nothing, when the target already exists; a failed
    // creation leaves it released. Framebuffer bindings are kept. Formats:
    // RGBA8, RGBA16, R16, RGBA16F, RGBA32F (filtered) and RGBA32UI (bit
    // sets, read with texelFetch).
    bool create(int width, int height, GLenum internalFormat);
    void release();
    // Release, then create.
    bool recreate(int width, int height, GLenum internalFormat);

    bool exists() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    GLuint framebuffer() const { return framebuffer_; }
    GLuint texture() const { return texture_; }

    // Clears to transparent black; bindings, viewport and clear colour kept.
    void clear();

private:
    int width_ = 0;
    int height_ = 0;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
};

// One framebuffer over two existing targets of one size, the first at
// colour attachment 0 and the second at 1, so one draw writes its
// `layout(location = 0)` output into the first and `location = 1` into the
// second. It owns only the framebuffer: remake it whenever either target is
// remade. Its draw buffers are the framebuffer's own state, set once here.
class TwoTargets {
public:
    TwoTargets() = default;
    ~TwoTargets();
    TwoTargets(const TwoTargets&) = delete;
    TwoTargets& operator=(const TwoTargets&) = delete;

    // Fails, changing nothing, when the framebuffer already exists; fails,
    // leaving it released, when a target is missing or the sizes differ.
    // Framebuffer bindings are kept.
    bool create(const RenderTarget& first, const RenderTarget& second);
    void release();
    bool recreate(const RenderTarget& first, const RenderTarget& second);

    bool exists() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    GLuint framebuffer() const { return framebuffer_; }

private:
    int width_ = 0;
    int height_ = 0;
    GLuint framebuffer_ = 0;
};

// A pass reads current(), writes other(), then calls advance(): the new
// picture becomes current and a positive warm-up counter counts down.
struct TargetPair {
    RenderTarget entry[2];
    int index = 0;
    int warmup = 0;

    RenderTarget& current() { return entry[index]; }
    RenderTarget& other() { return entry[index ^ 1]; }
    const RenderTarget& current() const { return entry[index]; }
    bool exists() const { return entry[0].exists() && entry[1].exists(); }
    // 1 once the history of both entries is real, 0 while warming up.
    float warm() const { return warmup <= 0 ? 1.0f : 0.0f; }
    void advance() {
        index ^= 1;
        if (warmup > 0) --warmup;
    }
    bool recreate(int width, int height, GLenum internalFormat) {
        return entry[0].recreate(width, height, internalFormat) && entry[1].recreate(width, height, internalFormat);
    }
    void release() {
        entry[0].release();
        entry[1].release();
    }
};

// The size one or more targets were last made for. Every target of a stage
// goes through ensure(), so "recreate when the size changes or a target is
// missing, and forget the size when that fails" is written once.
class TargetSize {
public:
    enum class Change { Kept, Made, Failed };

    // Calls make() unless the targets exist (`present`) at this size already.
    // make() answers whether every target now exists; on failure the size is
    // forgotten, so the next frame tries again.
    template <typename Make>
    Change ensure(int width, int height, bool present, Make&& make) {
        if (present && width == width_ && height == height_) return Change::Kept;
        const bool made = make();
        width_ = made ? width : 0;
        height_ = made ? height : 0;
        return made ? Change::Made : Change::Failed;
    }
    void reset() {
        width_ = 0;
        height_ = 0;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0; }

private:
    int width_ = 0;
    int height_ = 0;
};

}  // namespace zt::pipeline
