// The stabilisation stage, at the input's own size: the input's alpha
// smoothed over time stands in for the input for the rest of the frame, and
// beside it the motion-reveal history marks where the picture moves.
#pragma once

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/idle_timer.h"
#include "pipeline/lazy_program.h"
#include "pipeline/shared_history.h"
#include "pipeline/stage.h"

namespace zt::stages {

class StabiliseStage final : public pipeline::Stage {
public:
    struct Output {
        GLuint frameInput;  // the stabilised input, or the host's when the stage is off
        GLuint reveal;      // the current reveal entry while it exists, else 0
    };

    bool init() override;
    void release() override;
    Output run(const pipeline::FrameContext& frame);

private:
    GLuint revealTexture() const { return reveal_.exists() ? reveal_.latest().texture() : 0; }

    ffgl::Program stabiliseProgram_;
    pipeline::LazyProgram revealProgram_;
    pipeline::SharedHistory stabilised_;
    pipeline::SharedHistory reveal_;
    pipeline::TargetSize size_;
    bool stageRunning_ = false;
    bool revealRunning_ = false;
    pipeline::IdleTimer stageIdle_;
    pipeline::IdleTimer revealIdle_;
};

}  // namespace zt::stages
