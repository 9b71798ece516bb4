// Debris: 96 pieces of the effect's picture, simulated on the GPU in four
// 96x1 float state pairs, with an atlas of what each piece shows, drawn over
// the effect's picture into the host's framebuffer.
#pragma once

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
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

    // Current entry of state pair k (0..3), 0 before it exists; lets tests
    // read and seed the pieces the GPU keeps.
    GLuint stateTexture(int k) const { return state_[k & 3][index_].texture(); }

private:
    bool compile();
    void releaseState();

    const bool motion_;
    zt::ffgl::Program simProgram_;
    zt::ffgl::Program atlasProgram_;
    zt::ffgl::Program renderProgram_;
    bool failed_ = false;  // a program failed to compile; not tried again until release
    pipeline::SharedTargetSlot canvas_;
    pipeline::TargetSize canvasSize_;
    pipeline::RenderTarget state_[4][2];
    pipeline::RenderTarget atlas_[2];
    int index_ = 0;
    uint32_t frame_ = 0;
    float particleClock_ = 0.0f;
};

}  // namespace zt::debris
