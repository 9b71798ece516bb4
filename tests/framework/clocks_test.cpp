#include <gtest/gtest.h>

#include "ffgl/frame_clock.h"
#include "framework/clocks.h"

namespace {

TEST(FrameClock, DemoModeFollowsHostTimeModulo4096AndClampsSteps) {
    zt::ffgl::FrameClock clock;
    double host = 4095.99;
    clock.step(true, 0, host);
    EXPECT_EQ(clock.frame(), 1u);
    EXPECT_NEAR(clock.time(), 4095.99f, 1e-3f);
    host += 1.0 / 30.0;  // wraps past 4096
    clock.step(true, 0, host);
    EXPECT_NEAR(clock.time(), 0.0233f, 1e-3f);
    EXPECT_EQ(clock.deltaTime(), 0.0f);
    host += 1.0 / 30.0;
    clock.step(true, 0, host);
    EXPECT_NEAR(clock.deltaTime(), 1.0f / 30.0f, 1e-3f);
    clock.step(true, 0, host + 2.0);  // a jump ahead is capped
    EXPECT_EQ(clock.deltaTime(), 0.25f);
    clock.step(true, 0, host + 2.0);  // standing still gives no step
    EXPECT_EQ(clock.deltaTime(), 0.0f);
    clock.step(true, 0, -5.5);  // the remainder keeps the sign
    EXPECT_EQ(clock.time(), -5.5f);
    EXPECT_EQ(clock.deltaTime(), 0.0f);
    EXPECT_EQ(clock.frame(), 6u);
}

TEST(FrameClock, NormalModeIsWallClockSinceConstructionUnclamped) {
    zt::ffgl::FrameClock clock;
    const int64_t start = zt::ffgl::FrameClock::wallClockNs();
    clock.step(false, start + 3'000'000'000LL, 123.0);  // host time is ignored
    EXPECT_NEAR(clock.time(), 3.0f, 0.05f);
    const float first = clock.time();
    EXPECT_FLOAT_EQ(clock.deltaTime(), first);  // the whole time since construction
    clock.step(false, start + 13'000'000'000LL, 0.0);
    EXPECT_NEAR(clock.deltaTime(), 10.0f, 1e-3f);
    clock.step(false, start + 1'000'000'000LL, 0.0);  // wall clock set back
    EXPECT_NEAR(clock.deltaTime(), -12.0f, 1e-3f);
}

TEST(BarClock, CountsBarsOnBackwardJumpsOfMoreThanHalf) {
    zt::framework::BarClock bars;
    EXPECT_FLOAT_EQ(bars.step(0.9f), 0.9f);
    EXPECT_FLOAT_EQ(bars.step(0.1f), 1.1f);   // wrapped: a new bar
    EXPECT_FLOAT_EQ(bars.step(0.6f), 1.6f);
    EXPECT_FLOAT_EQ(bars.step(0.3f), 1.3f);   // small backward step: same bar
    EXPECT_FLOAT_EQ(bars.peek(0.05f), 1.05f); // peeking does not advance
    EXPECT_FLOAT_EQ(bars.step(0.05f), 1.05f);
}

TEST(FrameInterval, DefaultsClampsAndRestarts) {
    struct Step {
        double hostTime;
        float expected;
    };
    zt::framework::FrameInterval interval;
    const Step steps[] = {
        {0.0, 1.0f / 60.0f},     // no previous measurement
        {0.0, 1.0f / 60.0f},     // standing still
        {1.0, 1.0f / 15.0f},     // a second later: clamped
        {1.001, 1.0f / 240.0f},  // a millisecond later: clamped
        {1.021, 0.02f},          // in range: as measured
        {0.5, 1.0f / 60.0f},     // running back
    };
    for (const Step& s : steps) EXPECT_NEAR(interval.measure(s.hostTime), s.expected, 1e-6f) << s.hostTime;
    interval.restart();
    EXPECT_FLOAT_EQ(interval.measure(10.0), 1.0f / 60.0f);
}

}  // namespace
