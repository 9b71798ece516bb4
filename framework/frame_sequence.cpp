// One frame of an effect: the parameters read once, then the stages in their
// fixed order around the effect's own draw. Each pass restores the bindings
// and the viewport it changed.
#include <cmath>

#include "debris/materials.h"
#include "diagnostics/pass_timing.h"
#include "framework/framework_params.h"
#include "framework/fx_base.h"

namespace zt::framework {

namespace {

float valueOr(const ffglqs::Param* p, float fallback) { return p ? p->value() : fallback; }

}  // namespace

pipeline::FrameParams FXBase::readParams() const {
    const Params& q = params_;
    pipeline::FrameParams p;
    // No scope parameter: the person rules apply and the mask mode stays.
    const float scope = valueOr(q.scope, static_cast<float>(kPerson));
    p.person = scope >= 0.5f;
    p.maskMode = valueOr(q.maskSource, static_cast<float>(kAlphaMask));
    if (scope < 0.5f) p.maskMode = 2.0f;
    p.lumaKey = valueOr(q.lumaKey, 0.12f);
    p.edgeSmooth = valueOr(q.edgeSmooth, 0.8f);
    p.reveal = frameworkMotion_ && valueOr(q.motionMode, static_cast<float>(kNoMotion)) > 0.5f &&
               valueOr(q.motion, 1.0f) > 0.001f;
    p.motionSens = valueOr(q.motionSens, 0.6f);
    p.motionDecay = valueOr(q.motionDecay, 0.92f);
    // The spring and the pieces keep their state from frame to frame: one
    // NaN drive would stay in them for good, so it drives nothing.
    const float inertia = valueOr(q.inertia, 1.0f);
    p.inertia = std::isfinite(inertia) ? inertia : 0.0f;
    p.materialRow = debris::materialRow(valueOr(q.material, static_cast<float>(kMaterialNone)), autoMaterialRow_);
    p.debris = valueOr(q.debris, 0.0f);
    p.collide = valueOr(q.collide, 1.0f);
    p.ground = valueOr(q.ground, 1.0f);
    p.renderScale = renderScaleChoice(valueOr(q.renderScale, static_cast<float>(kScaleAuto)));
    p.hasDelay = q.delay != nullptr;
    p.delay = valueOr(q.delay, 0.0f);
    return p;
}

FFResult FXBase::Render(ffgl::ProcessRecord* frame) {
    if (frame == nullptr || frame->numInputTextures == 0 || frame->inputTextures == nullptr ||
        frame->inputTextures[0] == nullptr) {
        return ffgl::kFailure;
    }
    const ffgl::TextureRecord& input = *frame->inputTextures[0];
    // A zero hardware size would make the picture's share of its texture
    // infinite or NaN in every pass.
    if (input.hardwareWidth == 0 || input.hardwareHeight == 0) return ffgl::kFailure;

    pipeline::FrameContext f;
    f.plugin = this;
    f.quad = &quad;
    f.input = input;
    f.maxU = static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth);
    f.maxV = static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight);
    f.grid = pipeline::FieldGrid::forViewport(viewport().width, viewport().height);
    const auto fieldTargets = fields_->allocate(f.grid);
    if (fieldTargets == pipeline::TargetSize::Change::Failed) return ffgl::kFailure;
    // New physics targets start from rest: the next interval is the default.
    if (fieldTargets == pipeline::TargetSize::Change::Made) frameInterval_.restart();

    f.params = readParams();
    glGetIntegerv(GL_VIEWPORT, f.host);
    perfLog_.frameStart();
    f.scale = pipeline::renderScale(f.host[2], f.host[3], f.params.renderScale);
    f.size = pipeline::renderSize(f.host[2], f.host[3], f.scale);
    // At every size: a kernel dense enough to average the displacement's
    // bands costs too much per pixel.
    f.inertiaPre = genericInertia_ && f.params.inertia > 0.0f;
    f.hostTime = hostTime();
    // The stabiliser, mask smoothing and motion step with the interval of
    // the frame before; the physics and debris with this frame's.
    f.previousDt = frameInterval_.value();
    f.dt = frameInterval_.measure(f.hostTime);
    // Passes before the main pass see the bar count without advancing it.
    f.beatClock = barClock_.peek(barPhase());

    using diagnostics::PassStage;
    diagnostics::passPoint(PassStage::Stab);
    const stages::StabiliseStage::Output stabilised = stabilise_->run(f);
    f.frameInput = stabilised.frameInput;
    f.reveal = stabilised.reveal;
    diagnostics::passPoint(PassStage::Fields);
    f.fields = fields_->run(f);
    HookAfterFields();
    diagnostics::passPoint(PassStage::Hist);
    f.echo = echo_->run(f);
    diagnostics::passPoint(PassStage::Pre);
    f.pre = preStage_->run(f);
    diagnostics::passPoint(PassStage::State);
    f.state = stateStage_->run(f);

    diagnostics::passPoint(PassStage::Main);
    // The main pass draws into the debris canvas when debris runs, else into
    // the scaled canvas below full scale, else straight into the host's.
    bool debris = false;
    if (f.params.materialRow >= 0 && f.params.debris > 0.001f) {
        f.canvas = debris_->canvas(f);
        debris = f.canvas != nullptr;
    }
    f.debrisCanvas = debris;
    // A stage not drawn with this frame counts towards giving its targets back.
    if (!debris) debris_->idle(f);
    const bool scaled = !debris && f.scale < 0.999f;
    if (scaled) f.canvas = blit_->canvas(f);
    if (!scaled || f.canvas == nullptr) blit_->idle(f);
    f.beatClock = barClock_.step(barPhase());
    main_->run(f);
    diagnostics::passPoint(PassStage::Blit);
    if (f.canvas != nullptr && !debris) blit_->run(f);
    diagnostics::passPoint(PassStage::Debris);
    if (debris) debris_->run(f);

    diagnostics::passReport();
    perfLog_.frameEnd(f.host[2], f.host[3], f.scale);
    return ffgl::kSuccess;
}

}  // namespace zt::framework
