// The parameters every effect of the family gets from the framework, in the
// order the host sees them after the effect's own, and the values of their
// options next to the options' labels.
#pragma once

#include <memory>
#include <vector>

#include "ffgl/params.h"
#include "pipeline/render_scale.h"

namespace zt::framework {

using ParamPtr = std::shared_ptr<ffglqs::Param>;

// "Motion_Mode"
enum MotionMode : int { kNoMotion = 0, kMotion = 1 };
inline constexpr const char* kMotionModeLabels[] = {"No Motion", "Motion"};
// "Scope"
enum Scope : int { kFullFrame = 0, kPerson = 1 };
inline constexpr const char* kScopeLabels[] = {"Full Frame", "Person"};
// "Mask_Source"
enum MaskSource : int { kAlphaMask = 0, kLumaKeyMask = 1 };
inline constexpr const char* kMaskSourceLabels[] = {"Alpha (ZentAlpha)", "Luma Key"};
// "Render_Scale"
enum RenderScaleOption : int { kScaleAuto = 0, kScaleFull = 1, kScale75 = 2, kScale50 = 3 };
inline constexpr const char* kRenderScaleLabels[] = {"Auto", "Full", "75%", "50%"};
// The choice a Render_Scale value makes: rounded to the nearest option;
// anything that is not an option is Auto.
pipeline::RenderScaleChoice renderScaleChoice(float optionValue);
// "Material": "None", "Auto", then the material rows by name.
enum MaterialOption : int { kMaterialNone = 0, kMaterialAuto = 1, kFirstMaterial = 2 };

std::vector<ParamPtr> motionParams();
ParamPtr studio3DParam();
// Debris through Render_Scale; scopeKind picks the Scope and Mask_Source
// defaults (2: whole frame from alpha, 1: person by luma key, else person
// by alpha).
std::vector<ParamPtr> commonParams(int scopeKind);

}  // namespace zt::framework
