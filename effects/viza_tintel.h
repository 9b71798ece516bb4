// Zenti Tintel: a soft, light-toned tint with chromatic fringe, two-hue
// gradient, haze and glow; everything else comes from the framework.
#pragma once

#include "plugin/fx_base.h"

class VIZA_Tintel : public FXBase {
public:
    VIZA_Tintel();
};
