/*
 * Sets up and tears down what an effect gets from the framework. SetupFramework completes the
 * parameter list and assembles the shader texts, Init compiles the programs the chosen features
 * need, and Clean returns the GL objects and resets the bookkeeping for a later Init. The Enable
 * calls only record settings. EnablePre and EnableState must come before SetupFramework, which
 * assembles their sources only if the flags are already set, and EnableHistory must come before
 * Init.
 */
#include "plugin/fx_base.h"

#include <algorithm>

#include "glsl_texts.h"
#include "plugin/framework_params.h"
#include "shaders/assembly.h"

FXBase::FXBase() = default;

// Programs are given back in Clean, while GL is still there; the program
// handles' own destructors cover an instance that never got GL.
FXBase::~FXBase() = default;

// Call it after the effect has added its own parameters: they decide whether the motion set is
// added, they come first in the host's order, and the renaming loop covers only what exists by
// then.
void FXBase::SetupFramework(const char* effectText, bool make3D, int autoMaterialRow, int scopeKind) {
    autoMaterialRow_ = std::clamp(autoMaterialRow, 0, 9);
    // A null text becomes an empty one, since a std::string must not be built from a null pointer.
    const std::string text = effectText ? effectText : "";

    // Must be read before motionParams are added, because they bring a Motion_Sens of their own
    // and the test would then find it.
    frameworkMotion_ = GetParam("Motion_Sens") == nullptr;
    if (frameworkMotion_) {
        for (const zt::ParamPtr& p : zt::motionParams()) AddParam(p);
    }
    genericInertia_ = zt::usesGenericInertia(text);
    if (make3D) AddParam(zt::studio3DParam());
    for (const zt::ParamPtr& p : zt::commonParams(scopeKind)) AddParam(p);

    // Hosts show names with spaces; the underscores stay in the uniforms.
    for (uint32_t i = 0; i < GetNumParams(); ++i) {
        std::string display = GetParamName(i);
        std::replace(display.begin(), display.end(), '_', ' ');
        SetParamDisplayName(i, display, false);
    }

    zt::AssemblyFlags flags;
    flags.genericInertia = genericInertia_;
    flags.make3D = make3D;
    flags.motionReveal = frameworkMotion_;
    flags.brand = overlay_;
    mainSource_ = zt::assembleMainSource(text, flags);
    SetFragmentShader(mainSource_);
    if (preEnabled_) preSource_ = zt::assemblePreSource(text);
    if (stateEnabled_) stateSource_ = zt::assembleStateSource(text);
}

void FXBase::EnableHistory(int count, float scale, float interval) {
    // Counts outside 0 to 4 are pulled in: 6 becomes 4, and -1 becomes 0, for which Init skips the
    // echo program.
    historyCount_ = std::clamp(count, 0, 4);
    historyScale_ = scale;
    historyInterval_ = interval;
}

void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight) {
    preEnabled_ = true;
    preScale_ = scale;
    prePixelBudget_ = pixelBudget;
    preFixedWidth_ = fixedWidth;
    preFixedHeight_ = fixedHeight;
}

void FXBase::EnableState(float scale, int passesPerFrame) {
    stateEnabled_ = true;
    stateScale_ = scale;
    statePassesPerFrame_ = passesPerFrame;
}

FFResult FXBase::Init() {
    // One program per step, in this order; the first failure ends
    // initialisation and fails the instance.
    using namespace zt::glsl;
    const char* vertex = passthrough_vertex;
    // Each optional program passes as true when its feature is off, and && stops at the first
    // failure, so later programs are then not compiled.
    bool ok = maskProgram_.compile(vertex, mask_pass) && blurProgram_.compile(vertex, blur_pass) &&
              (!frameworkMotion_ || motionProgram_.compile(vertex, motion_pass)) &&
              (!stateEnabled_ || stateProgram_.compile(VertexShaderCode(), BuildFragmentSource(stateSource_))) &&
              (!preEnabled_ || preProgram_.compile(VertexShaderCode(), BuildFragmentSource(preSource_))) &&
              (historyCount_ <= 0 || echoProgram_.compile(vertex, echo_capture_pass)) &&
              physicsProgram_.compile(vertex, physics_pass) && stabiliseProgram_.compile(vertex, stabilise_pass) &&
              maskSmoothProgram_.compile(vertex, mask_smooth_pass) &&
              (!genericInertia_ || inertiaProgram_.compile(vertex, kInertiaFS));
    return ok ? ffgl::kSuccess : ffgl::kFailure;
}

void FXBase::Clean() {
    // The list also holds programs that Init does not compile, such as the reveal, blit and debris
    // ones.
    for (ffgl::Program* p : {&preProgram_, &stateProgram_, &echoProgram_, &maskProgram_, &blurProgram_, &motionProgram_,
                             &physicsProgram_, &stabiliseProgram_, &maskSmoothProgram_, &inertiaProgram_,
                             &revealProgram_, &blitProgram_, &debrisSimProgram_, &debrisAtlasProgram_,
                             &debrisRenderProgram_}) {
        p->release();
    }
    // Cleared so that a program that failed to compile gets a new try after the next Init.
    revealLatch_ = false;
    blitLatch_ = false;
    debrisLatch_ = false;

    rawMask_.release();
    blurScratch_.release();
    mask_.release();
    motion_.release();
    physics_.release();
    spring_[0].release();
    spring_[1].release();
    inertiaField_.release();
    // The recorded sizes drop to zero with their targets, so they do not describe textures that
    // are gone.
    fieldWidth_ = 0;
    fieldHeight_ = 0;

    stabilised_.release();
    reveal_.release();
    stabilisedWidth_ = 0;
    stabilisedHeight_ = 0;
    stageRunning_ = false;
    revealRunning_ = false;

    scaledCanvas_.release();
    perfLog_.Release();

    debrisCanvas_.release();
    debrisCanvasWidth_ = 0;
    debrisCanvasHeight_ = 0;
    ReleaseDebrisState();

    for (zt::RenderTarget& slot : echo_) slot.release();
    echoWidth_ = 0;
    echoHeight_ = 0;
    echoWrite_ = 0;
    // A negative time stands for none yet, as zero could be a real host time.
    lastEcho_ = -1.0;
    pre_.release();
    preWidth_ = 0;
    preHeight_ = 0;
    state_.release();
    stateWidth_ = 0;
    stateHeight_ = 0;
    lastStateTime_ = -1.0;
}

bool FXBase::LazyProgram(ffgl::Program& program, bool& latch, const char* fragment) {
    // The latch remembers a failed compile, so a broken shader is tried once and not again on
    // later calls. It is cleared in Clean.
    if (!program.isReady() && !latch && !program.compile(zt::glsl::passthrough_vertex, fragment)) latch = true;
    return program.isReady();
}

// The fallback covers a parameter this effect does not have, such as Studio_3D when make3D was
// false.
float FXBase::ParamValue(const char* name, float fallback) const {
    const ffglqs::Param* p = GetParam(name);
    return p ? p->GetValue() : fallback;
}
