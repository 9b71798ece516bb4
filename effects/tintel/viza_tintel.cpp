#include "effects/tintel/viza_tintel.h"

#include <memory>

#include "tintel_glsl.h"

namespace zt::tintel {

namespace {

std::shared_ptr<ffglqs::ParamRange> unitRange(const char* name, float defaultValue) {
    return std::make_shared<ffglqs::ParamRange>(name, defaultValue, ffglqs::ParamRange::Range{0.0f, 1.0f});
}

}  // namespace

VIZA_Tintel::VIZA_Tintel() {
    addParam(unitRange("Shift", 0.5f));
    addParam(unitRange("Haze", 0.5f));
    addParam(unitRange("Hue_Top", 0.9f));
    addParam(unitRange("Hue_Bottom", 0.58f));
    addParam(unitRange("Volume_3D", 0.0f));
    addParam(unitRange("Mix", 1.0f));
    // Studio 3D offered; "Auto" debris uses the first material row; the
    // scope starts on the whole frame with the mask from alpha.
    setupFramework(glsl::viza_tintel, true, 0, 2);
}

}  // namespace zt::tintel
