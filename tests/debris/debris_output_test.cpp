// The real plugin's output with debris switched off by either control is the
// output without debris, at full and at reduced render scale; "Auto" draws
// exactly as "Fragment".
#include <vector>

#include "debris_fixture.h"
#include "ffgl/frame_clock.h"

namespace zt::debris_test {
namespace {

constexpr double kStep = 1.0 / 30.0;
const zt::ffgl::ViewportRecord kVp{0, 0, 192, 32};

struct Settings {
    float material;
    float debris;
    float renderScale;  // 1 "Full", 2 "75%"
};

class DebrisOutput : public Tintel {
protected:
    // The look animates with its time uniform: only when that follows the
    // host's time do two instances fed the same frames draw the same
    // pictures. The clock is chosen once per process, before any test
    // (main.cpp); here it is checked, so a comparison never runs on the
    // wall clock.
    void SetUp() override {
        ASSERT_TRUE(zt::ffgl::FrameClock::demoMode()) << "these comparisons need FX_DEMO_CLOCK set before the first frame";
        Tintel::SetUp();
    }

    // Frames of the walking figure, "Person" scope.
    std::vector<zt::media::Picture> run(const Settings& s, int frames) {
        void* instance = instantiate(kVp);
        set(instance, "Scope", 1.0f);
        set(instance, "Material", s.material);
        set(instance, "Debris", s.debris);
        set(instance, "Render_Scale", s.renderScale);
        std::vector<zt::media::Picture> out;
        for (int n = 0; n < frames; ++n) {
            out.push_back(drawFrameAt(instance, n * kStep, footage(kVp.width, kVp.height, 0.5 + n * kStep), kVp));
        }
        session->deinstantiate(instance);
        return out;
    }
};

TEST_F(DebrisOutput, DebrisOffGivesExactlyTheOutputWithoutDebris) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale == 1.0f ? "Full" : "75%");
        const std::vector<zt::media::Picture> reference = run({0.0f, 0.35f, scale}, 6);
        const Settings offs[] = {{0.0f, 1.0f, scale}, {2.0f, 0.001f, scale}, {11.0f, 0.0f, scale}};
        for (const Settings& s : offs) {
            SCOPED_TRACE(::testing::Message() << "Material " << s.material << ", Debris " << s.debris);
            const std::vector<zt::media::Picture> got = run(s, 6);
            for (size_t n = 0; n < got.size(); ++n) {
                EXPECT_EQ(zt::media::maxDifference(got[n], reference[n]), 0.0f)
                    << "frame " << n << ": " << zt::media::firstDifference(got[n], reference[n], 0.0f);
            }
        }
        // The comparison sees debris when it runs.
        const std::vector<zt::media::Picture> on = run({2.0f, 1.0f, scale}, 6);
        EXPECT_GT(zt::media::maxDifference(on.back(), reference.back()), 0.0f);
    }
}

// Which row "Auto" selects is a lookup checked in process (the rule in
// materials_test.cpp, Tintel's own row in the assembly tests); this checks
// the plugin as a host drives it. The figure sheds from the third frame on,
// so six frames show pieces of either material.
TEST_F(DebrisOutput, AutoDrawsAsFragment) {
    const std::vector<zt::media::Picture> autoRun = run({1.0f, 1.0f, 1.0f}, 6);
    const std::vector<zt::media::Picture> fragment = run({2.0f, 1.0f, 1.0f}, 6);
    const std::vector<zt::media::Picture> solid = run({3.0f, 1.0f, 1.0f}, 6);
    for (size_t n = 0; n < autoRun.size(); ++n) {
        EXPECT_EQ(zt::media::maxDifference(autoRun[n], fragment[n]), 0.0f) << "frame " << n;
        EXPECT_EQ(firstInvalidPremultiplied(autoRun[n]), "") << "frame " << n;
    }
    // Pieces were drawn: another material looks different.
    EXPECT_GT(zt::media::maxDifference(solid.back(), fragment.back()), 0.0f);
}

}  // namespace
}  // namespace zt::debris_test
