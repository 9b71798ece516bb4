// The pre pass and the state memory through the host: what their programs
// receive, how their values are clamped and stored, how large their targets
// are, and how the state step follows the host time.
#include <cmath>

#include "services_fixture.h"

namespace zt::services_test {
namespace {

class PreProbe : public ServiceTest {
protected:
    void SetUp() override { load(ZT_PRE_PROBE_PATH); }
};

class PreFixedProbe : public ServiceTest {
protected:
    void SetUp() override { load(ZT_PRE_FIXED_PROBE_PATH); }
};

class StateProbe : public ServiceTest {
protected:
    void SetUp() override { load(ZT_STATE_PROBE_PATH); }
};

// The pixel in the middle of column `column` of `columns`.
zt::media::RGBA column(const zt::media::Picture& p, int column, int columns) {
    return p.at(p.width * (2 * column + 1) / (2 * columns), p.height / 2);
}

// 16-bit float texels hold 65000 as 64992, the nearest value they have;
// out of the clamp the value would be infinite or 65504.
void expectClampedNear65000(float stored, float sign) {
    EXPECT_GE(stored * sign, 64900.0f) << stored;
    EXPECT_LE(stored * sign, 65000.0f) << stored;
}

TEST_F(PreProbe, ValuesAreClampedAndTheProgramSeesItsInputs) {
    void* instance = instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    set(instance, "Level", 1.75f);
    const zt::media::Picture out = drawFrame(instance, 1.0, greyFrame(0));
    const zt::media::RGBA values = column(out, 0, 2);
    expectClampedNear65000(values.r, -1.0f);
    expectClampedNear65000(values.g, 1.0f);
    EXPECT_EQ(values.b, -3.25f) << "negative values within the range are kept";
    EXPECT_EQ(values.a, 1.75f) << "parameter values reach the pre program";
    const zt::media::RGBA inputs = column(out, 1, 2);
    EXPECT_EQ(inputs.r, 32.0f) << "resolution is the render size, at least 16 high";
    EXPECT_EQ(inputs.g, 16.0f);
    EXPECT_EQ(inputs.b, 32.0f) << "preTexel is one texel of the pre target";
    EXPECT_EQ(inputs.a, 16.0f);
    expectContractIntact();
}

TEST_F(PreProbe, SizeFollowsTheRenderSizeWithinTheBudget) {
    struct Case {
        uint32_t width, height;
        float renderScale;  // Render_Scale option: 1 "Full", 3 "50%"
        float renderWidth, renderHeight, preWidth, preHeight;
    };
    // The probe asks for a budget of 100 pixels, which counts as 4096; the
    // render size is at least 16 high.
    const Case cases[] = {
        {32, 2, 1, 32, 16, 32, 16},
        {384, 4, 1, 384, 16, 313, 13},
        {384, 4, 3, 192, 16, 192, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " Render_Scale " << c.renderScale);
        const zt::ffgl::ViewportRecord viewport{0, 0, c.width, c.height};
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Render_Scale", c.renderScale);
        set(instance, "Show", 2.0f);
        const zt::media::RGBA seen = drawFrame(instance, 1.0, greyFrame(0), viewport).at(0, 0);
        EXPECT_NEAR(seen.r * 255.0f, c.renderWidth, 1e-3f) << "resolution in the pre program";
        EXPECT_NEAR(seen.g * 255.0f, c.renderHeight, 1e-3f);
        EXPECT_NEAR(seen.b * 255.0f, c.preWidth, 1e-3f) << "size of preTex";
        EXPECT_NEAR(seen.a * 255.0f, c.preHeight, 1e-3f);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

TEST_F(PreFixedProbe, FixedSizeIsFullFloat) {
    for (const uint32_t width : {32u, 128u}) {
        SCOPED_TRACE(width);
        const zt::ffgl::ViewportRecord viewport{0, 0, width, 4};
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        const zt::media::Picture out = drawFrame(instance, 1.0, greyFrame(0), viewport);
        // 32-bit float texels hold the clamp bounds exactly.
        const zt::media::RGBA values = column(out, 0, 2);
        EXPECT_EQ(values.r, -65000.0f);
        EXPECT_EQ(values.g, 65000.0f);
        const zt::media::RGBA inputs = column(out, 1, 2);
        EXPECT_EQ(inputs.r, static_cast<float>(width));
        // One over a seventh and a fifth, in single precision.
        EXPECT_FLOAT_EQ(inputs.b, 7.0f);
        EXPECT_FLOAT_EQ(inputs.a, 5.0f);
        set(instance, "Show", 1.0f);
        const zt::media::RGBA seen = drawFrame(instance, 1.0 + 1 / 60.0, greyFrame(1), viewport).at(0, 0);
        EXPECT_EQ(seen.r, 7.0f);
        EXPECT_EQ(seen.g, 5.0f);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

// What the state probe's main pass wrote (see tests/plugins/state_probe.cpp).
struct StateView {
    zt::media::RGBA chain;   // pass chain, frames since clearing, stored stateDt, -5 stored
    zt::media::RGBA passes;  // 1e6 stored, last stateIter, resolution.x, 1 / stateTexel.x
    float mainDt;         // stateDt in the main pass
};

StateView readState(const zt::media::Picture& p) {
    return StateView{column(p, 0, 4), column(p, 1, 4), column(p, 2, 4).r};
}

TEST_F(StateProbe, PassesRunInOrderEachReadingThePrevious) {
    void* instance = instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(::testing::Message() << "frame " << k);
        const StateView v = readState(drawFrame(instance, 4.0 + k / 60.0, greyFrame(k)));
        // Passes 0, 1, 2 in order, each reading the one before: 1, 6, 27.
        EXPECT_EQ(v.chain.r, 27.0f);
        // Pass 0 reads the previous frame's result.
        EXPECT_EQ(v.chain.g, static_cast<float>(k + 1));
        EXPECT_EQ(v.chain.a, 0.0f) << "negative state values are stored as 0";
        expectClampedNear65000(v.passes.r, 1.0f);
        EXPECT_EQ(v.passes.g, 2.0f) << "the main pass reads the last pass";
        EXPECT_EQ(v.passes.b, 32.0f) << "resolution is the host viewport";
        EXPECT_EQ(v.passes.a, 32.0f) << "stateTexel is one texel of the memory";
    }
    set(instance, "Show", 1.0f);
    const zt::media::RGBA seen = drawFrame(instance, 4.05, greyFrame(3)).at(0, 0);
    // The host viewport, each side at least 8.
    EXPECT_EQ(seen.r, 32.0f) << "size of stateTex";
    EXPECT_EQ(seen.g, 8.0f);
    EXPECT_EQ(seen.b, 32.0f) << "stateTexel in the main pass";
    EXPECT_EQ(seen.a, 8.0f);
    expectContractIntact();
}

TEST_F(StateProbe, StepFollowsTheHostTime) {
    struct Step {
        const char* what;
        double time;
        bool resize;
        float dt;
        float frames;  // frames since the memory was cleared
    };
    // Times are binary fractions, so every step is exact.
    const Step steps[] = {
        {"first frame", 10.0, false, 1.0f / 60.0f, 1},
        {"1/32 s later", 10.03125, false, 0.03125f, 2},
        {"host time stands still", 10.03125, false, 1.0f / 240.0f, 3},
        {"1/512 s later", 10.033203125, false, 1.0f / 240.0f, 4},
        {"0.5 s later", 10.533203125, false, 1.0f / 15.0f, 5},
        {"exactly 1 s later", 11.533203125, false, 1.0f / 15.0f, 6},
        {"just over 1 s later", 12.5341796875, false, 1.0f / 60.0f, 1},
        {"1/64 s later", 12.5498046875, false, 0.015625f, 2},
        {"host time goes back", 12.2998046875, false, 1.0f / 60.0f, 1},
        {"1/64 s later", 12.3154296875, false, 0.015625f, 2},
        {"new viewport size", 12.3310546875, true, 1.0f / 60.0f, 1},
        {"1/64 s later", 12.3466796875, false, 0.015625f, 2},
    };
    void* instance = instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    zt::ffgl::ViewportRecord viewport = kViewport;
    int k = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.resize) {
            viewport = zt::ffgl::ViewportRecord{0, 0, 48, 3};
            ASSERT_EQ(session->resize(instance, viewport), zt::ffgl::kSuccess);
        }
        const StateView v = readState(drawFrame(instance, s.time, greyFrame(k++), viewport));
        EXPECT_FLOAT_EQ(v.mainDt, s.dt);
        EXPECT_NEAR(v.chain.b, s.dt, s.dt * 1e-3f) << "stateDt in the state passes";
        EXPECT_EQ(v.chain.g, s.frames);
        EXPECT_EQ(v.chain.r, 27.0f);
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::services_test
