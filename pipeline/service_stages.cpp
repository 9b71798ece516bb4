// The optional services an effect may enable: the echo ring of past frames,
// the pre pass and the state memory. Each stage ends with the host viewport
// restored.
#include <algorithm>
#include <cmath>

#include "glsl_texts.h"
#include "pipeline/frame_state.h"
#include "pipeline/pass.h"

// Sizes the ring from the host viewport, decides whether the history can be continued, then copies
// the input into one slot or into all of them. A fresh start fills each slot in use with the
// present frame, so a reader does not meet a slot that was created but not drawn.
void FXBase::EchoStage(GLuint frameInput, const FrameSetup& f) {
    if (historyCount_ <= 0) return;
    const int n = historyCount_;
    const zt::Size size = zt::budgetedSize(f.host[2], f.host[3], historyScale_);
    bool fresh = false;
    // Slots are created in order and creation stops at the first failure. A failure records a size
    // of 0 x 0, which skips the capture below and makes a later call with a real size try again,
    // even if slot 0 was created.
    if (size.width != echoWidth_ || size.height != echoHeight_ || !echo_[0].exists()) {
        for (zt::RenderTarget& slot : echo_) slot.release();
        bool created = true;
        for (int i = 0; i < n && created; ++i) created = echo_[i].create(size.width, size.height, GL_RGBA8);
        echoWidth_ = created ? size.width : 0;
        echoHeight_ = created ? size.height : 0;
        fresh = true;
    }
    const double now = GetHostTime();
    double d = now - lastEcho_;
    if (lastEcho_ < 0.0) d = 1e9;
    // The ring starts over on the first capture, when host time runs backwards, and when more than
    // 1.5 seconds have passed since the last capture, as the stored frames no longer fit the
    // timeline.
    if (lastEcho_ < 0.0 || d < 0.0 || d > 1.5) fresh = true;
    const ffglqs::Param* delay = GetParam("Delay");
    // The floor of 0.02 seconds limits capture to about 50 frames a second. std::max returns its
    // first argument when that is NaN, so a NaN delay gets past the floor and has to be caught by
    // the negated comparison below.
    const double interval = delay ? std::max(static_cast<double>(delay->GetValue()), 0.02) : historyInterval_;
    // A NaN delay compares false everywhere; it must not capture every frame.
    if (echoWidth_ == 0 || (!fresh && !(d >= interval))) return;

    const int first = fresh ? 0 : echoWrite_;
    const int last = fresh ? n - 1 : echoWrite_;
    for (int slot = first; slot <= last; ++slot) {
        zt::drawPass(quad, echoProgram_, echo_[slot], {{0, frameInput}}, [&](ffgl::Program& p) {
            p.setInt("inputTexture", 0);
            p.setVec2("maxUV", f.maxU, f.maxV);
        });
        echoTimes_[slot] = now;
    }
    // With four slots, writes at 2 are followed by 3 and then 0, so the slot about to be written
    // is the oldest. After a fresh fill all slots are equal and writing restarts at 0.
    echoWrite_ = fresh ? 0 : (echoWrite_ + 1) % n;
    lastEcho_ = now;
}

// Both callers make the program current first and pass in their own texture scope. Units 0, 1, 3
// and 5 are taken here; StateStage adds its own on 4 and 8, so a new input must avoid those as
// well.
void FXBase::BindServiceInputs(ffgl::Program& p, ffgl::ScopedTextures& textures, GLuint frameInput,
                               const FrameSetup& f) {
    SetDefaultUniforms(p);
    textures.bind(0, frameInput);
    p.setInt("inputTexture", 0);
    p.setVec2("maxUV", f.maxU, f.maxV);
    textures.bind(1, mask_.current().texture());
    p.setInt("maskField", 1);
    p.setVec2("fieldTexel", f.grid.texelU(), f.grid.texelV());
    // Passes before the main pass see the bar count without advancing it.
    p.setFloat("beatClock", barClock_.Peek(GetBarPhase()));
    if (frameworkMotion_) {
        textures.bind(3, motion_.current().texture());
        p.setInt("motionField", 3);
    }
    textures.bind(5, physics_.current().texture());
    p.setInt("physField", 5);
}

// Draws the effect's pre pass into pre_, which StateStage then reads, so this has to run first for
// the state to see the present frame's result.
void FXBase::PreStage(GLuint frameInput, const FrameSetup& f) {
    if (!preEnabled_) return;
    const zt::Size size = zt::preSize(f.size, preScale_, prePixelBudget_, preFixedWidth_, preFixedHeight_);
    if (size.width != preWidth_ || size.height != preHeight_ || !pre_.exists()) {
        // A fixed width selects full float, otherwise half float is used. The format is looked at
        // only when the size changes or the target is gone.
        const GLenum format = preFixedWidth_ > 0 ? GL_RGBA32F : GL_RGBA16F;
        const bool created = pre_.recreate(size.width, size.height, format);
        preWidth_ = created ? size.width : 0;
        preHeight_ = created ? size.height : 0;
    }
    if (preWidth_ == 0) return;

    ffgl::ScopedFramebuffer framebuffer(pre_.framebuffer());
    glViewport(0, 0, preWidth_, preHeight_);
    ffgl::ScopedProgram use(preProgram_.name());
    ffgl::ScopedTextures textures;
    BindServiceInputs(preProgram_, textures, frameInput, f);
    // The resolution is the render size, not the size of pre_; the shader gets the target's own
    // texel through preTexel.
    preProgram_.setVec2("resolution", static_cast<float>(f.size.width), static_cast<float>(f.size.height));
    preProgram_.setVec2("preTexel", 1.0f / static_cast<float>(preWidth_), 1.0f / static_cast<float>(preHeight_));
    quad.draw();
}

// Advances a pair of state textures by a number of passes, each reading the current entry and
// writing the other. The pair is cleared whenever continuing from its old content would make no
// sense.
void FXBase::StateStage(GLuint frameInput, const FrameSetup& f) {
    if (!stateEnabled_) return;
    const zt::Size size = zt::budgetedSize(f.host[2], f.host[3], stateScale_);
    bool fresh = false;
    if (size.width != stateWidth_ || size.height != stateHeight_ || !state_.entry[0].exists()) {
        const bool created = state_.recreate(size.width, size.height, GL_RGBA16F);
        if (!created) state_.release();
        stateWidth_ = created ? size.width : 0;
        stateHeight_ = created ? size.height : 0;
        fresh = created;
    }
    const double now = GetHostTime();
    const double d = now - lastStateTime_;
    // A first call, a clock that went back, a gap over one second or new targets restart the state
    // from cleared entries with a nominal step. Otherwise the step is clamped: 1/60 passes
    // unchanged, half a second becomes 1/15, and a repeated time gives 1/240 instead of 0.
    if (lastStateTime_ < 0.0 || d < 0.0 || d > 1.0 || fresh) {
        stateStep_ = 1.0f / 60.0f;
        if (stateWidth_ > 0) {
            state_.entry[0].clear();
            state_.entry[1].clear();
        }
    } else {
        stateStep_ = static_cast<float>(std::clamp(d, 1.0 / 240.0, 1.0 / 15.0));
    }
    lastStateTime_ = now;
    if (stateWidth_ == 0) return;

    // Each pass is given the same stateStep_; it is not divided by the number of passes, so
    // raising that number also advances the state further per frame. stateIter lets the shader
    // tell the passes apart.
    for (int k = 0; k < statePassesPerFrame_; ++k) {
        ffgl::ScopedFramebuffer framebuffer(state_.other().framebuffer());
        glViewport(0, 0, stateWidth_, stateHeight_);
        ffgl::ScopedProgram use(stateProgram_.name());
        ffgl::ScopedTextures textures;
        BindServiceInputs(stateProgram_, textures, frameInput, f);
        stateProgram_.setInt("stateIter", k);
        stateProgram_.setVec2("resolution", static_cast<float>(f.host[2]), static_cast<float>(f.host[3]));
        textures.bind(8, state_.current().texture());
        stateProgram_.setInt("stateTex", 8);
        stateProgram_.setVec2("stateTexel", 1.0f / static_cast<float>(stateWidth_),
                              1.0f / static_cast<float>(stateHeight_));
        stateProgram_.setFloat("stateDt", stateStep_);
        if (preEnabled_ && preWidth_ > 0) {
            textures.bind(4, pre_.texture());
            stateProgram_.setInt("preTex", 4);
            stateProgram_.setVec2("preTexel", 1.0f / static_cast<float>(preWidth_),
                                  1.0f / static_cast<float>(preHeight_));
        }
        quad.draw();
        // Swaps the roles of the entries, so the next pass, or the next frame, reads what was just
        // drawn. It has to follow the draw, or the pass would read the texture it writes.
        state_.index ^= 1;
    }
}
