// The framework's own clocks: the bar counter behind beatClock and the frame
// interval that steps the field, physics and debris passes.
#pragma once

namespace zt::framework {

// Counts host bars from the bar phase the host sends each frame.
class BarClock {
public:
    // Advances on a backward jump of more than half a bar; answers bars
    // elapsed including the current fraction.
    float step(float phase);
    // The same value without advancing, for passes earlier in the frame.
    float peek(float phase) const { return bars_ + phase; }

private:
    float bars_ = 0.0f;
    float lastPhase_ = 0.0f;
};

// Host-time step between frames, clamped so simulations stay stable whether
// the host runs at 15 or 240 frames per second.
class FrameInterval {
public:
    static constexpr float kDefault = 1.0f / 60.0f;

    float measure(double hostTime);
    // The next measurement yields the default again.
    void restart() { lastHostTime_ = -1.0; }
    float value() const { return interval_; }

private:
    float interval_ = kDefault;
    double lastHostTime_ = -1.0;
};

}  // namespace zt::framework
