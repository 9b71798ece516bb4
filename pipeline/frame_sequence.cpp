// One frame of an effect: the passes around the effect's own draw, in their
// fixed order, each restoring the bindings and viewport it changed.
#include <cmath>

#include "ffgl/scopes.h"
#include "pipeline/field_grid.h"
#include "plugin/fx_base.h"

FFResult FXBase::Render(ffgl::ProcessRecord* frame) {
    if (frame == nullptr || frame->numInputTextures == 0 || frame->inputTextures == nullptr ||
        frame->inputTextures[0] == nullptr) {
        return ffgl::kFailure;
    }
    const ffgl::TextureRecord& input = *frame->inputTextures[0];
    if (input.hardwareWidth == 0 || input.hardwareHeight == 0) return ffgl::kFailure;
    const float maxU = static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth);
    const float maxV = static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight);

    frameInterval_.Measure(GetHostTime());
    MainPass(input.handle, maxU, maxV);
    return ffgl::kSuccess;
}

void FXBase::MainPass(GLuint frameInput, float maxU, float maxV) {
    ffgl::ScopedProgram programScope(shader.name());
    ffgl::ScopedTexture2D inputScope(0, frameInput);
    shader.setInt("inputTexture", 0);
    shader.setVec2("maxUV", maxU, maxV);
    const zt::FieldGrid grid = zt::FieldGrid::ForViewport(GetViewport().width, GetViewport().height);
    shader.setVec2("fieldTexel", grid.texelU(), grid.texelV());
    shader.setFloat("beatClock", barClock_.Step(GetBarPhase()));
    if (UsesGenericInertia()) shader.setFloat("fxInertiaPre", 0.0f);

    if (overlay_) HookBrandBind(shader.name());
    HookBeforeMainDraw();
    quad.draw();
    HookAfterMainDraw();
    if (overlay_) HookBrandUnbind();
}
