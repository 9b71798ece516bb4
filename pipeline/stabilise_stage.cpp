// The stabilisation stage: the input's alpha smoothed over time, which then
// stands in for the input, and the motion-reveal history beside it.
#include <algorithm>

#include "glsl_texts.h"
#include "pipeline/frame_state.h"
#include "pipeline/pass.h"

// Returns the texture later stages use as their input: the new stabilised entry, or the untouched
// input handle when the stage is off or its targets cannot be made. The smoothing also runs for
// the reveal alone, because the reveal compares two successive stabilised frames.
GLuint FXBase::StabiliseStage(const ffgl::TextureRecord& input, const FrameSetup& f) {
    const ffglqs::Param* scope = GetParam("Scope");
    const bool person = scope == nullptr || scope->GetValue() >= 0.5f;
    const float edgeSmooth = ParamValue("Edge_Smooth", 0.8f);
    const bool smooth = edgeSmooth > 0.001f;
    const bool reveal =
        frameworkMotion_ && ParamValue("Motion_Mode", 0.0f) > 0.5f && ParamValue("Motion", 1.0f) > 0.001f;

    // Dropping both flags makes the next active frame set the warm-up counts again, so a history
    // left from before the pause is not blended in.
    if (!((person && smooth) || reveal)) {
        stageRunning_ = false;
        revealRunning_ = false;
        return input.handle;
    }
    if (!stageRunning_) {
        stabilised_.warmup = 2;
        reveal_.warmup = 2;
    }
    if (reveal && !revealRunning_) reveal_.warmup = 2;
    revealRunning_ = reveal;
    stageRunning_ = true;

    // The cap at 2^30 comes before the cast, so a huge unsigned size cannot turn into a negative
    // int; the lower bound turns a zero size into 1.
    int ws = std::max<int>(1, static_cast<int>(std::min<uint32_t>(input.hardwareWidth, 1u << 30)));
    int hs = std::max<int>(1, static_cast<int>(std::min<uint32_t>(input.hardwareHeight, 1u << 30)));
    // Below full scale the render size only ever shrinks the target: a 1920 wide input rendered at
    // 960 gives 960, while a 640 wide input stays at 640.
    if (f.scale < 0.999f) {
        ws = std::min(ws, f.size.width);
        hs = std::min(hs, f.size.height);
    }
    // The reveal shares this size, so it is released here and made again below when wanted. The
    // stored size is zeroed before the attempt, so a failure does not leave the old size recorded.
    if (!stabilised_.exists() || ws != stabilisedWidth_ || hs != stabilisedHeight_) {
        reveal_.release();
        stabilisedWidth_ = 0;
        stabilisedHeight_ = 0;
        if (!stabilised_.recreate(ws, hs, GL_RGBA16)) {
            stabilised_.release();
            return input.handle;
        }
        stabilisedWidth_ = ws;
        stabilisedHeight_ = hs;
        stabilised_.warmup = 2;
        reveal_.warmup = 2;
    }

    bool runReveal = false;
    if (reveal && LazyProgram(revealProgram_, revealLatch_, zt::glsl::reveal_pass)) {
        if (!reveal_.exists()) {
            if (reveal_.recreate(ws, hs, GL_RGBA16)) {
                // The reveal reads its history even while warming up; a
                // cleared start keeps stale memory from showing as a ghost.
                reveal_.entry[0].clear();
                reveal_.entry[1].clear();
                reveal_.warmup = 2;
            } else {
                reveal_.release();
            }
        }
        runReveal = reveal_.exists();
    }

    // The previous frame's interval: this frame's is measured later.
    const float dt = frameInterval_.value();
    // amin is the least share of a change that is taken. At the default of 0.8 the share handed to
    // retained() is 0.72; the factor 0.9 keeps it below 1 even at a setting of 1.
    const float amin = 1.0f - zt::retained(0.9f * edgeSmooth, dt);
    const float warm = stabilised_.warm();
    zt::drawPass(quad, stabiliseProgram_, stabilised_.other(), {{0, input.handle}, {1, stabilised_.current().texture()}},
                 [&](ffgl::Program& p) {
                     p.setInt("inputTexture", 0);
                     p.setInt("prevTex", 1);
                     p.setFloat("amin", amin);
                     p.setFloat("warm", warm);
                 });
    // Must be read before advance(), after which current() names the entry just drawn. The reveal
    // needs both.
    const GLuint previous = stabilised_.current().texture();
    stabilised_.advance();
    const GLuint current = stabilised_.current().texture();

    if (runReveal) {
        const float decayPerSixtieth = std::clamp(ParamValue("Motion_Decay", 0.92f), 0.0f, 0.999f);
        const float decay = zt::retained(decayPerSixtieth, dt);
        // More sensitivity lowers the threshold: 0 gives 0.14, the default 0.6 gives 0.074 and 1
        // gives 0.03.
        const float thr = 0.14f - 0.11f * ParamValue("Motion_Sens", 0.6f);
        // The reveal also reads the previous stabilised frame, so it counts as warm only once both
        // histories are.
        const float revealWarm = reveal_.warmup <= 0 && stabilised_.warmup <= 0 ? 1.0f : 0.0f;
        zt::drawPass(quad, revealProgram_, reveal_.other(),
                     {{0, current}, {1, previous}, {2, reveal_.current().texture()}}, [&](ffgl::Program& p) {
                         p.setInt("curTex", 0);
                         p.setInt("prevTex", 1);
                         p.setInt("histTex", 2);
                         p.setVec2("texel", 1.0f / static_cast<float>(ws), 1.0f / static_cast<float>(hs));
                         p.setFloat("thr", thr);
                         p.setFloat("decay", decay);
                         p.setFloat("warm", revealWarm);
                     });
        reveal_.advance();
    }
    return current;
}
