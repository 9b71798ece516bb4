// The edge stabiliser over time: an alpha that jumps by 0.45 or more passes
// at once, a smaller one moves part of the way, flicker is damped at a rate
// set in seconds, and a pixel that almost vanishes keeps its last colour
// while it fades. Read through the probe's "Still" view, which shows the
// frame input the later passes get.
#include <cmath>
#include <string>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

constexpr zt::ffgl::ViewportRecord kStrip{0, 0, 480, 16};  // the smallest analysis grid
constexpr zt::host::TextureFormat kFloat = zt::host::TextureFormat::RGBA32F;

// Grey of straight level 0.5 at alpha `a` over the whole picture.
zt::media::Picture greyAt(float a) { return zt::media::Picture(480, 16, {0.5f * a, 0.5f * a, 0.5f * a, a}); }

// A "Person" instance showing the stabilised input.
void* stillView(HostTest& test, float edgeSmooth) {
    void* instance = test.instantiate(kStrip);
    if (instance == nullptr) return nullptr;
    test.set(instance, "Show", kStill);
    test.set(instance, "Scope", 1.0f);
    test.set(instance, "Edge_Smooth", edgeSmooth);
    return instance;
}

struct Step {
    float from, to;
    float expected;  // the alpha one frame after the step
};

// At 60 frames per second and Edge_Smooth 1 the stabiliser keeps 0.9 of a
// small change's gap per frame. A jump of 0.45 or more, up or down, passes
// whole; one of 0.1 or less moves by that tenth alone; one in between adds
// smoothstep(0.1, 0.45, jump) to the tenth, a half at 0.275.
TEST_F(FieldProbe, StabiliserPassesLargeAlphaJumpsAtOnceAndDampsSmallOnes) {
    const Step steps[] = {
        {0.0f, 1.0f, 1.0f},     {1.0f, 0.0f, 0.0f},     {0.2f, 0.65f, 0.65f}, {0.95f, 0.05f, 0.05f},
        {0.3f, 0.9f, 0.9f},     {0.85f, 0.35f, 0.35f},  {0.5f, 0.55f, 0.505f}, {0.5f, 0.45f, 0.495f},
        {0.6f, 0.7f, 0.61f},    {0.4f, 0.675f, 0.565f}, {0.675f, 0.4f, 0.51f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "alpha " << s.from << " to " << s.to);
        void* instance = stillView(*this, 1.0f);
        ASSERT_NE(instance, nullptr);
        // Two frames of warm-up pass the input through; the third is steady.
        int frame = 0;
        for (; frame < 3; ++frame) drawFrameAt(instance, frame / 60.0, greyAt(s.from), kStrip, kFloat);
        const zt::media::RGBA out = drawFrameAt(instance, frame / 60.0, greyAt(s.to), kStrip, kFloat).at(240, 8);
        EXPECT_NEAR(out.a, s.expected, 5e-4f);
        EXPECT_NEAR(out.r, 0.5f * out.a, 5e-4f) << "the colour keeps its straight level";
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

// Edge_Smooth 0.8 keeps 0.72 of a small gap per 1/60 s whatever the frame
// rate: 0.1 s after alpha stepped from 0.5 to 0.55, 0.72^6 of the 0.05 is
// left, at 30 frames per second as at 60.
TEST_F(FieldProbe, StabiliserClosesAGapAtTheSameRateInSecondsAt30And60FramesPerSecond) {
    const float left = 0.05f * static_cast<float>(std::pow(0.72, 6.0));
    for (const double fps : {30.0, 60.0}) {
        SCOPED_TRACE(::testing::Message() << fps << " frames per second");
        void* instance = stillView(*this, 0.8f);
        ASSERT_NE(instance, nullptr);
        int frame = 0;
        for (; frame < 4; ++frame) drawFrameAt(instance, frame / fps, greyAt(0.5f), kStrip, kFloat);
        zt::media::RGBA out;
        for (const int last = frame + static_cast<int>(std::lround(0.1 * fps)); frame < last; ++frame) {
            out = drawFrameAt(instance, frame / fps, greyAt(0.55f), kStrip, kFloat).at(240, 8);
        }
        EXPECT_NEAR(out.a, 0.55f - left, 3e-4f);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

// Where the input's alpha drops to almost nothing, the pixel fades from its
// last alpha and keeps its last colour: a red figure going faint stays red,
// whatever colour its faint remains carry.
TEST_F(FieldProbe, APixelThatAlmostVanishesFadesInItsLastColour) {
    void* instance = stillView(*this, 1.0f);
    ASSERT_NE(instance, nullptr);
    const zt::media::Picture red(480, 16, {0.3f, 0.0f, 0.0f, 0.3f});
    const zt::media::Picture faintBlue(480, 16, {0.0f, 0.0f, 0.01f, 0.01f});
    int frame = 0;
    for (; frame < 3; ++frame) drawFrameAt(instance, frame / 60.0, red, kStrip, kFloat);
    float last = 0.3f;
    for (int n = 0; n < 3; ++n, ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << n << " after the drop");
        const zt::media::RGBA out = drawFrameAt(instance, frame / 60.0, faintBlue, kStrip, kFloat).at(240, 8);
        EXPECT_LT(out.a, last) << "it fades";
        EXPECT_GT(out.a, 0.01f) << "but not at once";
        EXPECT_NEAR(out.r, out.a, 5e-4f) << "in red";
        EXPECT_NEAR(out.b, 0.0f, 5e-4f);
        last = out.a;
    }
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
