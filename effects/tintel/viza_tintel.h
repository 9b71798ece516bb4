// Zenti Tintel: a soft, light-toned tint with chromatic fringe, two-hue
// gradient, haze and glow; everything else comes from the framework.
#pragma once

#include "framework/fx_base.h"

namespace zt::tintel {

class VIZA_Tintel : public framework::FXBase {
public:
    VIZA_Tintel();
};

}  // namespace zt::tintel
