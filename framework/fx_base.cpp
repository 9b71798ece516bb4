#include "framework/fx_base.h"

#include <algorithm>

#include "framework/framework_params.h"
#include "shaders/assembly.h"

namespace zt::framework {

FXBase::FXBase() = default;

// Programs and targets are given back in Clean, while GL is still there; the
// handles' own destructors cover an instance that never got GL.
FXBase::~FXBase() = default;

void FXBase::SetupFramework(const char* effectText, bool make3D, int autoMaterialRow, int scopeKind) {
    autoMaterialRow_ = std::clamp(autoMaterialRow, 0, 9);
    const std::string text = effectText ? effectText : "";

    // An effect with a "Motion_Sens" of its own handles motion itself.
    frameworkMotion_ = GetParam("Motion_Sens") == nullptr;
    if (frameworkMotion_) {
        for (const ParamPtr& p : motionParams()) AddParam(p);
    }
    genericInertia_ = shaders::usesGenericInertia(text);
    if (make3D) AddParam(studio3DParam());
    for (const ParamPtr& p : commonParams(scopeKind)) AddParam(p);

    // Hosts show names with spaces; the underscores stay in the uniforms.
    for (uint32_t i = 0; i < GetNumParams(); ++i) {
        std::string display = GetParamName(i);
        std::replace(display.begin(), display.end(), '_', ' ');
        SetParamDisplayName(i, display, false);
    }

    // Every name below exists from here on; the lookups are done once.
    if (frameworkMotion_) {
        params_.motionMode = GetParam("Motion_Mode");
        params_.motion = GetParam("Motion");
        params_.motionSens = GetParam("Motion_Sens");
        params_.motionDecay = GetParam("Motion_Decay");
    }
    params_.debris = GetParam("Debris");
    params_.collide = GetParam("Collide");
    params_.ground = GetParam("Ground");
    params_.material = GetParam("Material");
    params_.edgeSmooth = GetParam("Edge_Smooth");
    params_.inertia = GetParam("Inertia");
    params_.scope = GetParam("Scope");
    params_.maskSource = GetParam("Mask_Source");
    params_.lumaKey = GetParam("Luma_Key");
    params_.renderScale = GetParam("Render_Scale");
    params_.delay = GetParam("Delay");

    shaders::AssemblyFlags flags;
    flags.genericInertia = genericInertia_;
    flags.make3D = make3D;
    flags.motionReveal = frameworkMotion_;
    flags.brand = overlay_;
    mainSource_ = shaders::assembleMainSource(text, flags);
    SetFragmentShader(mainSource_);
    if (pre_.enabled) preSource_ = shaders::assemblePreSource(text);
    if (state_.enabled) stateSource_ = shaders::assembleStateSource(text);

    stabilise_ = std::make_unique<stages::StabiliseStage>();
    fields_ = std::make_unique<stages::FieldStage>(frameworkMotion_, genericInertia_);
    echo_ = std::make_unique<stages::EchoStage>(historyCount_, historyScale_, historyInterval_);
    preStage_ = std::make_unique<stages::PreStage>(pre_, VertexShaderCode(), BuildFragmentSource(preSource_));
    stateStage_ = std::make_unique<stages::StateStage>(state_, VertexShaderCode(), BuildFragmentSource(stateSource_));
    pipeline::MainDrawHooks& hooks = *this;
    main_ = std::make_unique<stages::MainPass>(shader, hooks, genericInertia_);
    blit_ = std::make_unique<stages::BlitStage>();
    debris_ = std::make_unique<debris::DebrisStage>(frameworkMotion_);
    stages_ = {stabilise_.get(), fields_.get(), echo_.get(), preStage_.get(),
               stateStage_.get(), main_.get(),   blit_.get(), debris_.get()};
}

void FXBase::EnableHistory(int count, float scale, float interval) {
    historyCount_ = std::clamp(count, 0, 4);
    historyScale_ = scale;
    historyInterval_ = interval;
}

void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight) {
    pre_ = stages::PreConfig{true, scale, pixelBudget, fixedWidth, fixedHeight};
}

void FXBase::EnableState(float scale, int passesPerFrame) { state_ = stages::StateConfig{true, scale, passesPerFrame}; }

FFResult FXBase::Init() {
    // The stages compile what they need from the first frame; the first
    // failure fails the instance.
    for (pipeline::Stage* stage : stages_) {
        if (!stage->init()) return ffgl::kFailure;
    }
    return ffgl::kSuccess;
}

void FXBase::Clean() {
    for (pipeline::Stage* stage : stages_) stage->release();
    perfLog_.release();
}

void FXBase::beforeMainDraw(unsigned mainProgram) {
    if (overlay_) HookBrandBind(mainProgram);
    HookBeforeMainDraw();
}

void FXBase::afterMainDraw() {
    HookAfterMainDraw();
    if (overlay_) HookBrandUnbind();
}

}  // namespace zt::framework
