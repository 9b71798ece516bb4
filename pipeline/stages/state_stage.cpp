/*
 * Advances the effect's state by drawing its program from one target of a pair into the other, as
 * many times a frame as configured. The size and the time step are settled first, since a new pair
 * or a jump in host time clears the memory before the passes read it. The result carries the step
 * along, so the main pass sees the same stateDt.
 */
#include "pipeline/stages/state_stage.h"

#include <algorithm>

#include "ffgl/scopes.h"
#include "pipeline/stages/service_inputs.h"

namespace zt::stages {

bool StateStage::init() { return !config_.enabled || program_.compile(vertex_, fragment_); }

void StateStage::release() {
    program_.release();
    state_.release();
    size_.reset();
    lastTime_ = -1.0;
}

pipeline::TexelTexture StateStage::run(const pipeline::FrameContext& f) {
    if (!config_.enabled) return {};
    const pipeline::Size size = pipeline::budgetedSize(f.host[2], f.host[3], config_.scale);
    const auto change = size_.ensure(size.width, size.height, state_.entry[0].exists(), [&] {
        // If the pair cannot be created it is released whole, so no half-made pair is left behind.
        if (state_.recreate(size.width, size.height, GL_RGBA16F)) return true;
        state_.release();
        return false;
    });
    const bool fresh = change == pipeline::TargetSize::Change::Made;
    const double now = f.hostTime;
    const double d = now - lastTime_;
    // A negative lastTime_ means no earlier frame; time running backwards or a gap of over one
    // second also restarts the state.
    if (lastTime_ < 0.0 || d < 0.0 || d > 1.0 || fresh) {
        // A new memory, or time that jumped: start over from nothing.
        step_ = 1.0f / 60.0f;
        if (!size_.empty()) {
            state_.entry[0].clear();
            state_.entry[1].clear();
        }
    } else {
        // Keeps the step within 1/240 to 1/15 s: a repeated host time (d = 0) still steps 1/240,
        // and a half-second gap steps only 1/15.
        step_ = static_cast<float>(std::clamp(d, 1.0 / 240.0, 1.0 / 15.0));
    }
    lastTime_ = now;
    if (size_.empty()) return {};

    const float texelU = 1.0f / static_cast<float>(size_.width());
    const float texelV = 1.0f / static_cast<float>(size_.height());
    for (int k = 0; k < config_.passesPerFrame; ++k) {
        ffgl::ScopedFramebuffer framebuffer(state_.other().framebuffer());
        ffgl::ScopedViewport viewport(0, 0, size_.width(), size_.height());
        ffgl::ScopedProgram use(program_.name());
        ffgl::ScopedTextures textures;
        bindServiceInputs(program_, textures, f);
        program_.setInt("stateIter", k);
        program_.setVec2("resolution", static_cast<float>(f.host[2]), static_cast<float>(f.host[3]));
        textures.bind(8, state_.current().texture());
        program_.setInt("stateTex", 8);
        program_.setVec2("stateTexel", texelU, texelV);
        program_.setFloat("stateDt", step_);
        if (f.pre.texture != 0) {
            textures.bind(4, f.pre.texture);
            program_.setInt("preTex", 4);
            program_.setVec2("preTexel", f.pre.texelU, f.pre.texelV);
        }
        f.quad->draw();
        // Swapping after each draw makes the target just written the next pass's input, and after
        // the loop the result. A pass must not sample the target it draws into.
        state_.index ^= 1;
    }
    return {state_.current().texture(), texelU, texelV, step_};
}

}  // namespace zt::stages
