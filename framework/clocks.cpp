#include "framework/clocks.h"

namespace zt::framework {

float BarClock::step(float phase) {
    if (phase < lastPhase_ - 0.5f) bars_ += 1.0f;
    lastPhase_ = phase;
    return bars_ + phase;
}

float FrameInterval::measure(double hostTime) {
    double last = lastHostTime_;
    // Written so a NaN host time (now or last frame) also gives the default:
    // the interval steps every simulation and must stay in its range.
    if (!(last >= 0.0) || !(hostTime > last)) {
        interval_ = kDefault;
    } else {
        double d = hostTime - last;
        if (d < 1.0 / 240.0) {
            interval_ = 1.0f / 240.0f;
        } else if (d > 1.0 / 15.0) {
            interval_ = 1.0f / 15.0f;
        } else {
            interval_ = static_cast<float>(d);
        }
    }
    lastHostTime_ = hostTime;
    return interval_;
}

}  // namespace zt::framework
