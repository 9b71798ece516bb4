// One frame of an effect: the passes around the effect's own draw, in their
// fixed order, each restoring the bindings and viewport it changed.
#include <algorithm>
#include <cmath>
#include <optional>

#include "debris/materials.h"
#include "diagnostics/pass_timing.h"
#include "ffgl/scopes.h"
#include "glsl_texts.h"
#include "pipeline/frame_state.h"
#include "pipeline/pass.h"

// Runs the stages in the order their results are needed: the stabilised picture, the fields made
// from it, the echo, pre and state stages, then the main draw and whatever brings its canvas to
// the host. Missing input or failed field targets return kFailure before any stage has drawn.
FFResult FXBase::Render(ffgl::ProcessRecord* frame) {
    if (frame == nullptr || frame->numInputTextures == 0 || frame->inputTextures == nullptr ||
        frame->inputTextures[0] == nullptr) {
        return ffgl::kFailure;
    }
    const ffgl::TextureRecord& input = *frame->inputTextures[0];
    // A zero hardware size would make the picture's share of its texture
    // infinite or NaN in every pass.
    if (input.hardwareWidth == 0 || input.hardwareHeight == 0) return ffgl::kFailure;

    FrameSetup f;
    // The picture may fill only part of its texture: 1920 pixels in a 2048 wide texture give maxU
    // 0.9375, and sampling beyond that would leave the picture.
    f.maxU = static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth);
    f.maxV = static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight);
    f.grid = zt::FieldGrid::ForViewport(GetViewport().width, GetViewport().height);
    if (!AllocateFieldTargets(f.grid.columns, f.grid.rows)) return ffgl::kFailure;

    f.maskMode = ParamValue("Mask_Source", 0.0f);
    const ffglqs::Param* scope = GetParam("Scope");
    // A Scope below 0.5 overrides Mask_Source with mode 2, the whole frame. An effect without a
    // Scope parameter keeps its Mask_Source.
    if (scope != nullptr && scope->GetValue() < 0.5f) f.maskMode = 2.0f;

    // Read before any pass changes it; the render size and the final Blit both depend on these
    // four values.
    glGetIntegerv(GL_VIEWPORT, f.host);
    perfLog_.FrameStart();
    const int option = static_cast<int>(std::lround(ParamValue("Render_Scale", 0.0f)));
    f.scale = zt::renderScale(f.host[2], f.host[3], option);
    f.size = zt::renderSize(f.host[2], f.host[3], f.scale);
    // The test uses the scaled size, not the host's: 2560 x 1440 is 3,686,400 pixels and stays
    // off, 3840 x 2160 is 8,294,400 and turns it on. The product is taken in 64 bits so large
    // sides cannot overflow an int.
    f.inertiaPre = genericInertia_ && static_cast<long long>(f.size.width) * f.size.height > 4000000LL;

    // Declared outside the block because each later stage, the main pass included, samples this
    // texture rather than the raw input.
    GLuint frameInput;
    {
        // Each block puts the viewport back at its closing brace, so the hook and the next stage
        // start from the host's.
        ffgl::ScopedViewport hostViewport;
        zt::PassPoint(zt::PassStage::Stab);
        frameInput = StabiliseStage(input, f);
        zt::PassPoint(zt::PassStage::Fields);
        FieldStage(frameInput, f);
    }
    HookAfterFields();
    {
        ffgl::ScopedViewport hostViewport;
        zt::PassPoint(zt::PassStage::Hist);
        EchoStage(frameInput, f);
    }
    {
        ffgl::ScopedViewport hostViewport;
        zt::PassPoint(zt::PassStage::Pre);
        PreStage(frameInput, f);
    }
    {
        ffgl::ScopedViewport hostViewport;
        zt::PassPoint(zt::PassStage::State);
        StateStage(frameInput, f);
    }
    zt::PassPoint(zt::PassStage::Main);

    // The main pass draws into the debris canvas when debris runs, else into
    // the scaled canvas below full scale, else straight into the host's.
    zt::RenderTarget* canvas = nullptr;
    const int row = zt::materialRow(ParamValue("Material", 0.0f), autoMaterialRow_);
    // The order matters: debris memory is requested only when a material is chosen and the amount
    // is above zero. A failed allocation just turns debris off for this frame, and the canvas
    // choice below goes on without it.
    const bool debris = row >= 0 && ParamValue("Debris", 0.0f) > 0.001f &&
                        AllocateDebrisResources(f.size.width, f.size.height);
    if (debris) {
        // If the blit program or the scaled canvas cannot be had, canvas stays null and the main
        // pass draws at full size into the host's framebuffer. The program is tried first, so no
        // canvas is acquired that could not be shown.
        canvas = debrisCanvas_.target();
    } else if (f.scale < 0.999f && LazyProgram(blitProgram_, blitLatch_, zt::glsl::blit_pass) &&
               scaledCanvas_.acquire(f.size.width, f.size.height)) {
        canvas = scaledCanvas_.target();
    }
    MainPass(frameInput, f, canvas);
    zt::PassPoint(zt::PassStage::Blit);
    // Only the scaled canvas is stretched here; a debris canvas is left to DebrisPasses.
    if (canvas != nullptr && !debris) Blit(f);
    zt::PassPoint(zt::PassStage::Debris);
    if (debris) DebrisPasses(f, row);

    zt::PassReport();
    perfLog_.FrameEnd(f.host[2], f.host[3], f.scale);
    return ffgl::kSuccess;
}

// Draws the effect's own program with the textures the earlier stages left behind, so it must run
// after them. The program is bound first because the uniforms below are set on it.
void FXBase::MainPass(GLuint frameInput, const FrameSetup& f, zt::RenderTarget* canvas) {
    ffgl::ScopedProgram use(shader.name());
    // Without a canvas the pass draws into the host's framebuffer with the
    // host's viewport, as bound on entry.
    std::optional<ffgl::ScopedFramebuffer> framebuffer;
    // Optionals let the two scopes begin inside the if and still last until the function returns,
    // after the draw and its hooks.
    std::optional<ffgl::ScopedViewport> viewport;
    if (canvas != nullptr) {
        framebuffer.emplace(canvas->framebuffer());
        viewport.emplace(0, 0, canvas->width(), canvas->height());
        // Only an own canvas is cleared; without one, what the host has already drawn stays under
        // the pass.
        ffgl::ScopedClearColor clear(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        shader.setVec2("resolution", static_cast<float>(canvas->width()), static_cast<float>(canvas->height()));
    }

    // Every sampler names its fixed unit, bound or not, so an unbound field
    // reads as empty instead of aliasing the input on unit 0.
    static const struct {
        const char* name;
        GLint unit;
    } kSamplers[] = {{"inputTexture", 0}, {"maskField", 1}, {"motionField", 3}, {"preTex", 4},
                     {"physField", 5},    {"revealField", 6}, {"stateTex", 8},  {"echoTex0", 9},
                     {"echoTex1", 10},    {"echoTex2", 11},   {"echoTex3", 12}, {"inertiaField", 15}};
    // These units must agree with the bind calls below; the echo textures rely on 9 to 12 being
    // consecutive.
    for (const auto& s : kSamplers) shader.setInt(s.name, s.unit);

    ffgl::ScopedTextures textures;
    textures.bind(0, frameInput);
    textures.bind(1, mask_.current().texture());
    if (frameworkMotion_) textures.bind(3, motion_.current().texture());
    textures.bind(5, physics_.current().texture());
    if (frameworkMotion_ && reveal_.current().exists()) textures.bind(6, reveal_.current().texture());
    if (preEnabled_ && preWidth_ > 0) {
        textures.bind(4, pre_.texture());
        shader.setVec2("preTexel", 1.0f / static_cast<float>(preWidth_), 1.0f / static_cast<float>(preHeight_));
    }
    if (stateEnabled_ && stateWidth_ > 0) {
        textures.bind(8, state_.current().texture());
        shader.setVec2("stateTexel", 1.0f / static_cast<float>(stateWidth_), 1.0f / static_cast<float>(stateHeight_));
        shader.setFloat("stateDt", stateStep_);
    }
    // An empty ring is skipped, which also keeps the modulo below from dividing by zero.
    if (historyCount_ > 0 && echoWidth_ > 0) {
        const int n = historyCount_;
        const double now = GetHostTime();
        float ages[4];
        for (int i = 0; i < 4; ++i) {
            // Newest first; indices past the oldest repeat the oldest.
            const int slot = ((echoWrite_ - 1 - std::min(i, n - 1)) % n + n) % n;
            textures.bind(9 + i, echo_[slot].texture());
            // Subtracted in double before narrowing: a float near 100,000 seconds moves in steps
            // of about 8 ms. A clock that went backwards gives age 0.
            const double age = now - echoTimes_[slot];
            ages[i] = age > 0.0 ? static_cast<float>(age) : 0.0f;
        }
        shader.setVec4("echoAge", ages[0], ages[1], ages[2], ages[3]);
        shader.setInt("echoCount", n);
    }
    const bool inertiaBound = genericInertia_ && f.inertiaPre;
    if (inertiaBound) textures.bind(15, inertiaField_.texture());

    shader.setVec2("maxUV", f.maxU, f.maxV);
    shader.setVec2("fieldTexel", f.grid.texelU(), f.grid.texelV());
    shader.setFloat("beatClock", barClock_.Step(GetBarPhase()));
    // Sent as 0 as well as 1, since a program keeps its uniform values from one frame to the next.
    if (genericInertia_) shader.setFloat("fxInertiaPre", inertiaBound ? 1.0f : 0.0f);

    // The brand binding encloses both draw hooks, and comes after the pass's own textures and
    // uniforms are set.
    if (overlay_) HookBrandBind(shader.name());
    HookBeforeMainDraw();
    quad.draw();
    HookAfterMainDraw();
    if (overlay_) HookBrandUnbind();
}

// Stretches the scaled canvas over the host's viewport, offset included. It relies on Render
// having compiled the program and acquired the canvas, and on MainPass having put the host's
// framebuffer back.
void FXBase::Blit(const FrameSetup& f) {
    glViewport(f.host[0], f.host[1], f.host[2], f.host[3]);
    ffgl::ScopedProgram use(blitProgram_.name());
    ffgl::ScopedTextures textures;
    textures.bind(0, scaledCanvas_.target()->texture());
    blitProgram_.setInt("src", 0);
    quad.draw();
}
