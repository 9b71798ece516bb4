#include "framework/fx_base.h"

#include <algorithm>

#include "framework/framework_params.h"
#include "shaders/assembly.h"

namespace zt::framework {

FXBase::FXBase() = default;

// Programs and targets are given back in Clean, while GL is still there; the
// handles' own destructors cover an instance that never got GL.
FXBase::~FXBase() = default;

void FXBase::setupFramework(const char* effectText, bool make3D, int autoMaterialRow, int scopeKind) {
    autoMaterialRow_ = std::clamp(autoMaterialRow, 0, 9);
    const std::string text = effectText ? effectText : "";

    // An effect with a "Motion_Sens" of its own handles motion itself.
    frameworkMotion_ = param("Motion_Sens") == nullptr;
    if (frameworkMotion_) {
        for (const ParamPtr& p : motionParams()) addParam(p);
    }
    genericInertia_ = shaders::usesGenericInertia(text);
    if (make3D) addParam(studio3DParam());
    for (const ParamPtr& p : commonParams(scopeKind)) addParam(p);

    // Hosts show names with spaces; the underscores stay in the uniforms.
    for (uint32_t i = 0; i < numParams(); ++i) {
        std::string display = paramName(i);
        std::replace(display.begin(), display.end(), '_', ' ');
        setParamDisplayName(i, display, false);
    }

    // Every name below exists from here on; the lookups are done once.
    if (frameworkMotion_) {
        params_.motionMode = param("Motion_Mode");
        params_.motion = param("Motion");
        params_.motionSens = param("Motion_Sens");
        params_.motionDecay = param("Motion_Decay");
    }
    params_.debris = param("Debris");
    params_.collide = param("Collide");
    params_.ground = param("Ground");
    params_.material = param("Material");
    params_.edgeSmooth = param("Edge_Smooth");
    params_.inertia = param("Inertia");
    params_.scope = param("Scope");
    params_.maskSource = param("Mask_Source");
    params_.lumaKey = param("Luma_Key");
    params_.renderScale = param("Render_Scale");
    params_.delay = param("Delay");

    shaders::AssemblyFlags flags;
    flags.genericInertia = genericInertia_;
    flags.make3D = make3D;
    flags.motionReveal = frameworkMotion_;
    flags.brand = overlay_;
    mainSource_ = shaders::assembleMainSource(text, flags);
    setFragmentShader(mainSource_);
    if (pre_.enabled) preSource_ = shaders::assemblePreSource(text);
    if (state_.enabled) stateSource_ = shaders::assembleStateSource(text);

    stabilise_ = std::make_unique<stages::StabiliseStage>();
    fields_ = std::make_unique<stages::FieldStage>(frameworkMotion_, genericInertia_);
    echo_ = std::make_unique<stages::EchoStage>(historyCount_, historyScale_, historyInterval_);
    preStage_ = std::make_unique<stages::PreStage>(pre_, vertexShaderCode(), buildFragmentSource(preSource_));
    stateStage_ = std::make_unique<stages::StateStage>(state_, vertexShaderCode(), buildFragmentSource(stateSource_));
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
    // The field targets have the viewport's grid from the start, so a second
    // instance's first frame allocates nothing there: on a software GPU the
    // grid's targets take about as long as a small frame. Failing here
    // leaves the first frame to try again.
    const pipeline::FieldGrid grid = pipeline::FieldGrid::forViewport(viewport().width, viewport().height);
    if (fields_->allocate(grid) == pipeline::TargetSize::Change::Made) frameInterval_.restart();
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
