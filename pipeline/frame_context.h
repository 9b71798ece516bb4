// What one frame computes once at its start and every stage reads: the
// host's input and viewport, the sizes derived from them, the parameters,
// the clocks, and the textures the earlier stages produced. The framework
// fills it; stages only read it.
#pragma once

#include "ffgl/abi.h"
#include "ffgl/gl.h"
#include "ffgl/ffglqs.h"
#include "ffgl/quad.h"
#include "pipeline/field_grid.h"
#include "pipeline/render_scale.h"
#include "pipeline/render_target.h"

namespace zt::pipeline {

// The parameters the frame's stages use, read once per frame. Raw values
// unless said: the stages clamp where they must.
struct FrameParams {
    bool person = true;         // Scope on "Person"
    float maskMode = 0.0f;      // Mask_Source, or 2 (whole frame) off "Person"
    float lumaKey = 0.12f;
    float edgeSmooth = 0.8f;
    bool reveal = false;        // the motion reveal runs this frame
    float motionSens = 0.6f;
    float motionDecay = 0.92f;
    float inertia = 1.0f;       // 0 when the value is not finite
    int materialRow = -1;       // the material's row, -1 for none
    float debris = 0.35f;
    float collide = 1.0f;
    float ground = 1.0f;
    RenderScaleChoice renderScale = RenderScaleChoice::Auto;
    bool hasDelay = false;      // the effect's own "Delay" sets the echo interval
    float delay = 0.0f;
};

struct FieldTextures {
    GLuint mask = 0;
    GLuint motion = 0;    // 0 without the framework's motion
    GLuint physics = 0;
    GLuint inertia = 0;   // the low-passed displacement, when bound
    bool inertiaBound = false;
};

// The echo ring as the main program reads it: newest first.
struct EchoTextures {
    int count = 0;
    GLuint slots[4] = {0, 0, 0, 0};
    float ages[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A texture with the size of one of its texels in uv, and for the state
// memory the step its last update used.
struct TexelTexture {
    GLuint texture = 0;
    float texelU = 0.0f;
    float texelV = 0.0f;
    float step = 0.0f;
};

struct FrameContext {
    const ffglqs::Plugin* plugin = nullptr;  // default uniforms of the effect's programs
    const ffgl::Quad* quad = nullptr;
    ffgl::TextureRecord input{0, 0, 0, 0, 0};
    float maxU = 1.0f;
    float maxV = 1.0f;
    FieldGrid grid;
    GLint host[4] = {0, 0, 0, 0};  // the viewport current on entry
    float scale = 1.0f;
    RenderSize size{16, 16, 16};
    bool inertiaPre = false;       // the inertia low pass runs this frame
    double hostTime = 0.0;
    float previousDt = 1.0f / 60.0f;  // for the passes before this frame's measurement
    float dt = 1.0f / 60.0f;
    float beatClock = 0.0f;
    FrameParams params;

    // Produced by the stages, in frame order.
    GLuint frameInput = 0;
    GLuint reveal = 0;
    FieldTextures fields;
    EchoTextures echo;
    TexelTexture pre;
    TexelTexture state;
    RenderTarget* canvas = nullptr;  // where the main pass draws; null: the host's
    bool debrisCanvas = false;       // the canvas is the debris stage's
};

}  // namespace zt::pipeline
