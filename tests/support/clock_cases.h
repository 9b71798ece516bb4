// The clock cases, checked twice: tests/framework steps the clock classes in
// process, tests/host_calls reads the same values back from a program the
// host drives. One table, so both levels agree on what the clocks do.
#pragma once

namespace zt::testing {

// Demonstration mode: host time modulo 4096, steps clamped to 0..0.25.
struct DemoClockStep {
    const char* what;
    double hostTime;
    float time, timeTolerance;
    float deltaTime, deltaTolerance;
};

// Float time near 4096 keeps about a thousandth of a second.
inline constexpr DemoClockStep kDemoClockSteps[] = {
    {"first step from 0: capped", 4095.99, 4095.99f, 1e-3f, 0.25f, 0.0f},
    {"wraps past 4096: no step", 4095.99 + 1.0 / 30.0, 0.0233f, 1e-3f, 0.0f, 0.0f},
    {"a frame later", 4095.99 + 2.0 / 30.0, 0.0567f, 1e-3f, 1.0f / 30.0f, 1e-3f},
    {"a jump ahead is capped", 4097.99 + 2.0 / 30.0, 2.0567f, 1e-3f, 0.25f, 0.0f},
    {"standing still gives no step", 4097.99 + 2.0 / 30.0, 2.0567f, 1e-3f, 0.0f, 0.0f},
    {"running back: the remainder keeps the sign", -5.5, -5.5f, 0.0f, 0.0f, 0.0f},
};

// Bars counted from the host's bar phase: a backward jump of more than half
// a bar starts a new one.
struct BarStep {
    float phase;
    float beatClock;
};

inline constexpr BarStep kBarSteps[] = {
    {0.9f, 0.9f},
    {0.1f, 1.1f},  // wrapped: a new bar
    {0.6f, 1.6f},
    {0.3f, 1.3f},  // a small step back: the same bar
    {0.05f, 1.05f},
    {0.95f, 1.95f},
    {0.05f, 2.05f},  // wrapped again
};

}  // namespace zt::testing
