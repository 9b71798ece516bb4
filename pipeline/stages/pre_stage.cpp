/*
 * Draws the effect's pre program into a float target and hands back the texture with its texel
 * size. The target is settled before anything is bound, and a disabled stage or a missing target
 * gives an empty result, which the main pass takes as nothing to bind.
 */
#include "pipeline/stages/pre_stage.h"

#include "ffgl/scopes.h"
#include "pipeline/stages/service_inputs.h"

namespace zt::stages {

// A disabled stage succeeds without compiling, so its sources may be empty.
bool PreStage::init() { return !config_.enabled || program_.compile(vertex_, fragment_); }

void PreStage::release() {
    program_.release();
    target_.release();
    size_.reset();
}

pipeline::TexelTexture PreStage::run(const pipeline::FrameContext& f) {
    if (!config_.enabled) return {};
    const pipeline::Size size =
        pipeline::preSize(f.size, config_.scale, config_.pixelBudget, config_.fixedWidth, config_.fixedHeight);
    size_.ensure(size.width, size.height, target_.exists(), [&] {
        // A fixed size holds exact values (lookup tables); a scaled one a picture.
        const GLenum format = config_.fixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F;
        return target_.recreate(size.width, size.height, format);
    });
    if (size_.empty()) return {};

    const float texelU = 1.0f / static_cast<float>(size_.width());
    const float texelV = 1.0f / static_cast<float>(size_.height());
    ffgl::ScopedFramebuffer framebuffer(target_.framebuffer());
    ffgl::ScopedViewport viewport(0, 0, size_.width(), size_.height());
    ffgl::ScopedProgram use(program_.name());
    ffgl::ScopedTextures textures;
    bindServiceInputs(program_, textures, f);
    // The resolution is the frame's size, not the target's; the target's own grid reaches the
    // shader through preTexel.
    program_.setVec2("resolution", static_cast<float>(f.size.width), static_cast<float>(f.size.height));
    program_.setVec2("preTexel", texelU, texelV);
    f.quad->draw();
    return {target_.texture(), texelU, texelV, 0.0f};
}

}  // namespace zt::stages
