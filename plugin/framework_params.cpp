/*
 * Builds the framework's parameters as fresh objects on each call, through two small helpers for
 * ranges and options. The lists are returned in the order they are to be added, and their names
 * carry underscores that FXBase turns into spaces for display.
 */
#include "plugin/framework_params.h"

namespace zt {

namespace {

ParamPtr range(const char* name, float defaultValue, float min, float max) {
    return std::make_shared<ffglqs::ParamRange>(name, defaultValue, ffglqs::ParamRange::Range{min, max});
}

// defaultIndex counts from zero in labels, so reordering labels also changes what a default means.
ParamPtr option(const char* name, std::vector<std::string> labels, uint32_t defaultIndex) {
    return std::make_shared<ffglqs::ParamOption>(name, std::move(labels), defaultIndex);
}

}  // namespace

// Added as a block: FXBase leaves out all four when the effect already has its own Motion_Sens.
std::vector<ParamPtr> motionParams() {
    return {
        option("Motion_Mode", {"No Motion", "Motion"}, 0),
        range("Motion", 1.0f, 0.0f, 1.0f),
        range("Motion_Sens", 0.6f, 0.0f, 1.0f),
        range("Motion_Decay", 0.92f, 0.0f, 0.99f),
    };
}

ParamPtr studio3DParam() { return range("Studio_3D", 0.0f, 0.0f, 1.0f); }

// scopeKind moves only the two defaults; both choices stay open to the user.
std::vector<ParamPtr> commonParams(int scopeKind) {
    return {
        range("Debris", 0.35f, 0.0f, 1.0f),
        range("Collide", 1.0f, 0.0f, 1.0f),
        range("Ground", 1.0f, 0.0f, 1.0f),
        option("Material",
               {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
                "Sand Dust", "Digital"},
               0),
        range("Edge_Smooth", 0.8f, 0.0f, 1.0f),
        range("Inertia", 1.0f, 0.0f, 2.0f),
        option("Scope", {"Full Frame", "Person"}, scopeKind == 2 ? 0u : 1u),
        option("Mask_Source", {"Alpha (ZentAlpha)", "Luma Key"}, scopeKind == 1 ? 1u : 0u),
        range("Luma_Key", 0.12f, 0.0f, 1.0f),
        option("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0),
    };
}

}  // namespace zt
