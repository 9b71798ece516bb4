// The main pass: the effect's own program draws with every field bound, into
// the canvas the frame chose or straight into the host's framebuffer.
#pragma once

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/stage.h"

namespace zt::stages {

class MainPass final : public pipeline::Stage {
public:
    // `program`: the effect's main program, compiled and released by the
    // effect's base; `hooks` run around the draw; `genericInertia` as for
    // the field stage.
    MainPass(ffgl::Program& program, pipeline::MainDrawHooks& hooks, bool genericInertia)
        : program_(program), hooks_(hooks), genericInertia_(genericInertia) {}

    void release() override {}
    void run(const pipeline::FrameContext& frame);

private:
    ffgl::Program& program_;
    pipeline::MainDrawHooks& hooks_;
    const bool genericInertia_;
};

}  // namespace zt::stages
