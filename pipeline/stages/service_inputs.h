// What the effect's own pre and state programs read besides their targets:
// the default uniforms, the frame input and the analysis fields.
#pragma once

#include "ffgl/program.h"
#include "ffgl/scopes.h"
#include "pipeline/frame_context.h"

namespace zt::stages {

inline void bindServiceInputs(ffgl::Program& p, ffgl::ScopedTextures& textures, const pipeline::FrameContext& f) {
    f.plugin->setDefaultUniforms(p);
    textures.bind(0, f.frameInput);
    p.setInt("inputTexture", 0);
    p.setVec2("maxUV", f.maxU, f.maxV);
    textures.bind(1, f.fields.mask);
    p.setInt("maskField", 1);
    p.setVec2("fieldTexel", f.grid.texelU(), f.grid.texelV());
    // Passes before the main pass see the bar count without advancing it.
    p.setFloat("beatClock", f.beatClock);
    if (f.fields.motion != 0) {
        textures.bind(3, f.fields.motion);
        p.setInt("motionField", 3);
    }
    textures.bind(5, f.fields.physics);
    p.setInt("physField", 5);
}

}  // namespace zt::stages
