#include <gtest/gtest.h>

#include "ffgl/frame_clock.h"
#include "framework/clocks.h"
#include "tests/support/clock_cases.h"

namespace {

TEST(FrameClock, DemoModeFollowsHostTimeModulo4096AndClampsSteps) {
    zt::ffgl::FrameClock clock;
    unsigned frames = 0;
    for (const zt::testing::DemoClockStep& s : zt::testing::kDemoClockSteps) {
        SCOPED_TRACE(s.what);
        clock.step(true, 0, s.hostTime);
        EXPECT_EQ(clock.frame(), ++frames);
        EXPECT_NEAR(clock.time(), s.time, s.timeTolerance);
        EXPECT_NEAR(clock.deltaTime(), s.deltaTime, s.deltaTolerance);
    }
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
    for (const zt::testing::BarStep& s : zt::testing::kBarSteps) {
        EXPECT_FLOAT_EQ(bars.step(s.phase), s.beatClock) << s.phase;
        // Peeking answers the same and does not advance: the next step
        // still follows the table.
        EXPECT_FLOAT_EQ(bars.peek(s.phase), s.beatClock) << s.phase;
    }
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
