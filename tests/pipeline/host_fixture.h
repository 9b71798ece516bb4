// The host-call fixture with helpers to run frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// A viewport and the Render_Scale option (0 Auto, 1 Full, 2 75%, 3 50%) a
// host gives an instance together.
struct SizeStep {
    zt::ffgl::ViewportRecord viewport;
    float scale;
};

inline std::ostream& operator<<(std::ostream& os, const SizeStep& s) {
    return os << s.viewport.width << "x" << s.viewport.height << " at " << s.viewport.x << "," << s.viewport.y
              << ", Render_Scale " << s.scale;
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

    // A live resize and a new Render_Scale, as a host sends them.
    void changeSize(void* instance, const SizeStep& s) {
        EXPECT_EQ(session->resize(instance, s.viewport), zt::ffgl::kSuccess);
        set(instance, "Render_Scale", s.scale);
    }

    // The same at host time `seconds`.
    zt::media::Picture drawFrameAt(void* instance, double seconds, const zt::media::Picture& input,
                               const zt::ffgl::ViewportRecord& viewport,
                               zt::host::TextureFormat format = zt::host::TextureFormat::RGBA8) {
        plugin->setTime(instance, seconds);
        return drawFrame(instance, input, viewport, zt::ffgl::kSuccess, format);
    }

    // One instance taken live through the steps; after each change it and an
    // instance made new at that step draw the same `frames` frames of
    // `input(step, frame)`, and `check(k, got, expected)` judges the k-th
    // pair after the change. `start(step)` makes an instance with the
    // test's settings.
    template <typename Start, typename Input, typename Check>
    void compareWithNewInstances(const std::vector<SizeStep>& steps, int frames, Start start, Input input,
                                 Check check) {
        void* instance = start(steps.front());
        ASSERT_NE(instance, nullptr);
        int frame = 0;
        for (const SizeStep& s : steps) {
            SCOPED_TRACE(::testing::Message() << s);
            changeSize(instance, s);
            void* fresh = start(s);
            ASSERT_NE(fresh, nullptr);
            for (int k = 0; k < frames; ++k, ++frame) {
                const zt::media::Picture in = input(s, frame);
                const zt::media::Picture got = drawFrameAt(instance, frame / 30.0, in, s.viewport);
                const zt::media::Picture expected = drawFrameAt(fresh, frame / 30.0, in, s.viewport);
                check(k, got, expected);
            }
            EXPECT_EQ(session->deinstantiate(fresh), zt::ffgl::kSuccess);
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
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
