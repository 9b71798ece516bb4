// Hostile hosts: absurd viewports, inputs that do not match the viewport,
// resizes between any two frames and parameters at, beyond and outside their
// ranges. None may crash, break the GL contract or put NaN in the picture.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

constexpr zt::media::RGBA kSentinel{0.3f, 0.3f, 0.3f, 0.3f};

// Every framework stage that can run without debris.
void switchEverythingOn(HostTest& test, void* instance) {
    test.set(instance, "Scope", 1.0f);
    test.set(instance, "Motion_Mode", 1.0f);
    test.set(instance, "Studio_3D", 0.5f);
    test.set(instance, "Inertia", 2.0f);
}

TEST_F(Tintel, ExtremeViewportsDrawOrFailCleanly) {
    struct Case {
        uint32_t width, height;
        float option;
    };
    const zt::media::Picture input = zt::media::testPattern(8, 8);
    // 1x1 at 50% draws through a 16x16 canvas; 16384x16384 has the largest
    // viewport GL allows. Both have 480x480 analysis grids.
    for (const Case& c : {Case{1, 1, 3}, Case{16384, 16384, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " Render_Scale " << c.option);
        const zt::ffgl::ViewportRecord viewport{0, 0, c.width, c.height};
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        switchEverythingOn(*this, instance);
        set(instance, "Render_Scale", c.option);
        // The host's framebuffer need not be as large as its viewport.
        const zt::host::Texture texture = zt::host::uploadPicture(input);
        zt::host::RenderTarget out(std::min(c.width, 32u), std::min(c.height, 32u));
        out.clear(kSentinel);
        const uint32_t result = session->process(instance, out, viewport, {texture.record()});
        const zt::media::Picture got = out.read();
        session->setBinding(zt::host::HostBinding{0, viewport});
        if (result == zt::ffgl::kSuccess) {
            EXPECT_TRUE(allFinite(got));
        } else {
            ASSERT_EQ(result, zt::ffgl::kFailure);
            EXPECT_EQ(zt::media::maxDifference(got, zt::media::Picture(got.width, got.height, kSentinel)), 0.0f);
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

TEST_F(Tintel, InputSmallerThanTheViewport) {
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 32};
    void* instance = instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    switchEverythingOn(*this, instance);
    // A 100x10 picture in a 128x16 texture, stretched over 480x32.
    const zt::host::RenderTarget out(480, 32);
    for (float option : {1.0f, 3.0f}) {
        set(instance, "Render_Scale", option);
        for (int frame = 0; frame < 2; ++frame) {
            const zt::media::Picture input = softBox(100, 10, 30 + 5 * frame, 5, 12, 3);
            const zt::host::Texture texture = zt::host::uploadPicture(input, zt::host::TextureFormat::RGBA8, 128, 16);
            plugin->setTime(instance, frame / 30.0);
            ASSERT_EQ(session->process(instance, out, viewport, {texture.record()}), zt::ffgl::kSuccess);
            EXPECT_TRUE(allFinite(out.read()));
        }
    }
    session->setBinding(zt::host::HostBinding{0, viewport});
    expectContractIntact();
}

TEST_F(Tintel, ResizeBetweenAnyTwoFrames) {
    struct Step {
        zt::ffgl::ViewportRecord viewport;
        float option;
    };
    // Grid rows 16, 16, 30, 32, 30, 16; canvas sizes change with them.
    const Step steps[] = {{{0, 0, 480, 16}, 1}, {{0, 0, 960, 32}, 3}, {{0, 0, 480, 30}, 2},
                          {{5, 3, 240, 16}, 3}, {{0, 0, 480, 30}, 0}, {{0, 0, 480, 16}, 3}};
    void* instance = instantiate(steps[0].viewport);
    ASSERT_NE(instance, nullptr);
    switchEverythingOn(*this, instance);
    int frame = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.viewport.width << "x" << s.viewport.height);
        ASSERT_EQ(session->resize(instance, s.viewport), zt::ffgl::kSuccess);
        set(instance, "Render_Scale", s.option);
        const int w = static_cast<int>(s.viewport.width), h = static_cast<int>(s.viewport.height);
        // The input keeps the previous frame's size now and then.
        const int inputWidth = frame % 2 ? 480 : w;
        const int inputHeight = frame % 2 ? 16 : h;
        const zt::media::Picture input = softBox(inputWidth, inputHeight, inputWidth * (0.3 + 0.02 * frame),
                                                 inputHeight / 2.0, inputWidth / 10.0, inputHeight / 4.0);
        const zt::media::Picture got = drawFrameAt(instance, frame / 30.0, input, s.viewport);
        EXPECT_TRUE(allFinite(got));
        ++frame;
    }
    expectContractIntact();
}

// Each case sets all three at once; the instance lives through all cases, so
// a bad value must not poison the history the later ones see.
TEST_F(Tintel, SmoothingDecayAndInertiaAtAndBeyondTheirRanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float edgeSmooth, motionDecay, inertia;
    };
    const Case cases[] = {
        {"lower ends", 0.0f, 0.0f, 0.0f},     {"upper ends", 1.0f, 0.99f, 2.0f},
        {"below", -1.0f, -1.0f, -1.0f},       {"above", 2.0f, 1.5f, 4.0f},
        {"far above", 1e6f, 1e6f, 1e6f},      {"NaN", nan, nan, nan},
        {"defaults again", 0.8f, 0.92f, 1.0f},
    };
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 16};
    void* instance = instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    switchEverythingOn(*this, instance);
    int frame = 0;
    zt::media::Picture input, got;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(instance, "Edge_Smooth", c.edgeSmooth);
        set(instance, "Motion_Decay", c.motionDecay);
        set(instance, "Inertia", c.inertia);
        for (int i = 0; i < 3; ++i, ++frame) {
            input = softBox(480, 16, 120 + 6 * frame, 8, 40, 4);
            got = drawFrameAt(instance, frame / 30.0, input, viewport);
            ASSERT_TRUE(allFinite(got)) << "frame " << frame;
        }
    }
    expectContractIntact();
}

// One NaN Inertia from a host must not outlive itself: once Inertia is valid
// again and the body stands still, the spring comes to rest as always.
TEST_F(FieldProbe, SpringRecoversFromANaNInertia) {
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 16};
    void* instance = instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    set(instance, "Show", kPhysics);
    set(instance, "Scope", 1.0f);
    int frame = 0;
    const double step = 1.0 / 15.0;
    auto body = [](int f) { return softBox(480, 16, 120 + 6 * std::min(f, 6), 8, 40, 4); };
    set(instance, "Inertia", std::numeric_limits<float>::quiet_NaN());
    for (; frame < 4; ++frame) drawFrameAt(instance, frame * step, body(frame), viewport);
    set(instance, "Inertia", 1.0f);
    zt::media::Picture field;
    for (; frame < 24; ++frame) field = drawFrameAt(instance, frame * step, body(frame), viewport);
    // 1.1 s after the body stopped; damping ratio 0.35 at 1.6 Hz leaves
    // about 2 % of any swing.
    float largest = 0.0f;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 480; ++x) largest = std::max({largest, std::fabs(field.at(x, y).b), std::fabs(field.at(x, y).a)});
    }
    EXPECT_LT(largest, 0.005f) << "spring displacement still " << largest;
    expectContractIntact();
}

// The frame interval steps every decay and the physics; a host that sends a
// NaN time once must not leave it undefined from then on. Tintel at Mix 0
// draws the source where the inertia puts it: once the body is at rest the
// picture is the source again.
TEST_F(Tintel, NaNHostTimeOnceIsForgotten) {
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 16};
    void* instance = instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    set(instance, "Mix", 0.0f);
    set(instance, "Scope", 1.0f);
    const double step = 1.0 / 15.0;
    zt::media::Picture input, got;
    for (int frame = 0; frame < 24; ++frame) {
        const double seconds = frame == 4 ? std::numeric_limits<double>::quiet_NaN() : frame * step;
        input = softBox(480, 16, 120 + 6 * std::min(frame, 6), 8, 40, 4);
        got = drawFrameAt(instance, seconds, input, viewport);
        ASSERT_TRUE(allFinite(got)) << "frame " << frame;
    }
    // 1.1 s at rest: the wobble has died down and the look is the source.
    EXPECT_LT(zt::media::maxDifference(got, asUploaded8(input)), 1e-5f)
        << zt::media::firstDifference(got, asUploaded8(input), 1e-5f);
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
