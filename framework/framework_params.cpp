/*
 * Builds the parameter objects that FXBase::setupFramework registers on an effect, and turns the
 * Render_Scale option's float back into a pipeline choice. The order inside each list is the order
 * of registration. setupFramework later finds the parameters by these same names, so a name
 * changed here must change there too.
 */
#include "framework/framework_params.h"

#include <cmath>
#include <iterator>
#include <string>

#include "debris/materials.h"

namespace zt::framework {

namespace {

ParamPtr range(const char* name, float defaultValue, float min, float max) {
    return std::make_shared<ffglqs::ParamRange>(name, defaultValue, ffglqs::ParamRange::Range{min, max});
}

// N is deduced from the label array, so the option count follows the table; defaultIndex is a
// position in that table.
template <size_t N>
ParamPtr option(const char* name, const char* const (&labels)[N], uint32_t defaultIndex) {
    return std::make_shared<ffglqs::ParamOption>(name, std::vector<std::string>(std::begin(labels), std::end(labels)),
                                                 defaultIndex);
}

ParamPtr materialOption() {
    // The two fixed labels take positions 0 and 1, matching kMaterialNone and kMaterialAuto, so
    // the first material name lands on 2, which is kFirstMaterial.
    std::vector<std::string> labels{"None", "Auto"};
    labels.insert(labels.end(), std::begin(debris::kMaterialNames), std::end(debris::kMaterialNames));
    return std::make_shared<ffglqs::ParamOption>("Material", std::move(labels), kMaterialNone);
}

}  // namespace

pipeline::RenderScaleChoice renderScaleChoice(float optionValue) {
    // lround takes halves away from zero: 1.5 becomes 2 and gives ThreeQuarters, while 0.4 becomes
    // 0 and falls through to Auto.
    switch (std::lround(optionValue)) {
        case kScaleFull:
            return pipeline::RenderScaleChoice::Full;
        case kScale75:
            return pipeline::RenderScaleChoice::ThreeQuarters;
        case kScale50:
            return pipeline::RenderScaleChoice::Half;
        default:
            return pipeline::RenderScaleChoice::Auto;
    }
}

std::vector<ParamPtr> motionParams() {
    return {
        option("Motion_Mode", kMotionModeLabels, kNoMotion),
        range("Motion", 1.0f, 0.0f, 1.0f),
        range("Motion_Sens", 0.6f, 0.0f, 1.0f),
        range("Motion_Decay", 0.92f, 0.0f, 0.99f),
    };
}

ParamPtr studio3DParam() { return range("Studio_3D", 0.0f, 0.0f, 1.0f); }

// The two defaults test scopeKind separately, so no kind starts with both the full frame and the
// luma key.
std::vector<ParamPtr> commonParams(int scopeKind) {
    return {
        range("Debris", 0.35f, 0.0f, 1.0f),
        range("Collide", 1.0f, 0.0f, 1.0f),
        range("Ground", 1.0f, 0.0f, 1.0f),
        materialOption(),
        range("Edge_Smooth", 0.8f, 0.0f, 1.0f),
        range("Inertia", 1.0f, 0.0f, 2.0f),
        option("Scope", kScopeLabels, scopeKind == 2 ? kFullFrame : kPerson),
        option("Mask_Source", kMaskSourceLabels, scopeKind == 1 ? kLumaKeyMask : kAlphaMask),
        range("Luma_Key", 0.12f, 0.0f, 1.0f),
        option("Render_Scale", kRenderScaleLabels, kScaleAuto),
    };
}

}  // namespace zt::framework
