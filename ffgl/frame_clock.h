// The per-frame clock behind the time, deltaTime and frame uniforms.
#pragma once

#include <cstdint>

namespace zt::ffgl {

class FrameClock {
public:
    // Starts at the wall clock of construction.
    FrameClock();

    // One frame: advances the count and the time. In demonstration mode the
    // time follows the host time (modulo 4096 s), so recorded sessions replay
    // identically; otherwise it is wall-clock seconds since construction.
    void step(bool demoMode, int64_t wallClockNs, double hostTime);
    void step(double hostTime);

    uint32_t frame() const { return frame_; }
    float time() const { return time_; }
    float deltaTime() const { return deltaTime_; }

    static int64_t wallClockNs();
    // Decided once per process from FX_DEMO_CLOCK (present, whatever its value).
    static bool demoMode();

private:
    int64_t startNs_;
    uint32_t frame_ = 0;
    float time_ = 0.0f;
    float deltaTime_ = 0.0f;
    float lastTime_ = 0.0f;
};

}  // namespace zt::ffgl
