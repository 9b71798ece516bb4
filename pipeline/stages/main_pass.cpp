/*
 * Draws the effect's own program once per frame, gathering what the earlier stages left in the
 * frame context. The target comes first, then the sampler units, then the textures that exist with
 * the uniforms describing them, and last the draw between the two hooks. The scoped objects hold
 * the bindings until the function returns, so both hooks run with the program and its textures in
 * place.
 */
#include "pipeline/stages/main_pass.h"

#include <optional>

#include "ffgl/scopes.h"

namespace zt::stages {

void MainPass::run(const pipeline::FrameContext& f) {
    ffgl::Program& shader = program_;
    ffgl::ScopedProgram use(shader.name());
    // Without a canvas the pass draws into the host's framebuffer with the
    // host's viewport, as bound on entry.
    std::optional<ffgl::ScopedFramebuffer> framebuffer;
    std::optional<ffgl::ScopedViewport> viewport;
    // The resolution uniform is set here only when there is a canvas; for a draw straight to the
    // host this function leaves it untouched.
    if (f.canvas != nullptr) {
        framebuffer.emplace(f.canvas->framebuffer());
        viewport.emplace(0, 0, f.canvas->width(), f.canvas->height());
        ffgl::ScopedClearColor clear(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        shader.setVec2("resolution", static_cast<float>(f.canvas->width()), static_cast<float>(f.canvas->height()));
    }

    // Every sampler names its fixed unit, bound or not, so an unbound field
    // reads as empty instead of aliasing the input on unit 0.
    static const struct {
        const char* name;
        GLint unit;
    } kSamplers[] = {{"inputTexture", 0}, {"maskField", 1}, {"motionField", 3}, {"preTex", 4},
                     {"physField", 5},    {"revealField", 6}, {"stateTex", 8},  {"echoTex0", 9},
                     {"echoTex1", 10},    {"echoTex2", 11},   {"echoTex3", 12}, {"inertiaField", 15}};
    for (const auto& s : kSamplers) shader.setInt(s.name, s.unit);

    ffgl::ScopedTextures textures;
    textures.bind(0, f.frameInput);
    textures.bind(1, f.fields.mask);
    if (f.fields.motion != 0) textures.bind(3, f.fields.motion);
    textures.bind(5, f.fields.physics);
    if (f.reveal != 0) textures.bind(6, f.reveal);
    if (f.pre.texture != 0) {
        textures.bind(4, f.pre.texture);
        shader.setVec2("preTexel", f.pre.texelU, f.pre.texelV);
    }
    // Texel size and step are set only together with their texture; without one they keep their
    // earlier values.
    if (f.state.texture != 0) {
        textures.bind(8, f.state.texture);
        shader.setVec2("stateTexel", f.state.texelU, f.state.texelV);
        shader.setFloat("stateDt", f.state.step);
    }
    if (f.echo.count > 0) {
        // Binds four slots whatever the count, on units 9 to 12 as in kSamplers; echoCount tells
        // the shader how many to use.
        for (int i = 0; i < 4; ++i) textures.bind(9 + i, f.echo.slots[i]);
        shader.setVec4("echoAge", f.echo.ages[0], f.echo.ages[1], f.echo.ages[2], f.echo.ages[3]);
        shader.setInt("echoCount", f.echo.count);
    }
    if (f.fields.inertiaBound) textures.bind(15, f.fields.inertia);

    shader.setVec2("maxUV", f.maxU, f.maxV);
    shader.setVec2("fieldTexel", f.grid.texelU(), f.grid.texelV());
    shader.setFloat("beatClock", f.beatClock);
    if (genericInertia_) shader.setFloat("fxInertiaPre", f.fields.inertiaBound ? 1.0f : 0.0f);
    shader.setFloat("fxDebrisCanvas", f.debrisCanvas ? 1.0f : 0.0f);
    // Runs after the uniforms above, so a value the hook sets on this program is the one drawn
    // with.
    hooks_.beforeMainDraw(shader.name());
    f.quad->draw();
    hooks_.afterMainDraw();
}

}  // namespace zt::stages
