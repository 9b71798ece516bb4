// The field stage on the 480-column grid: mask, its blurs and smoothing,
// motion history, the frame interval, the physics and the inertia low pass.
#include <algorithm>
#include <cmath>

#include "glsl_texts.h"
#include "pipeline/frame_state.h"
#include "pipeline/pass.h"

// Prepares the textures FieldStage needs. An unchanged size with the mask textures present returns
// at once, so the histories carry on from frame to frame; a new size remakes the targets and
// starts those histories over.
bool FXBase::AllocateFieldTargets(int width, int height) {
    if (width == fieldWidth_ && height == fieldHeight_ && rawMask_.exists() && blurScratch_.exists()) return true;
    if (!rawMask_.recreate(width, height, GL_RGBA16F) || !blurScratch_.recreate(width, height, GL_RGBA16F) ||
        !mask_.recreate(width, height, GL_RGBA16F)) {
        return false;
    }
    fieldWidth_ = width;
    fieldHeight_ = height;
    // Fresh storage holds no earlier mask. warm() stays 0 for two frames, one advance() each,
    // until both entries have been written; the third frame is the first to report 1.
    mask_.warmup = 2;

    if (frameworkMotion_) {
        if (!motion_.recreate(width, height, GL_RGBA16F)) return false;
        motion_.entry[0].clear();
        motion_.entry[1].clear();
        motion_.warmup = 2;
    }
    for (int k = 0; k < 2; ++k) {
        // The spring textures are a bare pair without an index of their own: they follow
        // physics_.index, so both pairs are remade and cleared together.
        if (!physics_.entry[k].recreate(width, height, GL_RGBA16F) ||
            !spring_[k].recreate(width, height, GL_RGBA16F)) {
            return false;
        }
        // One inertia texture is enough, made on the first turn only: it is derived from the
        // current physics picture and never reads its own past.
        if (k == 0 && genericInertia_ && !inertiaField_.recreate(width, height, GL_RGBA16F)) return false;
        physics_.entry[k].clear();
        spring_[k].clear();
    }
    physics_.warmup = 2;
    // The histories begin again here, so the interval measurement does too.
    frameInterval_.Restart();
    return true;
}

void FXBase::FieldStage(GLuint frameInput, const FrameSetup& f) {
    const float texelU = f.grid.texelU();
    const float texelV = f.grid.texelV();
    const float lumaKey = ParamValue("Luma_Key", 0.12f);

    zt::drawPass(quad, maskProgram_, rawMask_, {{0, frameInput}}, [&](ffgl::Program& p) {
        p.setInt("inputTexture", 0);
        p.setVec2("maxUV", f.maxU, f.maxV);
        p.setVec2("fieldTexel", texelU, texelV);
        p.setFloat("maskMode", f.maskMode);
        p.setFloat("lumaKey", lumaKey);
    });
    // The blur is split in two: across into the scratch, then down back into rawMask_. The detour
    // keeps either pass from sampling the texture it draws into, which GL leaves undefined.
    zt::drawPass(quad, blurProgram_, blurScratch_, {{0, rawMask_.texture()}}, [&](ffgl::Program& p) {
        p.setInt("src", 0);
        p.setVec2("dir", texelU, 0.0f);
        p.setFloat("passIndex", 0.0f);
    });
    zt::drawPass(quad, blurProgram_, rawMask_, {{0, blurScratch_.texture()}}, [&](ffgl::Program& p) {
        p.setInt("src", 0);
        p.setVec2("dir", 0.0f, texelV);
        p.setFloat("passIndex", 1.0f);
    });

    // Smoothing and motion run before this frame's interval is measured.
    const float previousDt = frameInterval_.value();
    const float edgeSmooth = ParamValue("Edge_Smooth", 0.8f);
    // amin is the complement of the share kept over the last interval. At 0.8 the share is 0.72
    // per 1/60 s, so amin is 0.28; after 1/30 s the share is 0.72 squared, 0.518, and amin 0.482.
    // At or near zero, or for NaN, amin is 1 whatever the interval.
    const float amin = edgeSmooth > 0.001f ? 1.0f - zt::retained(0.9f * edgeSmooth, previousDt) : 1.0f;
    zt::drawPass(quad, maskSmoothProgram_, mask_.other(), {{0, rawMask_.texture()}, {1, mask_.current().texture()}},
                 [&](ffgl::Program& p) {
                     p.setInt("curTex", 0);
                     p.setInt("prevTex", 1);
                     p.setFloat("amin", amin);
                     p.setFloat("warm", mask_.warm());
                 });
    // From here current() is this frame's smoothed mask, which the physics below reads.
    mask_.advance();

    if (frameworkMotion_) {
        const float sens = ParamValue("Motion_Sens", 0.5f);
        // Capping at 0.999 keeps the share below 1 for any positive interval. A decay of 0.9
        // becomes 0.81 after 1/30 s.
        const float decay = zt::retained(std::clamp(ParamValue("Motion_Decay", 0.9f), 0.0f, 0.999f), previousDt);
        zt::drawPass(quad, motionProgram_, motion_.other(), {{0, frameInput}, {1, motion_.current().texture()}},
                     [&](ffgl::Program& p) {
                         p.setInt("inputTexture", 0);
                         p.setInt("prevTex", 1);
                         p.setVec2("maxUV", f.maxU, f.maxV);
                         p.setVec2("fieldTexel", texelU, texelV);
                         p.setFloat("sens", sens);
                         p.setFloat("decay", decay);
                         p.setFloat("warm", motion_.warm());
                     });
        motion_.advance();
    }

    const float dt = frameInterval_.Measure(GetHostTime());
    // The spring keeps its state from frame to frame: one NaN drive would
    // stay in it for good, so a non-finite Inertia drives nothing.
    const float inertiaParam = ParamValue("Inertia", 1.0f);
    const float inertia = std::isfinite(inertiaParam) ? inertiaParam : 0.0f;
    // Taken once before the loop, so that both stages use the same old entry.
    const int i = physics_.index;
    // One program runs twice on identical inputs: the new mask, the old physics and the old
    // spring. Stage 0 writes the new spring and stage 1 the new physics, so stage 1 does not see
    // what stage 0 wrote.
    for (int stage = 0; stage < 2; ++stage) {
        const zt::RenderTarget& target = stage == 0 ? spring_[i ^ 1] : physics_.other();
        zt::drawPass(quad, physicsProgram_, target,
                     {{0, mask_.current().texture()}, {1, physics_.current().texture()}, {2, spring_[i].texture()}},
                     [&](ffgl::Program& p) {
                         p.setInt("fieldTex", 0);
                         p.setInt("physTex", 1);
                         p.setInt("physVTex", 2);
                         p.setVec2("fieldTexel", texelU, texelV);
                         p.setFloat("dt", dt);
                         p.setFloat("warm", physics_.warm());
                         p.setFloat("inertia", inertia);
                         p.setFloat("stage", static_cast<float>(stage));
                     });
    }
    // Advancing only after both stages flips the physics and, through the shared index, the
    // spring. Doing it inside the loop would make stage 1 sample the wrong physics entry.
    physics_.advance();

    if (f.inertiaPre && inertia > 0.0f && inertiaField_.exists()) {
        // Height over width, 0.5625 for 1920 x 1080; the floor of 1 avoids dividing by a zero
        // width.
        const float aspYX = static_cast<float>(f.host[3]) / static_cast<float>(std::max(f.host[2], 1));
        zt::drawPass(quad, inertiaProgram_, inertiaField_, {{0, physics_.current().texture()}},
                     [&](ffgl::Program& p) {
                         p.setInt("physTex", 0);
                         p.setFloat("aspYX", aspYX);
                     });
    }
}
