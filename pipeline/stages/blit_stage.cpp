/*
 * Lends the main pass a shared canvas and then draws it to the host, where run() relies on
 * canvas() having succeeded in the same frame because it checks neither the program nor the
 * texture.
 */
#include "pipeline/stages/blit_stage.h"

#include "ffgl/scopes.h"
#include "shaders/library.h"
#include "stages_glsl.h"

namespace zt::stages {

void BlitStage::release() {
    program_.release();
    canvas_.release();
}

pipeline::RenderTarget* BlitStage::canvas(const pipeline::FrameContext& f) {
    if (!program_.ensure(shaders::passthroughVertex(), glsl::blit_pass)) return nullptr;
    if (!canvas_.acquire(f.size.width, f.size.height)) return nullptr;
    idle_.used();
    return canvas_.target();
}

void BlitStage::idle(const pipeline::FrameContext& f) {
    if (idle_.expired(f.dt)) canvas_.release();
}

// Sets no framebuffer or viewport, so the host's must already be in place.
void BlitStage::run(const pipeline::FrameContext& f) {
    ffgl::Program& program = program_.program();
    ffgl::ScopedProgram use(program.name());
    ffgl::ScopedTextures textures;
    textures.bind(0, f.canvas->texture());
    program.setInt("src", 0);
    f.quad->draw();
}

}  // namespace zt::stages
