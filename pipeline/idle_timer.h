// How long a stage's targets outlive their last use. A setting switched off
// gives its memory back after kReleaseAfter seconds of frames, so a layer
// left with a stage off holds only what it draws with; a quick off and on
// keeps the targets and whatever history they hold.
#pragma once

namespace zt::pipeline {

class IdleTimer {
public:
    static constexpr float kReleaseAfter = 2.0f;

    // The stage ran this frame.
    void used() { idle_ = 0.0f; }
    // The stage did not run for a frame of `dt` seconds: true on the one
    // frame its targets have gone unused for kReleaseAfter, then false until
    // it runs again.
    bool expired(float dt) {
        if (idle_ < 0.0f) return false;
        idle_ += dt > 0.0f ? dt : 0.0f;
        if (idle_ < kReleaseAfter) return false;
        idle_ = -1.0f;
        return true;
    }

private:
    float idle_ = -1.0f;  // negative: nothing held to give back
};

}  // namespace zt::pipeline
