// The host-call fixture with helpers to run a frame at a host time and to
// name frames by the grey level of their picture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "host/host.h"
#include "tests/support/plugin_fixture.h"

namespace zt::services_test {

// Thin, so the framework's 480-column analysis grid has only 30 rows: the
// services' own targets are floored at 8 (echo, state) or 16 (render) rows.
constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 2;
constexpr zt::ffgl::ViewportRecord kViewport{0, 0, kWidth, kHeight};
// The picture need not match the viewport. It has more rows than an echo
// slot, so filtered copies never reach the texels outside it.
constexpr int kPictureWidth = 32;
constexpr int kPictureHeight = 16;

// Frame k shows an opaque grey of level (k + 20) / 255: exact in 8 bits and
// different for every frame a test runs, so an echo names its frame.
constexpr int kLevelOffset = 20;
inline zt::media::Picture greyFrame(int frame) {
    const float level = static_cast<float>(frame + kLevelOffset) / 255.0f;
    return zt::media::Picture(kPictureWidth, kPictureHeight, {level, level, level, 1.0f});
}
inline int frameOfLevel(float level) { return static_cast<int>(std::lround(level * 255.0f)) - kLevelOffset; }

inline bool allFinite(const zt::media::Picture& p) {
    return std::all_of(p.rgba.begin(), p.rgba.end(), [](float v) { return std::isfinite(v); });
}

class ServiceTest : public zt::testing::PluginTest {
protected:
    // One frame at host time `seconds`: the picture in a texture twice its
    // size (so only part of it is visible), drawn into a float target of at
    // most 256 x 256 (a host's framebuffer need not hold its viewport).
    // Answers the process result and what the target holds.
    uint32_t drawFrameAt(void* instance, double seconds, const zt::media::Picture& input,
                     const zt::ffgl::ViewportRecord& viewport, zt::media::Picture& result) {
        plugin->setTime(instance, seconds);
        const zt::host::Texture texture =
            zt::host::uploadPicture(input, zt::host::TextureFormat::RGBA8, 2 * static_cast<uint32_t>(input.width),
                                    2 * static_cast<uint32_t>(input.height));
        const zt::host::RenderTarget out(std::min(viewport.width, 256u), std::min(viewport.height, 256u));
        const uint32_t code = session->process(instance, out, viewport, {texture.record()});
        result = out.read();
        // Later calls must not bind the target once it is gone.
        session->setBinding(zt::host::HostBinding{0, viewport});
        return code;
    }

    // The same where success is the only acceptable answer.
    zt::media::Picture drawFrame(void* instance, double seconds, const zt::media::Picture& input,
                             const zt::ffgl::ViewportRecord& viewport = kViewport) {
        zt::media::Picture result;
        EXPECT_EQ(drawFrameAt(instance, seconds, input, viewport, result), zt::ffgl::kSuccess) << "at " << seconds << " s";
        return result;
    }
};

}  // namespace zt::services_test
