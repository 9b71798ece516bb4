// The host-call fixture with helpers to run a frame at a host time and to
// name frames by the grey level of their picture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "host/host.h"
#include "host_calls/plugin_fixture.h"

namespace services_test {

// Thin, so the framework's 480-column analysis grid has only 30 rows: the
// services' own targets are floored at 8 (echo, state) or 16 (render) rows.
constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 2;
constexpr ffgl::ViewportRecord kViewport{0, 0, kWidth, kHeight};
// The picture need not match the viewport. It has more rows than an echo
// slot, so filtered copies never reach the texels outside it.
constexpr int kPictureWidth = 32;
constexpr int kPictureHeight = 16;

// Frame k shows an opaque grey of level (k + 20) / 255: exact in 8 bits and
// different for every frame a test runs, so an echo names its frame.
constexpr int kLevelOffset = 20;
inline zthost::Picture greyFrame(int frame) {
    const float level = static_cast<float>(frame + kLevelOffset) / 255.0f;
    return zthost::Picture(kPictureWidth, kPictureHeight, {level, level, level, 1.0f});
}
inline int frameOfLevel(float level) { return static_cast<int>(std::lround(level * 255.0f)) - kLevelOffset; }

inline bool allFinite(const zthost::Picture& p) {
    return std::all_of(p.rgba.begin(), p.rgba.end(), [](float v) { return std::isfinite(v); });
}

class ServiceTest : public PluginTest {
protected:
    // One frame at host time `seconds`: the picture in a texture twice its
    // size (so only part of it is visible), drawn into a float target of at
    // most 256 x 256 (a host's framebuffer need not hold its viewport).
    // Answers the process result and what the target holds.
    uint32_t FrameAt(void* instance, double seconds, const zthost::Picture& input, const ffgl::ViewportRecord& viewport,
                     zthost::Picture& result) {
        plugin->setTime(instance, seconds);
        const zthost::Texture texture = zthost::uploadPicture(input, zthost::TextureFormat::RGBA8,
                                                              2 * static_cast<uint32_t>(input.width),
                                                              2 * static_cast<uint32_t>(input.height));
        const zthost::RenderTarget out(std::min(viewport.width, 256u), std::min(viewport.height, 256u));
        const uint32_t code = session->process(instance, out, viewport, {texture.record()});
        result = out.read();
        // Later calls must not bind the target once it is gone.
        session->setBinding(zthost::HostBinding{0, viewport});
        return code;
    }

    // The same where success is the only acceptable answer.
    zthost::Picture Frame(void* instance, double seconds, const zthost::Picture& input,
                          const ffgl::ViewportRecord& viewport = kViewport) {
        zthost::Picture result;
        EXPECT_EQ(FrameAt(instance, seconds, input, viewport, result), ffgl::kSuccess) << "at " << seconds << " s";
        return result;
    }
};

}  // namespace services_test
