// The framework every effect of the family derives from: it appends the
// shared parameters, assembles the effect's programs around its GLSL, and
// runs the frame's passes around the effect's own draw.
#pragma once

#include <string>

#include "ffgl/ffglqs.h"
#include "ffgl/program.h"
#include "diagnostics/perf_log.h"
#include "ffgl/scopes.h"
#include "pipeline/render_target.h"
#include "pipeline/target_pool.h"
#include "plugin/clocks.h"

class FXBase : public ffglqs::Effect {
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

    // What the set-up derived, for inspection by tests and tools.
    bool UsesFrameworkMotion() const { return frameworkMotion_; }
    bool UsesGenericInertia() const { return genericInertia_; }
    int GetAutoMaterialRow() const { return autoMaterialRow_; }
    const std::string& GetMainSource() const { return mainSource_; }
    const std::string& GetPreSource() const { return preSource_; }
    const std::string& GetStateSource() const { return stateSource_; }
    // Current entry of debris state pair k (0..3), 0 before it exists; lets
    // tests read and seed the pieces the GPU keeps.
    GLuint DebrisStateTexture(int k) const { return debrisState_[k & 3][debrisIndex_].texture(); }

protected:
    // Called once, at the end of the effect's constructor, after the effect
    // registered its own parameters.
    void SetupFramework(const char* effectText, bool make3D, int autoMaterialRow, int scopeKind);

    // Optional services; call before SetupFramework.
    // Up to four past frames as echoTex0..3, newest first; a larger count is
    // clamped to the four slots there are.
    void EnableHistory(int count, float scale, float interval);
    // fxPre drawn into a smaller float target, read as preTex.
    void EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight);
    // fxState updating a float memory passesPerFrame times a frame, read as
    // stateTex.
    void EnableState(float scale, int passesPerFrame);

    bool overlay_ = false;

private:
    struct FrameSetup;

    float ParamValue(const char* name, float fallback) const;
    // A program compiled on first use; a failure latches until GL is released.
    bool LazyProgram(ffgl::Program& program, bool& latch, const char* fragment);

    bool AllocateFieldTargets(int width, int height);
    GLuint StabiliseStage(const ffgl::TextureRecord& input, const FrameSetup& frame);
    void FieldStage(GLuint frameInput, const FrameSetup& frame);
    void EchoStage(GLuint frameInput, const FrameSetup& frame);
    void PreStage(GLuint frameInput, const FrameSetup& frame);
    void StateStage(GLuint frameInput, const FrameSetup& frame);
    // Field, pre and clock bindings the pre and state programs share.
    void BindServiceInputs(ffgl::Program& program, ffgl::ScopedTextures& textures, GLuint frameInput,
                           const FrameSetup& frame);
    void MainPass(GLuint frameInput, const FrameSetup& frame, zt::RenderTarget* canvas);
    // Debris: compiles its programs, acquires its canvas and creates its
    // state on first need; false sends the frame on without debris.
    bool AllocateDebrisResources(int width, int height);
    void DebrisPasses(const FrameSetup& frame, int materialRow);
    void ReleaseDebrisState();
    void Blit(const FrameSetup& frame);

    int autoMaterialRow_ = 0;
    bool frameworkMotion_ = false;
    bool genericInertia_ = false;
    bool preEnabled_ = false;
    bool stateEnabled_ = false;

    int historyCount_ = 0;
    float historyScale_ = 0.5f;
    float historyInterval_ = 0.1f;
    float preScale_ = 0.5f;
    double prePixelBudget_ = 1036800.0;
    int preFixedWidth_ = 0;
    int preFixedHeight_ = 0;
    float stateScale_ = 1.0f;
    int statePassesPerFrame_ = 1;

    std::string mainSource_;
    std::string preSource_;
    std::string stateSource_;

    ffgl::Program preProgram_;
    ffgl::Program stateProgram_;
    ffgl::Program echoProgram_;
    ffgl::Program maskProgram_;
    ffgl::Program blurProgram_;
    ffgl::Program motionProgram_;
    ffgl::Program physicsProgram_;
    ffgl::Program stabiliseProgram_;
    ffgl::Program maskSmoothProgram_;
    ffgl::Program inertiaProgram_;
    ffgl::Program revealProgram_;
    ffgl::Program blitProgram_;
    bool revealLatch_ = false;
    bool blitLatch_ = false;

    // Field grid: the analysis textures every pass and effect reads.
    int fieldWidth_ = 0;
    int fieldHeight_ = 0;
    zt::RenderTarget rawMask_;
    zt::RenderTarget blurScratch_;
    zt::TargetPair mask_{{}, 0, 2};
    zt::TargetPair motion_;
    zt::TargetPair physics_;   // its index and warm-up also drive the spring
    zt::RenderTarget spring_[2];
    zt::RenderTarget inertiaField_;

    // Stabilisation stage at the input's size, and the motion reveal.
    zt::TargetPair stabilised_{{}, 0, 2};
    zt::TargetPair reveal_{{}, 0, 2};
    int stabilisedWidth_ = 0;
    int stabilisedHeight_ = 0;
    bool stageRunning_ = false;
    bool revealRunning_ = false;

    zt::SharedTargetSlot scaledCanvas_;
    zt::PerfLog perfLog_;

    // Debris: 96 pieces in four 96x1 float state pairs and an atlas pair,
    // all flipping with one index.
    ffgl::Program debrisSimProgram_;
    ffgl::Program debrisAtlasProgram_;
    ffgl::Program debrisRenderProgram_;
    bool debrisLatch_ = false;
    zt::SharedTargetSlot debrisCanvas_;
    int debrisCanvasWidth_ = 0;
    int debrisCanvasHeight_ = 0;
    zt::RenderTarget debrisState_[4][2];
    zt::RenderTarget atlas_[2];
    int debrisIndex_ = 0;
    uint32_t debrisFrame_ = 0;
    float particleClock_ = 0.0f;

    // Echo ring, pre target and state memory.
    zt::RenderTarget echo_[4];
    int echoWidth_ = 0;
    int echoHeight_ = 0;
    int echoWrite_ = 0;
    double echoTimes_[4] = {0.0, 0.0, 0.0, 0.0};
    double lastEcho_ = -1.0;
    zt::RenderTarget pre_;
    int preWidth_ = 0;
    int preHeight_ = 0;
    zt::TargetPair state_;
    int stateWidth_ = 0;
    int stateHeight_ = 0;
    double lastStateTime_ = -1.0;
    float stateStep_ = 1.0f / 60.0f;

    zt::BarClock barClock_;
    zt::FrameInterval frameInterval_;
};
