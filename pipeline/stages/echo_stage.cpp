/*
 * Keeps a ring of reduced copies of the input and hands their textures out with their ages. init()
 * compiles the capture program, and run() then sizes the slots, captures when the interval has
 * passed and lists the ring newest first. The write position, the capture times and the last
 * capture time together describe the ring, and release() resets the position and the last time so
 * that the next run fills it anew.
 */
#include "pipeline/stages/echo_stage.h"

#include <algorithm>

#include "pipeline/pass.h"
#include "shaders/library.h"
#include "stages_glsl.h"

namespace zt::stages {

// A count of zero or less compiles nothing and still reports success, as run() returns early in
// that case.
bool EchoStage::init() {
    return count_ <= 0 || program_.compile(shaders::passthroughVertex(), glsl::echo_capture_pass);
}

void EchoStage::release() {
    program_.release();
    for (pipeline::RenderTarget& slot : slots_) slot.release();
    size_.reset();
    write_ = 0;
    last_ = -1.0;
}

pipeline::EchoTextures EchoStage::run(const pipeline::FrameContext& f) {
    pipeline::EchoTextures out;
    if (count_ <= 0) return out;
    const int n = count_;
    const pipeline::Size size = pipeline::budgetedSize(f.host[2], f.host[3], scale_);
    bool fresh = false;
    const auto change = size_.ensure(size.width, size.height, slots_[0].exists(), [&] {
        for (pipeline::RenderTarget& slot : slots_) slot.release();
        bool created = true;
        for (int i = 0; i < n && created; ++i) created = slots_[i].create(size.width, size.height, GL_RGBA8);
        return created;
    });
    if (change != pipeline::TargetSize::Change::Kept) fresh = true;

    const double now = f.hostTime;
    double d = now - last_;
    if (last_ < 0.0) d = 1e9;
    if (last_ < 0.0 || d < 0.0 || d > 1.5) fresh = true;
    const double interval =
        f.params.hasDelay ? std::max(static_cast<double>(f.params.delay), 0.02) : interval_;
    // A NaN delay compares false everywhere; it must not capture every frame.
    if (!size_.empty() && (fresh || d >= interval)) {
        // A fresh start draws the present frame into all n slots with the same time, so their ages
        // begin at 0; otherwise only the oldest slot is replaced.
        const int first = fresh ? 0 : write_;
        const int last = fresh ? n - 1 : write_;
        for (int slot = first; slot <= last; ++slot) {
            pipeline::drawPass(*f.quad, program_, slots_[slot], {{0, f.frameInput}}, [&](ffgl::Program& program) {
                program.setInt("inputTexture", 0);
                program.setVec2("maxUV", f.maxU, f.maxV);
            });
            times_[slot] = now;
        }
        write_ = fresh ? 0 : (write_ + 1) % n;
        last_ = now;
    }
    if (size_.empty()) return out;

    out.count = n;
    for (int i = 0; i < 4; ++i) {
        // Newest first; indices past the oldest repeat the oldest.
        const int slot = ((write_ - 1 - std::min(i, n - 1)) % n + n) % n;
        // With n = 3 and write_ = 1, i = 0 to 3 give slots 0, 2, 1 and 1. The added n is needed
        // because % keeps the sign of a negative value in C++.
        out.slots[i] = slots_[slot].texture();
        const double age = now - times_[slot];
        out.ages[i] = age > 0.0 ? static_cast<float>(age) : 0.0f;
    }
    return out;
}

}  // namespace zt::stages
