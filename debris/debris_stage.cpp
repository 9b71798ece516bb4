/*
 * Steps the debris pieces on the GPU and draws them with the effect's picture into the host's
 * framebuffer. In a frame with debris, canvas() comes first: it readies programs and targets and
 * hands out the picture's target, which run() then uses without checking. run() reads one half of
 * each state and atlas pair, writes the other, flips index_, notes in a coarse tile grid which
 * pieces each tile may show, and draws from that. Frames without debris call idle(), which in time
 * frees the targets but keeps the programs.
 */
#include "debris/debris_stage.h"

#include <algorithm>
#include <cmath>

#include "debris/materials.h"
#include "debris/programs.h"
#include "debris_glsl.h"
#include "ffgl/scopes.h"
#include "pipeline/pass.h"
#include "shaders/library.h"

namespace zt::debris {

namespace {
// Each piece needs a bit of its own in a tile's texel, which has 4 * 32 = 128 bits, so the count
// cannot pass 128 without another tile format.
constexpr int kPieces = 96;
constexpr int kAtlasWidth = 384;
constexpr int kAtlasHeight = 256;
// Output pixels per side of a tile: small enough that a tile holds few
// pieces, large enough that listing them costs next to nothing.
constexpr int kTileSize = 16;

// The piece state rows on units first..first+3, and what the reach of a
// piece's drawing depends on (debris_reach.glsl): for the tiles pass, which
// lists the pieces, and the render pass, which draws them.
void setReachUniforms(ffgl::Program& p, int first, const MaterialRow& m, float aspect, float dt, float outWidth,
                      float outHeight) {
    // The tiles pass has the rows on units 0 to 3 and the render pass on 2 to 5. Both must get the
    // same values: if their reach differed, a piece could be drawn in a tile that does not list it
    // and be cut off there.
    p.setInt("s0Tex", first);
    p.setInt("s1Tex", first + 1);
    p.setInt("s2Tex", first + 2);
    p.setInt("s3Tex", first + 3);
    p.setFloat("aspect", aspect);
    p.setFloat("lastDt", dt);
    p.setFloat("mStretch", m.mStretch);
    p.setFloat("mExpand", m.mExpand);
    p.setFloat("mFlutA", m.mFlutA);
    p.setFloat("mFlutW", m.mFlutW);
    p.setFloat("mLife", m.mLife);
    p.setFloat("mQuant", m.mQuant);
    p.setInt("mShape", m.mShape);
    p.setVec2("outSize", outWidth, outHeight);
    p.setFloat("tileSize", static_cast<float>(kTileSize));
}
}  // namespace

void DebrisStage::release() {
    simProgram_.release();
    atlasProgram_.release();
    renderProgram_.release();
    tilesProgram_.release();
    copyProgram_.release();
    // Clearing the flag lets the next canvas() call try the compile again.
    failed_ = false;
    releaseTargets();
}

// Each recorded size is reset along with its target, so a later request is not taken as already
// met. The programs stay, so coming back costs no compile.
void DebrisStage::releaseTargets() {
    canvas_.release();
    canvasSize_.reset();
    tiles_.release();
    tilesSize_.reset();
    releaseState();
}

void DebrisStage::idle(const pipeline::FrameContext& f) {
    // canvas() marks the timer as used on frames with debris; here it is given the frame's time.
    if (idle_.expired(f.dt)) releaseTargets();
}

bool DebrisStage::compile() {
    if (simProgram_.isReady() && renderProgram_.isReady() && atlasProgram_.isReady() && tilesProgram_.isReady() &&
        copyProgram_.isReady()) {
        return true;
    }
    // Without this, a broken program would be compiled again on every frame.
    if (failed_) return false;
    const char* vertex = shaders::passthroughVertex();
    // The chain stops at the first failure. The render and tiles passes are drawn as instanced
    // quads and have vertex programs of their own; the other three share the pass-through.
    if (simProgram_.compile(vertex, glsl::debris_sim_pass) &&
        renderProgram_.compile(vertexOf("debris_render_pass"), glsl::debris_render_pass) &&
        atlasProgram_.compile(vertex, glsl::debris_atlas_pass) &&
        tilesProgram_.compile(vertexOf("debris_tiles_pass"), glsl::debris_tiles_pass) &&
        copyProgram_.compile(vertex, glsl::debris_copy_pass)) {
        return true;
    }
    // A partial set is of no use, so whatever did compile is given back.
    simProgram_.release();
    renderProgram_.release();
    atlasProgram_.release();
    tilesProgram_.release();
    copyProgram_.release();
    failed_ = true;
    return false;
}

pipeline::RenderTarget* DebrisStage::canvas(const pipeline::FrameContext& f) {
    const int width = f.size.width;
    const int height = f.size.height;
    // A frame with an empty size or without programs returns before the idle timer is marked as
    // used.
    if (width <= 0 || height <= 0 || !compile()) return nullptr;
    idle_.used();
    if (!canvas_.acquire(width, height)) return nullptr;
    // The pieces survive a change of the canvas size; only a missing state
    // is created (and starts with every piece dead).
    const auto change = canvasSize_.ensure(width, height, state_[0][0].exists(), [&] {
        // A new canvas size with the state in place ends here, so going from 1280x720 to 1920x1080
        // keeps the pieces in flight.
        if (state_[0][0].exists()) return true;
        bool created = true;
        for (int k = 0; k < 2 && created; ++k) {
            // k is the half of each pair; after a first failure the && skips the remaining
            // creations.
            for (auto& pair : state_) created = created && pair[k].recreate(kPieces, 1, GL_RGBA32F);
            created = created && atlas_[k].recreate(kAtlasWidth, kAtlasHeight, GL_RGBA8);
        }
        if (!created) {
            // All or nothing: a half-made set would pass the existence check
            // next frame with targets missing.
            releaseState();
            return false;
        }
        // index_ keeps its value when the state is released, so either half may be read first and
        // both must start empty.
        for (int k = 0; k < 2; ++k) {
            for (auto& pair : state_) pair[k].clear();
            atlas_[k].clear();
        }
        return true;
    });
    if (change == pipeline::TargetSize::Change::Failed) return nullptr;
    // Rounds up so that a partly covered edge gets a tile: 1920 pixels give 120 tiles, and 1080
    // give 68, which span 1088. The grid follows the host's viewport, not the canvas, and has at
    // least one tile.
    const int tilesWide = (std::max(f.host[2], 1) + kTileSize - 1) / kTileSize;
    const int tilesHigh = (std::max(f.host[3], 1) + kTileSize - 1) / kTileSize;
    const auto tiles = tilesSize_.ensure(tilesWide, tilesHigh, tiles_.exists(),
                                         [&] { return tiles_.recreate(tilesWide, tilesHigh, GL_RGBA32UI); });
    return tiles == pipeline::TargetSize::Change::Failed ? nullptr : canvas_.target();
}

void DebrisStage::releaseState() {
    for (auto& pair : state_) {
        pair[0].release();
        pair[1].release();
    }
    atlas_[0].release();
    atlas_[1].release();
}

// Needs a non-null canvas() in the same frame and a material row within the table; the -1 that
// stands for no debris must not get here.
void DebrisStage::run(const pipeline::FrameContext& f) {
    const MaterialRow& m = kMaterials[f.params.materialRow];
    const pipeline::FrameParams& p = f.params;
    const pipeline::RenderTarget& canvas = *canvas_.target();
    const ffgl::Quad& quad = *f.quad;
    const float aspect =
        canvas.height() < 1 ? 1.7778f : static_cast<float>(canvas.width()) / static_cast<float>(canvas.height());
    const float dt = f.dt;

    ++frame_;
    // Differs from frame to frame but stays below 6165, where a float still holds the fraction
    // well.
    const float seed = static_cast<float>(frame_ % 9973u) * 0.61803f + 1.0f;
    // Wraps at 4096 s so that adding a short frame time never gets lost in rounding.
    particleClock_ = std::fmod(particleClock_ + dt, 4096.0f);

    // i is the half last written; this frame reads it and writes i ^ 1.
    const int i = index_;
    // The mask fills the motion unit when there is no motion field, and useMotion is then 0.
    const GLuint motion = motion_ ? f.fields.motion : f.fields.mask;
    // The four passes each produce one state row from the same old half, so their results do not
    // depend on each other.
    for (int stage = 0; stage < 4; ++stage) {
        pipeline::drawPass(quad, simProgram_, state_[stage][i ^ 1],
                           {{0, canvas.texture()},
                            {1, state_[0][i].texture()},
                            {2, state_[1][i].texture()},
                            {3, state_[2][i].texture()},
                            {4, f.fields.physics},
                            {5, f.fields.mask},
                            {6, motion},
                            {7, state_[3][i].texture()}},
                           [&](ffgl::Program& program) {
                               program.setInt("fxTex", 0);
                               program.setInt("s0Tex", 1);
                               program.setInt("s1Tex", 2);
                               program.setInt("s2Tex", 3);
                               program.setInt("physTex", 4);
                               program.setInt("fieldTex", 5);
                               program.setInt("motionTex", 6);
                               program.setInt("s3Tex", 7);
                               program.setFloat("stage", static_cast<float>(stage));
                               program.setFloat("dt", dt);
                               program.setFloat("amount", p.debris);
                               program.setFloat("inertia", p.inertia);
                               program.setFloat("seed", seed);
                               program.setFloat("aspect", aspect);
                               program.setFloat("useMotion", motion_ ? 1.0f : 0.0f);
                               // Only the collision is scaled by the material; the ground setting
                               // below goes in as it is.
                               program.setFloat("mCollide", p.collide * m.mCollide);
                               program.setFloat("mFloor", p.ground);
                               program.setFloat("mG", m.mG);
                               program.setFloat("mTau", m.mTau);
                               program.setFloat("mInherit", m.mInherit);
                               program.setFloat("mPop", m.mPop);
                               program.setFloat("mSpin", m.mSpin);
                               program.setFloat("mLife", m.mLife);
                               program.setFloat("mSizeMin", m.mSizeMin);
                               program.setFloat("mSizeMax", m.mSizeMax);
                               program.setFloat("mSpawn", m.mSpawn);
                               program.setFloat("mDrip", m.mDrip);
                               program.setFloat("mTurb", m.mTurb);
                               program.setFloat("mSizeBy", m.mSizeBy);
                               program.setFloat("mRest", m.mRest);
                               program.setFloat("mFric", m.mFric);
                           });
    }
    // Takes the new state, hence after the loop, and the old atlas, since a pass cannot read the
    // texture it writes.
    pipeline::drawPass(quad, atlasProgram_, atlas_[i ^ 1],
                       {{0, canvas.texture()},
                        {1, atlas_[i].texture()},
                        {2, state_[0][i ^ 1].texture()},
                        {3, state_[2][i ^ 1].texture()}},
                       [&](ffgl::Program& program) {
                           program.setInt("fxTex", 0);
                           program.setInt("prevAtlas", 1);
                           program.setInt("s0Tex", 2);
                           program.setInt("s2Tex", 3);
                           program.setFloat("aspect", aspect);
                       });
    // Flipped only now that both the state and the atlas have their new half; everything below
    // reads n.
    index_ ^= 1;
    const int n = index_;

    // Which pieces each tile of the output has to look at: every piece ORs
    // its bit into the tiles it may reach, so the cost follows the pieces.
    const float outWidth = static_cast<float>(std::max(f.host[2], 1));
    const float outHeight = static_cast<float>(std::max(f.host[3], 1));
    {
        // The block ends before the output is drawn, so that the framebuffer, viewport and logic
        // op are restored by then.
        ffgl::ScopedFramebuffer framebuffer(tiles_.framebuffer());
        ffgl::ScopedViewport viewport(0, 0, tiles_.width(), tiles_.height());
        const GLuint none[4] = {0, 0, 0, 0};
        // ORing can only add bits, so last frame's lists must be wiped first. An integer target
        // needs this call; glClear is not defined for it.
        glClearBufferuiv(GL_COLOR, 0, none);
        // Blending does not work on integer targets, but a logic op does. Bits 3 and 5 landing in
        // one channel give 8 | 32 = 40 in either order.
        ffgl::ScopedLogicOp orInto(GL_OR);
        ffgl::Program& t = tilesProgram_;
        ffgl::ScopedProgram use(t.name());
        ffgl::ScopedTextures textures;
        for (int k = 0; k < 4; ++k) textures.bind(k, state_[k][n].texture());
        setReachUniforms(t, 0, m, aspect, dt, outWidth, outHeight);
        // 192 instances, two for each piece.
        quad.drawInstanced(2 * kPieces);
    }

    // The output goes into the host's framebuffer, whose viewport every pass
    // above has given back: the effect's picture everywhere, then the render
    // pass over the tiles that list a piece. The picture is copied as it is
    // (the main pass made it valid premultiplied, what the render pass would
    // write there), or drawn by the copy pass where a blit cannot take it:
    // a canvas of another size, a multisampled output.
    GLint multisampled = 0;
    // Asks about the framebuffer bound for drawing, so it has to wait until the tiles target is
    // unbound and the host's is back.
    glGetIntegerv(GL_SAMPLE_BUFFERS, &multisampled);
    if (canvas.width() == f.host[2] && canvas.height() == f.host[3] && multisampled == 0) {
        // Only the read binding changes; the blit's destination stays the host's framebuffer.
        ffgl::ScopedReadFramebuffer read(canvas.framebuffer());
        // The target rectangle is given by its corners: a host viewport of 100, 50, 640, 360 fills
        // 100..740 by 50..410. With equal sizes, GL_NEAREST copies pixel for pixel.
        glBlitFramebuffer(0, 0, canvas.width(), canvas.height(), f.host[0], f.host[1], f.host[0] + f.host[2],
                          f.host[1] + f.host[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        ffgl::ScopedProgram use(copyProgram_.name());
        ffgl::ScopedTextures textures;
        textures.bind(0, canvas.texture());
        copyProgram_.setInt("fxTex", 0);
        quad.draw();
    }
    ffgl::Program& r = renderProgram_;
    ffgl::ScopedProgram use(r.name());
    ffgl::ScopedTextures textures;
    textures.bind(0, canvas.texture());
    textures.bind(1, atlas_[n].texture());
    for (int k = 0; k < 4; ++k) textures.bind(2 + k, state_[k][n].texture());
    // Unit 6 is the first one free after the picture, the atlas and the four state rows.
    textures.bind(6, tiles_.texture());
    r.setInt("fxTex", 0);
    r.setInt("atlasTex", 1);
    setReachUniforms(r, 2, m, aspect, dt, outWidth, outHeight);
    r.setInt("tileTex", 6);
    // The grid starts at the corner of the host's viewport, which need not be the framebuffer's,
    // so the offset is passed along.
    r.setVec2("tileOrigin", static_cast<float>(f.host[0]), static_cast<float>(f.host[1]));
    r.setFloat("ptime", particleClock_);
    r.setFloat("mTwinkle", m.mTwinkle);
    r.setFloat("mAdditive", m.mAdditive);
    // One instance for every tile of the grid, 120 * 68 = 8160 at 1920x1080.
    quad.drawInstanced(tilesSize_.width() * tilesSize_.height());
    // These are texture names, not copies: the contents change once a later frame writes to them,
    // and the names die with their targets.
    lastInputs_ = RenderInputs{canvas.texture(),
                               atlas_[n].texture(),
                               {state_[0][n].texture(), state_[1][n].texture(), state_[2][n].texture(),
                                state_[3][n].texture()},
                               aspect,
                               particleClock_,
                               dt,
                               p.materialRow};
}

}  // namespace zt::debris
