/*
 * Turns the input frame into small grid textures: a smoothed mask, a motion history, a physics
 * field and, on request, a low-passed displacement. allocate() has to have made the targets for
 * the grid before run() draws. Within run() the order is fixed, since each step reads the one
 * before: raw mask and motion, blurred mask field, signal differences, physics update, inertia.
 * Mask, motion and physics are pairs that are read from one entry and written to the other, then
 * advanced, so the following step sees the new entry as current. The mask and motion passes use
 * the previous frame's interval, while the physics uses this frame's.
 */
#include "pipeline/stages/field_stage.h"

#include <algorithm>

#include "pipeline/pass.h"
#include "shaders/library.h"
#include "stages_glsl.h"

namespace zt::stages {

// The inertia low pass is compiled only when genericInertia_ is set. The first program that fails
// ends the chain, and the stage reports failure.
bool FieldStage::init() {
    const char* vertex = shaders::passthroughVertex();
    return maskProgram_.compile(vertex, glsl::mask_pass) && maskBlurs_.init() &&
           signalProgram_.compile(vertex, glsl::signal_differences_pass) &&
           physicsProgram_.compile(vertex, glsl::physics_pass) && (!genericInertia_ || inertiaLowPass_.init());
}

void FieldStage::release() {
    // Everything is released whatever the options are, including programs and targets that this
    // instance did not make. Resetting the size at the end makes the next allocate() build the
    // targets again.
    for (ffgl::Program* p : {&maskProgram_, &signalProgram_, &physicsProgram_}) p->release();
    maskBlurs_.release();
    inertiaLowPass_.release();
    rawMask_.release();
    for (ColumnQuads& q : lowPassScratch_) q.release();
    mask_.release();
    for (pipeline::TwoTargets& t : maskOut_) t.release();
    motionPair_.release();
    signalOut_.release();
    signalDifferences_.release();
    neighbours_.release();
    physics_.release();
    for (int k = 0; k < 2; ++k) {
        physicsOut_[k].release();
        spring_[k].release();
    }
    inertiaField_.release();
    size_.reset();
}

// The second scratch pair stands for the whole set along with the raw mask; its exists() is that
// of its combined target, which is made after both of its textures.
pipeline::TargetSize::Change FieldStage::allocate(const pipeline::FieldGrid& grid) {
    return size_.ensure(grid.columns, grid.rows, rawMask_.exists() && lowPassScratch_[1].exists(),
                        [&] { return makeTargets(grid); });
}

// Returns false at the first target that cannot be made, leaving the earlier ones in place.
// Combined targets come after the textures they are built from, so the order of these calls
// matters.
bool FieldStage::makeTargets(const pipeline::FieldGrid& grid) {
    const int width = grid.columns, height = grid.rows;
    if (!rawMask_.recreate(width, height, GL_RGBA16F) || !lowPassScratch_[0].recreate(grid) ||
        !lowPassScratch_[1].recreate(grid) || !mask_.recreate(width, height, GL_RGBA16F)) {
        return false;
    }
    // The mask pair is not cleared: while warm is 0 the smoothing takes the new values as they are
    // and ignores the old entry.
    mask_.warmup = 2;
    if (motion_) {
        // Both combined targets share the one raw mask and differ only in the motion entry, so a
        // single draw writes the mask and whichever motion entry is not being read.
        if (!motionPair_.recreate(width, height, GL_RGBA16F) || !maskOut_[0].recreate(rawMask_, motionPair_.entry[0]) ||
            !maskOut_[1].recreate(rawMask_, motionPair_.entry[1])) {
            return false;
        }
        motionPair_.entry[0].clear();
        motionPair_.entry[1].clear();
        motionPair_.warmup = 2;
    }
    // Full float: the window's differences of nearly equal signals.
    if (!signalDifferences_.recreate(width, height, GL_RGBA32F) || !neighbours_.recreate(width, height, GL_RGBA16F) ||
        !signalOut_.recreate(signalDifferences_, neighbours_)) {
        return false;
    }
    for (int k = 0; k < 2; ++k) {
        if (!physics_.entry[k].recreate(width, height, GL_RGBA16F) ||
            !spring_[k].recreate(width, height, GL_RGBA16F)) {
            return false;
        }
        if (!physicsOut_[k].recreate(spring_[k], physics_.entry[k])) return false;
        if (k == 0 && genericInertia_ && !inertiaField_.recreate(width, height, GL_RGBA16F)) return false;
        // Both halves of the state are cleared, since each is sampled by the first frame's passes
        // before anything has been drawn into it.
        physics_.entry[k].clear();
        spring_[k].clear();
    }
    physics_.warmup = 2;
    return true;
}

pipeline::FieldTextures FieldStage::run(const pipeline::FrameContext& f) {
    const pipeline::FrameParams& p = f.params;
    const float texelU = f.grid.texelU();
    const float texelV = f.grid.texelV();
    const ffgl::Quad& quad = *f.quad;

    // The mask, and from the same taps of the input the motion history (with
    // the interval measured last frame), when the motion pass exists.
    auto maskUniforms = [&](ffgl::Program& program) {
        program.setInt("inputTexture", 0);
        program.setInt("prevTex", 1);
        program.setVec2("maxUV", f.maxU, f.maxV);
        program.setVec2("fieldTexel", texelU, texelV);
        program.setFloat("maskMode", p.maskMode);
        program.setFloat("lumaKey", p.lumaKey);
        program.setFloat("sens", p.motionSens);
        // The clamp stays below 1, so old motion fades instead of being kept for good.
        program.setFloat("decay", pipeline::retained(std::clamp(p.motionDecay, 0.0f, 0.999f), f.previousDt));
        program.setFloat("warm", motionPair_.warm());
    };
    if (motion_) {
        // The index picks the entry that is not current: at index 0 the pass reads motion entry 0
        // and writes entry 1.
        pipeline::drawPass(quad, maskProgram_, maskOut_[motionPair_.index ^ 1],
                           {{0, f.frameInput}, {1, motionPair_.current().texture()}}, maskUniforms);
        motionPair_.advance();
    } else {
        pipeline::drawPass(quad, maskProgram_, rawMask_, {{0, f.frameInput}}, maskUniforms);
    }
    // The mask field's new entry: the blurs, and the smoothing with the
    // interval measured last frame.
    const float amin = p.edgeSmooth > 0.001f ? 1.0f - pipeline::retained(0.9f * p.edgeSmooth, f.previousDt) : 1.0f;
    maskBlurs_.draw(quad, lowPassScratch_, rawMask_.texture(), mask_.current().texture(), mask_.other(), amin,
                    mask_.warm());
    // Has to come before the signal and physics passes, which read current() and need this frame's
    // mask.
    mask_.advance();

    // The tracking signal's differences once per texel, instead of from six
    // reads at each of the update window's 25 points; and the velocity and
    // mask side by side for its neighbour average.
    const int i = physics_.index;
    pipeline::drawPass(quad, signalProgram_, signalOut_,
                       {{0, mask_.current().texture()}, {1, spring_[i].texture()}, {2, physics_.current().texture()}},
                       [&](ffgl::Program& program) {
                           program.setInt("fieldTex", 0);
                           program.setInt("physVTex", 1);
                           program.setInt("physTex", 2);
                       });
    // One draw writes both halves of the update: the spring's entry and the
    // physics field's other entry, which share an index.
    pipeline::drawPass(quad, physicsProgram_, physicsOut_[i ^ 1],
                       {{0, mask_.current().texture()},
                        {1, physics_.current().texture()},
                        {2, spring_[i].texture()},
                        {3, signalDifferences_.texture()},
                        {4, neighbours_.texture()}},
                       [&](ffgl::Program& program) {
                           program.setInt("fieldTex", 0);
                           program.setInt("physTex", 1);
                           program.setInt("physVTex", 2);
                           program.setInt("diffTex", 3);
                           program.setInt("nbrTex", 4);
                           program.setVec2("fieldTexel", texelU, texelV);
                           program.setFloat("dt", f.dt);
                           program.setFloat("warm", physics_.warm());
                           program.setFloat("inertia", p.inertia);
                       });
    physics_.advance();

    // Reads the physics entry just written, and reuses the scratch targets, whose mask blurs are
    // finished with by now.
    if (f.inertiaPre && inertiaField_.exists()) {
        // Height over width, 0.5625 for 1920 x 1080; the lower bound of 1 avoids dividing by a
        // zero width.
        const float aspYX = static_cast<float>(f.host[3]) / static_cast<float>(std::max(f.host[2], 1));
        inertiaLowPass_.draw(quad, lowPassScratch_, physics_.current().texture(), inertiaField_, f.grid, aspYX);
    }

    pipeline::FieldTextures out;
    out.mask = mask_.current().texture();
    // A handle of 0 stands for no motion texture; inertia is reported the same way, with a flag
    // beside it.
    out.motion = motion_ ? motionPair_.current().texture() : 0;
    out.physics = physics_.current().texture();
    out.inertiaBound = genericInertia_ && f.inertiaPre;
    out.inertia = out.inertiaBound ? inertiaField_.texture() : 0;
    return out;
}

}  // namespace zt::stages
