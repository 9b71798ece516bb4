// Debris: the four simulation passes on the 96-piece strip, the atlas
// capture of newly born pieces, and the render pass that composites the
// effect's picture and the pieces into the host's framebuffer.
#include <cmath>

#include "debris/materials.h"
#include "glsl_texts.h"
#include "pipeline/frame_state.h"
#include "pipeline/pass.h"

namespace {
// One texel per piece makes the state targets 96x1. The atlas area comes to 1024 texels per piece
// (384 * 256 / 96).
constexpr int kPieces = 96;
constexpr int kAtlasWidth = 384;
constexpr int kAtlasHeight = 256;
}  // namespace

// True means that programs, canvas and piece state all exist. DebrisPasses dereferences the canvas
// target without a check, so it may run only after this has succeeded.
bool FXBase::AllocateDebrisResources(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (!debrisSimProgram_.isReady() || !debrisRenderProgram_.isReady() || !debrisAtlasProgram_.isReady()) {
        // A failed compile is remembered, so later frames give up here at once instead of
        // compiling the same texts again.
        if (debrisLatch_) return false;
        const char* vertex = zt::glsl::passthrough_vertex;
        if (!debrisSimProgram_.compile(vertex, zt::glsl::debris_sim_pass) ||
            !debrisRenderProgram_.compile(vertex, zt::glsl::debris_render_pass) ||
            !debrisAtlasProgram_.compile(vertex, zt::glsl::debris_atlas_pass)) {
            // The first failure ends the chain, so some programs may already be built; all three
            // are given back.
            debrisSimProgram_.release();
            debrisRenderProgram_.release();
            debrisAtlasProgram_.release();
            debrisLatch_ = true;
            return false;
        }
    }
    // The canvas is acquired on every call, even when the size is unchanged and the next line
    // returns early.
    if (!debrisCanvas_.acquire(width, height)) return false;
    // Looking at one state target is enough, because the set is created as a whole or released as
    // a whole.
    if (width == debrisCanvasWidth_ && height == debrisCanvasHeight_ && debrisState_[0][0].exists()) return true;

    // The pieces survive a change of the canvas size; only a missing state
    // is created (and starts with every piece dead).
    if (!debrisState_[0][0].exists()) {
        bool created = true;
        for (int k = 0; k < 2 && created; ++k) {
            // Once one creation fails, the && skips the rest. The state needs 32-bit floats, which
            // keep signed values outside 0..1; the atlas makes do with 8 bits per channel.
            for (auto& pair : debrisState_) created = created && pair[k].recreate(kPieces, 1, GL_RGBA32F);
            created = created && atlas_[k].recreate(kAtlasWidth, kAtlasHeight, GL_RGBA8);
        }
        if (!created) {
            // All or nothing: a half-made set would pass the existence check
            // next frame with targets missing.
            ReleaseDebrisState();
            return false;
        }
        // debrisIndex_ is not reset here and may be 0 or 1, so both halves are cleared: either may
        // be the one the next step reads.
        for (int k = 0; k < 2; ++k) {
            for (auto& pair : debrisState_) pair[k].clear();
            atlas_[k].clear();
        }
    }
    // The size is stored only after success, so a failed attempt is not mistaken for a finished
    // one on the next call.
    debrisCanvasWidth_ = width;
    debrisCanvasHeight_ = height;
    return true;
}

void FXBase::ReleaseDebrisState() {
    for (auto& pair : debrisState_) {
        pair[0].release();
        pair[1].release();
    }
    atlas_[0].release();
    atlas_[1].release();
}

// The row indexes the material table unchecked and must be a real row. Steps the pieces, updates
// the atlas, flips the halves and then draws, in that order.
void FXBase::DebrisPasses(const FrameSetup& f, int row) {
    const zt::MaterialRow& m = zt::kMaterials[row];
    const zt::RenderTarget& canvas = *debrisCanvas_.target();
    // The fallback is about 16:9 and avoids dividing by a zero height.
    const float aspect =
        canvas.height() < 1 ? 1.7778f : static_cast<float>(canvas.width()) / static_cast<float>(canvas.height());
    const float dt = frameInterval_.value();

    ++debrisFrame_;
    // The modulo keeps the seed small enough for a float to hold its fraction: frame 1 gives
    // 1.61803, and frame 9973 starts again at 1.0.
    const float seed = static_cast<float>(debrisFrame_ % 9973u) * 0.61803f + 1.0f;
    // Wrapping keeps the clock fine-grained: just below 4096 a float still resolves about 0.00024
    // s, far less than a frame.
    particleClock_ = std::fmod(particleClock_ + dt, 4096.0f);

    // Pieces keep their state from frame to frame; a NaN drive would stay.
    const float inertiaParam = ParamValue("Inertia", 1.0f);
    // Infinities are caught as well as NaN, and both become 0, not the default of 1.
    const float inertia = std::isfinite(inertiaParam) ? inertiaParam : 0.0f;
    const int i = debrisIndex_;
    // Without a motion field the mask stands in, so unit 6 still has a texture, and useMotion
    // tells the program which case it is.
    const GLuint motion = frameworkMotion_ ? motion_.current().texture() : mask_.current().texture();
    // Each stage writes one state row into half i ^ 1, and all of them read half i. No stage sees
    // another's new values, and no pass reads the texture it is writing.
    for (int stage = 0; stage < 4; ++stage) {
        zt::drawPass(quad, debrisSimProgram_, debrisState_[stage][i ^ 1],
                     {{0, canvas.texture()},
                      {1, debrisState_[0][i].texture()},
                      {2, debrisState_[1][i].texture()},
                      {3, debrisState_[2][i].texture()},
                      {4, physics_.current().texture()},
                      {5, mask_.current().texture()},
                      {6, motion},
                      {7, debrisState_[3][i].texture()}},
                     [&](ffgl::Program& p) {
                         p.setInt("fxTex", 0);
                         p.setInt("s0Tex", 1);
                         p.setInt("s1Tex", 2);
                         p.setInt("s2Tex", 3);
                         p.setInt("physTex", 4);
                         p.setInt("fieldTex", 5);
                         p.setInt("motionTex", 6);
                         // The fourth state row sits on unit 7, apart from the other three on
                         // units 1 to 3.
                         p.setInt("s3Tex", 7);
                         p.setFloat("stage", static_cast<float>(stage));
                         p.setFloat("dt", dt);
                         p.setFloat("amount", ParamValue("Debris", 0.0f));
                         p.setFloat("inertia", inertia);
                         p.setFloat("seed", seed);
                         p.setFloat("aspect", aspect);
                         p.setFloat("useMotion", frameworkMotion_ ? 1.0f : 0.0f);
                         // The parameter scales the material's own value, so a material with 0
                         // here stays at 0 whatever the setting.
                         p.setFloat("mCollide", ParamValue("Collide", 1.0f) * m.mCollide);
                         p.setFloat("mFloor", ParamValue("Ground", 1.0f));
                         p.setFloat("mG", m.mG);
                         p.setFloat("mTau", m.mTau);
                         p.setFloat("mInherit", m.mInherit);
                         p.setFloat("mPop", m.mPop);
                         p.setFloat("mSpin", m.mSpin);
                         p.setFloat("mLife", m.mLife);
                         p.setFloat("mSizeMin", m.mSizeMin);
                         p.setFloat("mSizeMax", m.mSizeMax);
                         p.setFloat("mSpawn", m.mSpawn);
                         p.setFloat("mDrip", m.mDrip);
                         p.setFloat("mTurb", m.mTurb);
                         p.setFloat("mSizeBy", m.mSizeBy);
                         p.setFloat("mRest", m.mRest);
                         p.setFloat("mFric", m.mFric);
                     });
    }
    // This reads the state just written, so it has to follow the four stages. The previous atlas
    // is an input because the target is the other half.
    zt::drawPass(quad, debrisAtlasProgram_, atlas_[i ^ 1],
                 {{0, canvas.texture()},
                  {1, atlas_[i].texture()},
                  {2, debrisState_[0][i ^ 1].texture()},
                  {3, debrisState_[2][i ^ 1].texture()}},
                 [&](ffgl::Program& p) {
                     p.setInt("fxTex", 0);
                     p.setInt("prevAtlas", 1);
                     p.setInt("s0Tex", 2);
                     p.setInt("s2Tex", 3);
                     p.setFloat("aspect", aspect);
                 });
    // From here debrisIndex_ names the new half, which the drawing below and the next frame's step
    // read.
    debrisIndex_ ^= 1;
    const int n = debrisIndex_;

    // The render pass draws the frame's output into the host's framebuffer.
    glViewport(f.host[0], f.host[1], f.host[2], f.host[3]);
    ffgl::ScopedProgram use(debrisRenderProgram_.name());
    ffgl::ScopedTextures textures;
    textures.bind(0, canvas.texture());
    textures.bind(1, atlas_[n].texture());
    // The state rows take units 2 to 5 here, unlike in the simulation, so s0Tex is 2 and not 1.
    for (int k = 0; k < 4; ++k) textures.bind(2 + k, debrisState_[k][n].texture());
    ffgl::Program& p = debrisRenderProgram_;
    p.setInt("fxTex", 0);
    p.setInt("atlasTex", 1);
    p.setInt("s0Tex", 2);
    p.setInt("s1Tex", 3);
    p.setInt("s2Tex", 4);
    p.setInt("s3Tex", 5);
    p.setFloat("aspect", aspect);
    p.setFloat("ptime", particleClock_);
    // The same interval the pieces were just stepped by.
    p.setFloat("lastDt", dt);
    p.setFloat("mLife", m.mLife);
    p.setFloat("mStretch", m.mStretch);
    p.setFloat("mExpand", m.mExpand);
    p.setFloat("mTwinkle", m.mTwinkle);
    p.setFloat("mAdditive", m.mAdditive);
    p.setFloat("mQuant", m.mQuant);
    p.setFloat("mFlutA", m.mFlutA);
    p.setFloat("mFlutW", m.mFlutW);
    p.setInt("mShape", m.mShape);
    quad.draw();
}
