// The framework every effect of the family derives from: it appends the
// shared parameters, assembles the effect's programs around its GLSL, owns
// the frame's stages and runs them in their fixed order around the effect's
// own draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debris/debris_stage.h"
#include "diagnostics/perf_log.h"
#include "ffgl/ffglqs.h"
#include "framework/clocks.h"
#include "pipeline/frame_context.h"
#include "pipeline/stage.h"
#include "pipeline/stages/blit_stage.h"
#include "pipeline/stages/echo_stage.h"
#include "pipeline/stages/field_stage.h"
#include "pipeline/stages/main_pass.h"
#include "pipeline/stages/pre_stage.h"
#include "pipeline/stages/stabilise_stage.h"
#include "pipeline/stages/state_stage.h"

namespace zt::framework {

class FXBase : public ffglqs::Effect, private pipeline::MainDrawHooks {
public:
    FXBase();
    ~FXBase() override;

    FFResult Init() override;
    FFResult Render(ffgl::ProcessRecord* frame) override;
    void Clean() override;

    // Points where an effect adds work to the frame; empty by default.
    virtual void HookBeforeMainDraw() {}
    virtual void HookAfterMainDraw() {}
    virtual void HookAfterFields() {}
    virtual void HookBrandBind(GLuint /*mainProgram*/) {}
    virtual void HookBrandUnbind() {}

    // What the set-up derived, for inspection by tests.
    bool usesFrameworkMotion() const { return frameworkMotion_; }
    bool usesGenericInertia() const { return genericInertia_; }
    int autoMaterialRow() const { return autoMaterialRow_; }
    const std::string& mainSource() const { return mainSource_; }
    const std::string& preSource() const { return preSource_; }
    const std::string& stateSource() const { return stateSource_; }
    // Current entry of debris state pair k (0..3), 0 before it exists; lets
    // tests read and seed the pieces the GPU keeps.
    GLuint debrisStateTexture(int k) const { return debris_ ? debris_->stateTexture(k) : 0; }
    // What the last debris render pass read (nothing before one ran).
    debris::DebrisStage::RenderInputs debrisRenderInputs() const {
        return debris_ ? debris_->lastRenderInputs() : debris::DebrisStage::RenderInputs{};
    }

protected:
    // Called once, at the end of the effect's constructor, after the effect
    // registered its own parameters.
    void setupFramework(const char* effectText, bool make3D, int autoMaterialRow, int scopeKind);

    // Optional services; call before SetupFramework.
    // Up to four past frames as echoTex0..3, newest first; a larger count is
    // clamped to the four slots there are.
    void EnableHistory(int count, float scale, float interval);
    // fxPre drawn into a smaller float target, read as preTex.
    void EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight);
    // fxState updating a float memory passesPerFrame times a frame, read as
    // stateTex.
    void EnableState(float scale, int passesPerFrame);

    // Switches the brand kit's screen logo and the two brand hooks on.
    bool overlay_ = false;

private:
    // The framework's parameters, found once at set-up.
    struct Params {
        const ffglqs::Param* motionMode = nullptr;
        const ffglqs::Param* motion = nullptr;
        const ffglqs::Param* motionSens = nullptr;
        const ffglqs::Param* motionDecay = nullptr;
        const ffglqs::Param* debris = nullptr;
        const ffglqs::Param* collide = nullptr;
        const ffglqs::Param* ground = nullptr;
        const ffglqs::Param* material = nullptr;
        const ffglqs::Param* edgeSmooth = nullptr;
        const ffglqs::Param* inertia = nullptr;
        const ffglqs::Param* scope = nullptr;
        const ffglqs::Param* maskSource = nullptr;
        const ffglqs::Param* lumaKey = nullptr;
        const ffglqs::Param* renderScale = nullptr;
        const ffglqs::Param* delay = nullptr;  // the effect's own, if it has one
    };

    pipeline::FrameParams readParams() const;
    void beforeMainDraw(unsigned mainProgram) override;
    void afterMainDraw() override;

    int autoMaterialRow_ = 0;
    bool frameworkMotion_ = false;
    bool genericInertia_ = false;
    int historyCount_ = 0;
    float historyScale_ = 0.5f;
    float historyInterval_ = 0.1f;
    stages::PreConfig pre_;
    stages::StateConfig state_;

    std::string mainSource_;
    std::string preSource_;
    std::string stateSource_;
    Params params_;

    // The stages, made at set-up; `stages_` lists them in frame order for
    // initialisation and release.
    std::unique_ptr<stages::StabiliseStage> stabilise_;
    std::unique_ptr<stages::FieldStage> fields_;
    std::unique_ptr<stages::EchoStage> echo_;
    std::unique_ptr<stages::PreStage> preStage_;
    std::unique_ptr<stages::StateStage> stateStage_;
    std::unique_ptr<stages::MainPass> main_;
    std::unique_ptr<stages::BlitStage> blit_;
    std::unique_ptr<debris::DebrisStage> debris_;
    std::vector<pipeline::Stage*> stages_;

    diagnostics::PerfLog perfLog_;
    BarClock barClock_;
    FrameInterval frameInterval_;
};

}  // namespace zt::framework
