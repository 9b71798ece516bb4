#include "ffgl/frame_clock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace zt::ffgl {

FrameClock::FrameClock() : startNs_(wallClockNs()) {}

int64_t FrameClock::wallClockNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

bool FrameClock::demoMode() {
    static const bool demo = std::getenv("FX_DEMO_CLOCK") != nullptr;
    return demo;
}

void FrameClock::step(double hostTime) {
    bool demo = demoMode();
    step(demo, demo ? 0 : wallClockNs(), hostTime);
}

void FrameClock::step(bool demoMode, int64_t wallClockNs, double hostTime) {
    ++frame_;
    if (demoMode) {
        float t = static_cast<float>(std::fmod(hostTime, 4096.0));
        float d = t - lastTime_;
        // Wraps and host time that stands still or runs back give no step;
        // jumps are capped so simulations do not explode.
        deltaTime_ = d > 0.25f ? 0.25f : (d > 0.0f ? d : 0.0f);
        time_ = t;
        lastTime_ = t;
        return;
    }
    float t = static_cast<float>(wallClockNs - startNs_) / 1000000.0f / 1000.0f;
    deltaTime_ = t - lastTime_;
    lastTime_ = t;
    time_ = t;
}

}  // namespace zt::ffgl
