// Clocks and parameter uniforms as they reach an effect's program, read back
// from the clock probe's output columns.
#include <cmath>
#include <cstdlib>

#include "tests/support/clock_cases.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Wide and low keeps the 480-column analysis grid short, so frames are cheap.
constexpr zt::ffgl::ViewportRecord kViewport{0, 0, 96, 6};

class ClockProbe : public zt::testing::PluginTest {
protected:
    void SetUp() override {
        load(ZT_CLOCK_PROBE_PATH);
        instance = session->instantiate(kViewport);
        ASSERT_NE(instance, nullptr);
        input = zt::host::uploadPicture(zt::media::Picture(96, 6, {0.2f, 0.3f, 0.4f, 1.0f}));
        out = std::make_unique<zt::host::RenderTarget>(96, 6);
    }
    void TearDown() override {
        if (instance) {
            EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        }
        expectContractIntact();
        out.reset();
        input = zt::host::Texture();
        zt::testing::PluginTest::TearDown();
    }
    // Draws a frame; answers the four probe columns.
    struct Probe {
        zt::media::RGBA clock, host, params, picture;
    };
    Probe drawFrame() {
        EXPECT_EQ(session->process(instance, *out, kViewport, {input.record()}), zt::ffgl::kSuccess);
        zt::media::Picture p = out->read();
        return {p.at(12, 3), p.at(36, 3), p.at(60, 3), p.at(84, 3)};
    }

    void* instance = nullptr;
    zt::host::Texture input;
    std::unique_ptr<zt::host::RenderTarget> out;
};

TEST_F(ClockProbe, FrameCountTempoAndResolution) {
    for (int n = 1; n <= 3; ++n) {
        Probe p = drawFrame();
        EXPECT_EQ(p.clock.b, static_cast<float>(n));  // frame
        EXPECT_EQ(p.clock.a, 0.0f);                   // beatClock without beat info
        EXPECT_EQ(p.host.r, 120.0f);                  // bpm
        EXPECT_EQ(p.host.g, 0.0f);                    // phase
        EXPECT_EQ(p.host.b, 96.0f);
        EXPECT_EQ(p.host.a, 6.0f);
        EXPECT_NEAR(p.picture.g, 0.3f, 2e-3f);
    }
    session->resize(instance, {0, 0, 48, 3});
    EXPECT_EQ(drawFrame().host.b, 48.0f);  // resolution follows the stored viewport
}

TEST_F(ClockProbe, BeatClockCountsWrappedBars) {
    for (const zt::testing::BarStep& s : zt::testing::kBarSteps) {
        plugin->setBeatInfo(instance, 128.0f, s.phase);
        Probe p = drawFrame();
        EXPECT_FLOAT_EQ(p.clock.a, s.beatClock) << s.phase;
        EXPECT_EQ(p.host.r, 128.0f);
        EXPECT_EQ(p.host.g, s.phase);
    }
}

TEST_F(ClockProbe, ParameterValuesReachTheProgramAsSent) {
    Probe p = drawFrame();
    EXPECT_EQ(p.params.r, 0.25f);  // Gain default
    EXPECT_EQ(p.params.g, 1.0f);   // Inertia default
    EXPECT_EQ(p.params.b, 0.0f);   // Material "None"
    EXPECT_EQ(p.params.a, 0.5f);
    plugin->setParameter(instance, 0, 3.5f);
    plugin->setParameter(instance, 1, 1.3f);  // beyond its range: sent as is
    const uint32_t inertia = 2 + 4 + 5;  // own, motion, Debris..Edge_Smooth
    ASSERT_EQ(plugin->parameterName(inertia).value_or(""), "Inertia");
    plugin->setParameter(instance, inertia, 1.5f);
    plugin->setParameter(instance, inertia - 2, 11.7f);  // Material
    // Debris off, so the look is not drawn through the 8-bit debris canvas.
    ASSERT_EQ(plugin->parameterName(inertia - 5).value_or(""), "Debris");
    plugin->setParameter(instance, inertia - 5, 0.0f);
    p = drawFrame();
    EXPECT_EQ(p.params.r, 3.5f);
    EXPECT_EQ(p.params.g, 1.5f);
    EXPECT_EQ(p.params.b, 11.7f);
    EXPECT_EQ(p.params.a, 1.3f);
}

TEST_F(ClockProbe, TimeFollowsTheClockMode) {
    if (std::getenv("FX_DEMO_CLOCK") == nullptr) {
        Probe a = drawFrame();
        Probe b = drawFrame();
        EXPECT_GT(a.clock.r, 0.0f);
        EXPECT_GT(b.clock.r, a.clock.r);  // wall-clock seconds since construction
        EXPECT_NEAR(b.clock.g, b.clock.r - a.clock.r, 1e-4f);
        return;
    }
    // Demonstration mode: the clock's cases reach the program as they are.
    float frames = 0.0f;
    for (const zt::testing::DemoClockStep& s : zt::testing::kDemoClockSteps) {
        SCOPED_TRACE(s.what);
        plugin->setTime(instance, s.hostTime);
        const Probe p = drawFrame();
        EXPECT_EQ(p.clock.b, ++frames);
        EXPECT_NEAR(p.clock.r, s.time, s.timeTolerance);
        EXPECT_NEAR(p.clock.g, s.deltaTime, s.deltaTolerance);
    }
}

}  // namespace
