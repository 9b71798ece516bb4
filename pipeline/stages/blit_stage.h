// Below full render scale without debris: the main pass draws into a shared
// canvas of the render size, which this stage stretches over the host's
// viewport.
#pragma once

#include "pipeline/frame_context.h"
#include "pipeline/idle_timer.h"
#include "pipeline/lazy_program.h"
#include "pipeline/stage.h"
#include "pipeline/target_pool.h"

namespace zt::stages {

class BlitStage final : public pipeline::Stage {
public:
    void release() override;
    // The canvas for this frame's main pass, or null when the program or the
    // canvas cannot be had (the frame then draws unscaled).
    pipeline::RenderTarget* canvas(const pipeline::FrameContext& frame);
    // Stretches the canvas into the host's framebuffer and viewport.
    void run(const pipeline::FrameContext& frame);
    // A frame drawn without the canvas: after a while it is given back.
    void idle(const pipeline::FrameContext& frame);

private:
    pipeline::LazyProgram program_;
    pipeline::SharedTargetSlot canvas_;
    pipeline::IdleTimer idle_;
};

}  // namespace zt::stages
