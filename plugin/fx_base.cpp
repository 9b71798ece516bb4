#include "plugin/fx_base.h"

#include <algorithm>

#include "plugin/framework_params.h"
#include "shaders/assembly.h"

FXBase::FXBase() = default;

// Programs are given back in Clean, while GL is still there; the program
// handles' own destructors cover an instance that never got GL.
FXBase::~FXBase() = default;

void FXBase::SetupFramework(const char* effectText, bool make3D, int autoMaterialRow, int scopeKind) {
    autoMaterialRow_ = std::clamp(autoMaterialRow, 0, 9);
    const std::string text = effectText ? effectText : "";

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
    // Each step is one program; the first failure ends initialisation.
    if (stateEnabled_ && !stateProgram_.compile(VertexShaderCode(), BuildFragmentSource(stateSource_))) {
        return ffgl::kFailure;
    }
    if (preEnabled_ && !preProgram_.compile(VertexShaderCode(), BuildFragmentSource(preSource_))) {
        return ffgl::kFailure;
    }
    return ffgl::kSuccess;
}

void FXBase::Clean() {
    preProgram_.release();
    stateProgram_.release();
}

float FXBase::ParamValue(const char* name, float fallback) const {
    const ffglqs::Param* p = GetParam(name);
    return p ? p->GetValue() : fallback;
}
