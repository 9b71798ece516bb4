// One offscreen pass: the full-screen quad drawn with one program into one
// target (a RenderTarget, or TwoTargets for a program with two outputs) at
// the target's size. Every binding it changes and the viewport are restored
// when it returns.
#pragma once

#include <cmath>
#include <initializer_list>

#include "ffgl/program.h"
#include "ffgl/quad.h"
#include "ffgl/scopes.h"
#include "pipeline/render_target.h"

namespace zt::pipeline {

struct TextureUnit {
    GLuint unit;
    GLuint texture;
};

template <typename Target, typename SetUniforms>
void drawPass(const ffgl::Quad& quad, ffgl::Program& program, const Target& target,
              std::initializer_list<TextureUnit> textures, SetUniforms&& setUniforms) {
    ffgl::ScopedFramebuffer framebuffer(target.framebuffer());
    ffgl::ScopedViewport viewport(0, 0, target.width(), target.height());
    ffgl::ScopedProgram use(program.name());
    ffgl::ScopedTextures bound;
    for (const TextureUnit& t : textures) bound.bind(t.unit, t.texture);
    setUniforms(program);
    quad.draw();
}

// The share of an old value kept after dt seconds when `perSixtieth` is kept
// per 1/60 s; frame-rate independent. A negative or NaN share keeps nothing.
inline float retained(float perSixtieth, float dt) {
    if (!(perSixtieth > 0.0f)) return 0.0f;
    return std::pow(perSixtieth, 60.0f * dt);
}

}  // namespace zt::pipeline
