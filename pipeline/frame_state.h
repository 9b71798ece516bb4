// What one frame computes once at its start and every stage reads.
#pragma once

#include "ffgl/gl.h"
#include "pipeline/field_grid.h"
#include "pipeline/render_scale.h"
#include "plugin/fx_base.h"

struct FXBase::FrameSetup {
    float maxU = 1.0f;
    float maxV = 1.0f;
    zt::FieldGrid grid;
    GLint host[4] = {0, 0, 0, 0};  // the viewport current on entry
    float scale = 1.0f;
    zt::RenderSize size{16, 16, 16};
    bool inertiaPre = false;
    float maskMode = 0.0f;
};
