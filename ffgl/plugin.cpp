/*
 * Default handling of the host's calls: each setter keeps the latest value for later frames to
 * read, without touching GL or checking ranges.
 */
#include "ffgl/plugin.h"

namespace zt::ffgl {

FFResult CFFGLPlugin::SetTime(double time) {
    hostTime_ = time;
    return ffgl::kSuccess;
}

FFResult CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    bpm_ = bpm;
    barPhase_ = barPhase;
    return ffgl::kSuccess;
}

FFResult CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    // A std::string cannot be assigned from a null pointer, so a missing text becomes empty.
    hostName_ = name ? name : "";
    hostVersion_ = version ? version : "";
    return ffgl::kSuccess;
}

FFResult CFFGLPlugin::SetSampleRate(uint32_t rate) {
    sampleRate_ = rate;
    return ffgl::kSuccess;
}

FFResult CFFGLPlugin::GetInputStatus(uint32_t index) {
    // With one input allowed, index 0 reports 1 and index 1 fails.
    return index < maxInputs() ? 1u : ffgl::kFailure;
}

FFResult CFFGLPlugin::Resize(const ffgl::ViewportRecord* viewport) {
    if (viewport == nullptr) return ffgl::kFailure;
    storeViewport(*viewport);
    return ffgl::kSuccess;
}

}  // namespace zt::ffgl
