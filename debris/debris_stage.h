// Debris: 96 pieces of the effect's picture, simulated on the GPU in four
// 96x1 float state pairs, with an atlas of what each piece shows, drawn over
// the effect's picture into the host's framebuffer.
#pragma once

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/idle_timer.h"
#include "pipeline/render_target.h"
#include "pipeline/stage.h"
#include "pipeline/target_pool.h"

namespace zt::debris {

class DebrisStage final : public pipeline::Stage {
public:
    // `motion`: the motion field exists, so births follow it.
    explicit DebrisStage(bool motion) : motion_(motion) {}

    void release() override;
    // Compiles the programs, holds the canvas the main pass draws into and
    // creates the piece state on first need; null sends the frame on
    // without debris.
    pipeline::RenderTarget* canvas(const pipeline::FrameContext& frame);
    // Steps the pieces and draws the canvas and the pieces into the host's
    // framebuffer and viewport.
    void run(const pipeline::FrameContext& frame);
    // A frame without debris: after a while off, the canvas, the pieces and
    // their tiles are given back (the pieces start afresh when it returns).
    void idle(const pipeline::FrameContext& frame);

    // Current entry of state pair k (0..3), 0 before it exists; lets tests
    // read and seed the pieces the GPU keeps.
    GLuint stateTexture(int k) const { return state_[k & 3][index_].texture(); }

    // What the last render pass read, so tests can draw the same frame with
    // another program and compare.
    struct RenderInputs {
        GLuint canvas = 0;
        GLuint atlas = 0;
        GLuint state[4] = {0, 0, 0, 0};
        float aspect = 0.0f;
        float particleClock = 0.0f;
        float dt = 0.0f;
        int materialRow = -1;
    };
    const RenderInputs& lastRenderInputs() const { return lastInputs_; }

private:
    bool compile();
    void releaseState();
    void releaseTargets();

    const bool motion_;
    ffgl::Program simProgram_;
    ffgl::Program atlasProgram_;
    ffgl::Program renderProgram_;
    ffgl::Program tilesProgram_;
    ffgl::Program copyProgram_;
    bool failed_ = false;  // a program failed to compile; not tried again until release
    pipeline::SharedTargetSlot canvas_;
    pipeline::TargetSize canvasSize_;
    pipeline::RenderTarget state_[4][2];
    pipeline::RenderTarget atlas_[2];
    // The pieces each tile of the output has to look at, one texel a tile.
    pipeline::RenderTarget tiles_;
    pipeline::TargetSize tilesSize_;
    int index_ = 0;
    uint32_t frame_ = 0;
    RenderInputs lastInputs_;
    float particleClock_ = 0.0f;
    pipeline::IdleTimer idle_;
};

}  // namespace zt::debris
