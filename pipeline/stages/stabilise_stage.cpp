/*
 * Smooths the input over time into a 16-bit history, then compares the new picture with the one
 * before it to feed a second history, the motion reveal. The reveal therefore depends on the
 * smoothing pass having been written first in the same frame. Both histories share one size, and
 * warm-up counts keep old content out after a start, a pause or a resize. When the stage is off or
 * cannot get its targets, the host's input passes through unchanged.
 */
#include "pipeline/stages/stabilise_stage.h"

#include <algorithm>

#include "pipeline/pass.h"
#include "shaders/library.h"
#include "stages_glsl.h"

namespace zt::stages {

// The reveal program is left out here and compiled in run when the reveal is first wanted, so its
// failure does not fail the stage.
bool StabiliseStage::init() { return stabiliseProgram_.compile(shaders::passthroughVertex(), glsl::stabilise_pass); }

void StabiliseStage::release() {
    stabiliseProgram_.release();
    revealProgram_.release();
    stabilised_.release();
    reveal_.release();
    size_.reset();
    stageRunning_ = false;
    revealRunning_ = false;
}

StabiliseStage::Output StabiliseStage::run(const pipeline::FrameContext& f) {
    const pipeline::FrameParams& p = f.params;
    const bool smooth = p.edgeSmooth > 0.001f;
    // Smoothing needs both a person scope and an edgeSmooth above 0.001, but the reveal alone also
    // keeps the stage running, because it reads the smoothed pictures.
    if (!((p.person && smooth) || p.reveal)) {
        stageRunning_ = false;
        revealRunning_ = false;
        // The targets outlive a short pause, so switching the stage off and on need not allocate
        // them again.
        if (stageIdle_.expired(f.dt)) {
            stabilised_.release();
            reveal_.release();
            size_.reset();
        }
        return {f.input.handle, revealTexture()};
    }
    stageIdle_.used();
    if (p.reveal) {
        revealIdle_.used();
    } else if (revealIdle_.expired(f.dt)) {
        reveal_.release();
    }
    // After a pause the histories hold pictures from before it, so both warm up again instead of
    // blending those in.
    if (!stageRunning_) {
        stabilised_.warmup = 2;
        reveal_.warmup = 2;
    }
    // The reveal can restart while the smoothing kept running; then its trail alone is out of
    // date.
    if (p.reveal && !revealRunning_) reveal_.warmup = 2;
    revealRunning_ = p.reveal;
    stageRunning_ = true;

    // Limits the unsigned size to 1..2^30 before it is used as an int, so a zero size still gives
    // a one-pixel target.
    int ws = std::max<int>(1, static_cast<int>(std::min<uint32_t>(f.input.hardwareWidth, 1u << 30)));
    int hs = std::max<int>(1, static_cast<int>(std::min<uint32_t>(f.input.hardwareHeight, 1u << 30)));
    if (f.scale < 0.999f) {
        ws = std::min(ws, f.size.width);
        hs = std::min(hs, f.size.height);
    }
    // 16 bits: the smoothing and the reveal's trail are exponential decays,
    // which in 8 bits stall where one more step rounds back to the stored
    // value, leaving part of the look on a picture that stopped moving.
    const auto change = size_.ensure(ws, hs, stabilised_.exists(), [&] {
        // The reveal goes with the old size and is created again below only if it is wanted.
        reveal_.release();
        return stabilised_.recreate(ws, hs, GL_RGBA16);
    });
    if (change == pipeline::TargetSize::Change::Failed) return {f.input.handle, revealTexture()};
    if (change == pipeline::TargetSize::Change::Made) {
        stabilised_.warmup = 2;
        reveal_.warmup = 2;
    }

    bool runReveal = false;
    if (p.reveal && revealProgram_.ensure(shaders::passthroughVertex(), glsl::reveal_pass)) {
        // One channel: the history is all that is read, by this pass and the
        // main pass. It starts cleared: the reveal reads it even while
        // warming up, and stale memory would show as a ghost.
        if (!reveal_.exists() && reveal_.recreate(ws, hs, GL_R16)) reveal_.warmup = 2;
        runReveal = reveal_.exists();
    }

    // amin is what the retained share leaves over: an edgeSmooth of 0.8 passes 0.72 to retained(),
    // and even 1.0 passes no more than 0.9.
    const float amin = 1.0f - pipeline::retained(0.9f * p.edgeSmooth, f.previousDt);
    const float warm = stabilised_.warm();
    const pipeline::RenderTarget* picture = stabilised_.beginWrite();
    if (picture == nullptr) return {f.input.handle, revealTexture()};
    pipeline::drawPass(*f.quad, stabiliseProgram_, *picture,
                       {{0, f.input.handle}, {1, stabilised_.latest().texture()}}, [&](ffgl::Program& program) {
                           program.setInt("inputTexture", 0);
                           program.setInt("prevTex", 1);
                           program.setFloat("amin", amin);
                           program.setFloat("warm", warm);
                       });
    stabilised_.endWrite();
    // Taken after endWrite, so latest is the picture just drawn and previous the one it was
    // blended from.
    const GLuint previous = stabilised_.previous()->texture();
    const GLuint current = stabilised_.latest().texture();

    const pipeline::RenderTarget* trail = runReveal ? reveal_.beginWrite() : nullptr;
    if (trail != nullptr) {
        const float decay = pipeline::retained(std::clamp(p.motionDecay, 0.0f, 0.999f), f.previousDt);
        // Higher sensitivity lowers the threshold: 0.14 at 0, 0.074 at 0.6 and 0.03 at 1.
        const float thr = 0.14f - 0.11f * p.motionSens;
        // The reveal compares two smoothed pictures, so it counts as warm only when both histories
        // are past their warm-up.
        const float revealWarm = reveal_.warmup <= 0 && stabilised_.warmup <= 0 ? 1.0f : 0.0f;
        pipeline::drawPass(*f.quad, revealProgram_.program(), *trail,
                           {{0, current}, {1, previous}, {2, reveal_.latest().texture()}},
                           [&](ffgl::Program& program) {
                               program.setInt("curTex", 0);
                               program.setInt("prevTex", 1);
                               program.setInt("histTex", 2);
                               program.setVec2("texel", 1.0f / static_cast<float>(ws), 1.0f / static_cast<float>(hs));
                               program.setFloat("thr", thr);
                               program.setFloat("decay", decay);
                               program.setFloat("warm", revealWarm);
                           });
        reveal_.endWrite();
        reveal_.finish();
    }
    // The picture before this one was read by the reveal alone.
    stabilised_.finish();
    return {current, revealTexture()};
}

}  // namespace zt::stages
