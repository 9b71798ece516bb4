// The effect's state memory: its fxState updating a float pair of targets
// several times a frame, read by the main program as stateTex.
#pragma once

#include <string>

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/render_target.h"
#include "pipeline/stage.h"

namespace zt::stages {

struct StateConfig {
    bool enabled = false;
    float scale = 1.0f;
    int passesPerFrame = 1;
};

class StateStage final : public pipeline::Stage {
public:
    // `vertex` and `fragment`: the effect's assembled state program.
    StateStage(const StateConfig& config, std::string vertex, std::string fragment)
        : config_(config), vertex_(std::move(vertex)), fragment_(std::move(fragment)) {}

    bool init() override;
    void release() override;
    pipeline::TexelTexture run(const pipeline::FrameContext& frame);

private:
    const StateConfig config_;
    const std::string vertex_;
    const std::string fragment_;
    ffgl::Program program_;
    pipeline::TargetPair state_;
    pipeline::TargetSize size_;
    double lastTime_ = -1.0;
    float step_ = 1.0f / 60.0f;
};

}  // namespace zt::stages
