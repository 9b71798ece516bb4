// The field stage on the 480-column analysis grid: the mask with its two
// blurs and temporal smoothing, the motion history, the physics field
// (optical flow and inertial spring) and the inertia low pass.
#pragma once

#include "ffgl/program.h"
#include "pipeline/frame_context.h"
#include "pipeline/render_target.h"
#include "pipeline/stage.h"
#include "pipeline/stages/field_low_passes.h"

namespace zt::stages {

class FieldStage final : public pipeline::Stage {
public:
    // `motion`: the framework owns the motion parameters, so the motion pass
    // runs; `genericInertia`: the effect is shifted as a whole, so the low
    // pass of the displacement may run once per frame.
    FieldStage(bool motion, bool genericInertia) : motion_(motion), genericInertia_(genericInertia) {}

    bool init() override;
    void release() override;

    // Creates the grid's targets when missing or when the grid changed size;
    // Made means the physics starts afresh (the frame interval with it).
    pipeline::TargetSize::Change allocate(const pipeline::FieldGrid& grid);
    pipeline::FieldTextures run(const pipeline::FrameContext& frame);

private:
    bool makeTargets(const pipeline::FieldGrid& grid);

    const bool motion_;
    const bool genericInertia_;

    ffgl::Program maskProgram_;
    MaskBlurs maskBlurs_;
    ffgl::Program signalProgram_;
    ffgl::Program physicsProgram_;
    InertiaLowPass inertiaLowPass_;

    pipeline::TargetSize size_;
    pipeline::RenderTarget rawMask_;
    LowPassScratch lowPassScratch_;
    pipeline::TargetPair mask_{{}, 0, 2};
    pipeline::TargetPair motionPair_;
    // rawMask_ at attachment 0 and motionPair_.entry[k] at 1: the mask pass
    // writes the motion history from the same taps.
    pipeline::TwoTargets maskOut_[2];
    pipeline::RenderTarget signalDifferences_;
    // What the update reads around each texel from two textures, in one:
    // the body velocity (rg) and the mask (b).
    pipeline::RenderTarget neighbours_;
    // signalDifferences_ at attachment 0, neighbours_ at 1.
    pipeline::TwoTargets signalOut_;
    pipeline::TargetPair physics_;  // its index and warm-up also drive the spring
    pipeline::RenderTarget spring_[2];
    // spring_[k] at attachment 0 and physics_.entry[k] at 1: the physics
    // update's two outputs.
    pipeline::TwoTargets physicsOut_[2];
    pipeline::RenderTarget inertiaField_;
};

}  // namespace zt::stages
