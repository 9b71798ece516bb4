// Hostile hosts: absurd viewports, inputs that do not match the viewport,
// resizes between any two frames and parameters at, beyond and outside their
// ranges. None may crash, break the GL contract or put NaN in the picture,
// and where the right picture is known, each draws it.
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

// A 100x10 picture in a 128x16 texture, stretched over 480x32: only the
// picture's share of the texture is drawn, so the output is what the same
// picture in a texture of its own size gives. Both sample the same texel
// positions, so only float rounding of the coordinates may differ.
TEST_F(Tintel, InputSmallerThanTheViewport) {
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 32};
    constexpr float kTolerance = 1e-4f;
    for (float option : {1.0f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << "Render_Scale " << option);
        std::vector<zt::media::Picture> drawn[2];
        for (int padded = 0; padded < 2; ++padded) {
            void* instance = instantiate(viewport);
            ASSERT_NE(instance, nullptr);
            switchEverythingOn(*this, instance);
            set(instance, "Render_Scale", option);
            const zt::host::RenderTarget out(480, 32);
            for (int frame = 0; frame < 2; ++frame) {
                const zt::media::Picture input = softBox(100, 10, 30 + 5 * frame, 5, 12, 3);
                const zt::host::Texture texture =
                    padded ? zt::host::uploadPicture(input, zt::host::TextureFormat::RGBA8, 128, 16)
                           : zt::host::uploadPicture(input);
                plugin->setTime(instance, frame / 30.0);
                ASSERT_EQ(session->process(instance, out, viewport, {texture.record()}), zt::ffgl::kSuccess);
                drawn[padded].push_back(out.read());
            }
            session->setBinding(zt::host::HostBinding{0, viewport});
            EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        }
        // The box is drawn at all: the comparison is not of two empty pictures.
        ASSERT_GT(drawn[0].back().at(168, 16).a, 0.5f);
        for (size_t frame = 0; frame < drawn[0].size(); ++frame) {
            EXPECT_LE(zt::media::maxDifference(drawn[1][frame], drawn[0][frame]), kTolerance)
                << "frame " << frame << ": "
                << zt::media::firstDifference(drawn[1][frame], drawn[0][frame], kTolerance);
        }
    }
    expectContractIntact();
}

// Every resize, with the input now and then of the previous size, and each
// step's picture is the one a new instance of that size draws. Mix 0 and
// Inertia 0 make that picture the source where it stands, so the history
// the old sizes left must not show; every stage still runs and resizes.
TEST_F(Tintel, ResizeBetweenAnyTwoFrames) {
    // Grid rows 16, 16, 30, 32, 30, 16; canvas sizes change with them.
    const std::vector<SizeStep> steps = {{{0, 0, 480, 16}, 1}, {{0, 0, 960, 32}, 3}, {{0, 0, 480, 30}, 2},
                                         {{5, 3, 240, 16}, 3}, {{0, 0, 480, 30}, 0}, {{0, 0, 480, 16}, 3}};
    auto start = [&](const SizeStep& s) {
        void* instance = instantiate(s.viewport);
        if (instance == nullptr) return instance;
        switchEverythingOn(*this, instance);
        set(instance, "Inertia", 0.0f);
        set(instance, "Mix", 0.0f);
        set(instance, "Render_Scale", s.scale);
        return instance;
    };
    auto input = [](const SizeStep& s, int frame) {
        // The input keeps the previous frame's size now and then.
        const int w = frame % 2 ? 480 : static_cast<int>(s.viewport.width);
        const int h = frame % 2 ? 16 : static_cast<int>(s.viewport.height);
        return softBox(w, h, w * (0.3 + 0.02 * frame), h / 2.0, w / 10.0, h / 4.0);
    };
    compareWithNewInstances(steps, 1, start, input,
                            [](int, const zt::media::Picture& got, const zt::media::Picture& expected) {
                                EXPECT_EQ(zt::media::maxDifference(got, expected), 0.0f)
                                    << zt::media::firstDifference(got, expected, 0.0f);
                            });
    expectContractIntact();
}

// Each case sets all three at once for three frames of a moving body; the
// instance lives through all cases, so a bad value must not poison the
// history the later ones see. The picture is clamped on its way out, so a
// poisoned field still gives finite pixels: once the values are the
// defaults again and the body has stood still, the picture must be the one
// an instance that only ever had the defaults draws.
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
    };
    const Case defaults{"defaults", 0.8f, 0.92f, 1.0f};
    const zt::ffgl::ViewportRecord viewport{0, 0, 480, 16};
    const double step = 1.0 / 15.0;
    // 2 s at rest: the spring (1.6 Hz, damping ratio 0.35) keeps e^-7 of its
    // largest swing, far below the displacement the wrapper ignores at rest.
    constexpr int kAtRest = 30;
    // What is left then are the 16-bit histories' last rounding steps (3.5e-4
    // here); a poisoned history leaves parts of the picture wholly wrong.
    constexpr float kTolerance = 1.0f / 255.0f;
    // The body moves 6 pixels a frame through the cases, then stands still.
    auto run = [&](bool hostile) {
        zt::media::Picture got;
        void* instance = instantiate(viewport);
        if (instance == nullptr) return got;
        switchEverythingOn(*this, instance);
        int frame = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(hostile ? c.what : defaults.what);
            const Case& v = hostile ? c : defaults;
            set(instance, "Edge_Smooth", v.edgeSmooth);
            set(instance, "Motion_Decay", v.motionDecay);
            set(instance, "Inertia", v.inertia);
            for (int i = 0; i < 3; ++i, ++frame) {
                got = drawFrameAt(instance, frame * step, softBox(480, 16, 120 + 6 * frame, 8, 40, 4), viewport);
                EXPECT_TRUE(allFinite(got)) << "frame " << frame;
            }
        }
        set(instance, "Edge_Smooth", defaults.edgeSmooth);
        set(instance, "Motion_Decay", defaults.motionDecay);
        set(instance, "Inertia", defaults.inertia);
        // At rest the reveal shows the untouched source, which would hide
        // the fields; without it the picture shows the spring and the mask.
        set(instance, "Motion_Mode", 0.0f);
        const zt::media::Picture still = softBox(480, 16, 120 + 6 * frame, 8, 40, 4);
        for (int i = 0; i < kAtRest; ++i, ++frame) got = drawFrameAt(instance, frame * step, still, viewport);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        return got;
    };
    const zt::media::Picture clean = run(false);
    const zt::media::Picture afterBadValues = run(true);
    ASSERT_EQ(afterBadValues.width, clean.width);
    EXPECT_LE(zt::media::maxDifference(afterBadValues, clean), kTolerance)
        << zt::media::firstDifference(afterBadValues, clean, kTolerance);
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
    // A NaN spring would slip past the largest-value check below.
    ASSERT_TRUE(allFinite(field));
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
