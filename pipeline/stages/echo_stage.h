// The echo ring: up to four past frames at a reduced size, captured every
// interval of host time, which the main program reads newest first.
#pragma once

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/render_target.h"
#include "pipeline/stage.h"

namespace zt::stages {

class EchoStage final : public pipeline::Stage {
public:
    // count 0 switches the stage off; scale is of the viewport; interval in
    // seconds unless the effect's "Delay" sets it.
    EchoStage(int count, float scale, double interval) : count_(count), scale_(scale), interval_(interval) {}

    bool init() override;
    void release() override;
    pipeline::EchoTextures run(const pipeline::FrameContext& frame);

private:
    const int count_;
    const float scale_;
    const double interval_;

    ffgl::Program program_;
    pipeline::RenderTarget slots_[4];
    pipeline::TargetSize size_;
    int write_ = 0;
    double times_[4] = {0.0, 0.0, 0.0, 0.0};
    double last_ = -1.0;
};

}  // namespace zt::stages
