// The host-call fixture with helpers to run frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/host.h"
#include "media/footage.h"
#include "tests/support/plugin_fixture.h"

namespace zt::pipeline_test {

// A grey box with a soft edge of `feather` pixels on a transparent ground,
// centred at (cx, cy) in pixels: a body whose mask is its alpha.
inline zt::media::Picture softBox(int width, int height, double cx, double cy, double halfWidth, double halfHeight,
                                  double feather = 1.5, float grey = 0.6f) {
    zt::media::Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double ax = std::fmin(std::fmax(0.5 + (halfWidth - std::fabs(x + 0.5 - cx)) / feather, 0.0), 1.0);
            const double ay = std::fmin(std::fmax(0.5 + (halfHeight - std::fabs(y + 0.5 - cy)) / feather, 0.0), 1.0);
            const float a = static_cast<float>(ax * ay);
            p.set(x, y, {grey * a, grey * a, grey * a, a});
        }
    }
    return p;
}

// The picture as an 8-bit texture holds it (needs a current context).
inline zt::media::Picture asUploaded8(const zt::media::Picture& p) {
    const zt::host::Texture texture = zt::host::uploadPicture(p, zt::host::TextureFormat::RGBA8);
    return zt::host::readTexture(texture.name(), p.width, p.height);
}

inline bool allFinite(const zt::media::Picture& p) {
    for (float v : p.rgba) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Options of the field probe's "Show".
enum Show { kInput = 0, kMask = 1, kMotion = 2, kPhysics = 3, kReveal = 4, kStill = 5, kMaskTexels = 6, kPhysicsTexels = 7 };

class HostTest : public zt::testing::PluginTest {
public:
    // One frame: the picture as input 0, drawn into a fresh float target
    // that just holds the viewport. Answers what the target holds.
    zt::media::Picture drawFrame(void* instance, const zt::media::Picture& input, const zt::ffgl::ViewportRecord& viewport,
                             uint32_t expected = zt::ffgl::kSuccess,
                             zt::host::TextureFormat format = zt::host::TextureFormat::RGBA8) {
        zt::host::Texture texture = zt::host::uploadPicture(input, format);
        zt::host::RenderTarget out(viewport.x + viewport.width, viewport.y + viewport.height);
        EXPECT_EQ(session->process(instance, out, viewport, {texture.record()}), expected);
        // Later calls must not bind the target once it is gone.
        session->setBinding(zt::host::HostBinding{0, viewport});
        return out.read();
    }

    // The same at host time `seconds`.
    zt::media::Picture drawFrameAt(void* instance, double seconds, const zt::media::Picture& input,
                               const zt::ffgl::ViewportRecord& viewport) {
        plugin->setTime(instance, seconds);
        return drawFrame(instance, input, viewport);
    }
};

class FieldProbe : public HostTest {
public:
    struct Views {
        void* mask = nullptr;
        void* physics = nullptr;
    };
    // Two instances with Scope at Person, to be fed the same frames: one
    // shows the mask field as `mask` does, the other the physics field as
    // `physics` does. Both null when either could not be made.
    Views maskAndPhysicsViews(const zt::ffgl::ViewportRecord& viewport, Show mask, Show physics) {
        const Views views{instantiate(viewport), instantiate(viewport)};
        if (views.mask == nullptr || views.physics == nullptr) return {};
        for (void* instance : {views.mask, views.physics}) set(instance, "Scope", 1.0f);
        set(views.mask, "Show", static_cast<float>(mask));
        set(views.physics, "Show", static_cast<float>(physics));
        return views;
    }

protected:
    void SetUp() override { load(ZT_FIELD_PROBE_PATH); }
};

class ClockProbe : public HostTest {
protected:
    void SetUp() override { load(ZT_CLOCK_PROBE_PATH); }
};

class Tintel : public HostTest {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }
};

}  // namespace zt::pipeline_test
