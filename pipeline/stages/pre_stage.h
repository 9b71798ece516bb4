// The effect's pre pass: its fxPre drawn once per frame into a float target
// of its own size, which the main program reads as preTex.
#pragma once

#include <string>

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/render_target.h"
#include "pipeline/stage.h"

namespace zt::stages {

struct PreConfig {
    bool enabled = false;
    float scale = 0.5f;
    double pixelBudget = 1036800.0;
    int fixedWidth = 0;  // a fixed size overrides scale and budget
    int fixedHeight = 0;
};

class PreStage final : public pipeline::Stage {
public:
    // `vertex` and `fragment`: the effect's assembled pre program.
    PreStage(const PreConfig& config, std::string vertex, std::string fragment)
        : config_(config), vertex_(std::move(vertex)), fragment_(std::move(fragment)) {}

    bool init() override;
    void release() override;
    pipeline::TexelTexture run(const pipeline::FrameContext& frame);

private:
    const PreConfig config_;
    const std::string vertex_;
    const std::string fragment_;
    ffgl::Program program_;
    pipeline::RenderTarget target_;
    pipeline::TargetSize size_;
};

}  // namespace zt::stages
