// Per-stage cost of a frame at common output sizes. A software GPU gives no
// usable timer queries, so every draw the plugin makes is timed on the CPU
// with glFinish around it and booked to its stage, recognised by the target
// size and the uniforms of the program drawing. The input is the built-in
// footage on its wall; at 1920x1080 the field stage's passes are also timed
// one by one.
//
//   stage_bench EFFECT_PLUGIN PASSTHROUGH_PLUGIN [FRAMES]
#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "diagnostics/pass_stages.h"
#include "draw_timer.h"
#include "gl_call_counter.h"
#include "heap_counter.h"
#include "host/host.h"
#include "media/footage.h"

namespace {

using Clock = std::chrono::steady_clock;
using zt::diagnostics::PassStage;
using zt::diagnostics::passStageName;

// Draws recognised as no stage of the plugin's.
constexpr const char* kOther = "other";

// The field grid's width, and that of the targets holding four of its
// columns per texel.
constexpr int kGridColumns = 480;
constexpr int kQuadColumns = (kGridColumns + 3) / 4;

std::string stageOf() {
    if (zt::bench::blitting()) return passStageName(PassStage::Debris);
    int w = 0, h = 0;
    zt::bench::currentViewport(w, h);
    auto has = zt::bench::currentProgramHas;
    if (w == 96 && h == 1) return passStageName(PassStage::Debris);
    if (w == 384 && h == 256) return passStageName(PassStage::Debris);
    if (has("atlasTex") || has("tileSize")) return passStageName(PassStage::Debris);
    if (has("fxInertiaPre") || has("beatClock")) return passStageName(PassStage::Main);
    if (has("fxTex")) return passStageName(PassStage::Debris);
    if (w == kGridColumns || w == kQuadColumns) return passStageName(PassStage::Fields);
    if (has("histTex") || has("amin")) return passStageName(PassStage::Stab);
    if (has("src")) return passStageName(PassStage::Blit);
    return kOther;
}

// The field stage's passes one by one, named by what their programs read.
std::string fieldPassOf() {
    int w = 0, h = 0;
    zt::bench::currentViewport(w, h);
    if (w != kGridColumns && w != kQuadColumns) return "";
    auto has = zt::bench::currentProgramHas;
    if (has("lumaKey")) return "mask";
    if (has("amin")) return "mask smooth";
    if (has("deviation")) return "inertia low pass";
    // The blurs write four columns per texel; the inertia field pass lays
    // the low pass out one column per texel.
    if (has("firstTex") || has("src")) return w == kQuadColumns ? "mask blur" : "inertia low pass";
    if (has("diffTex")) return "physics";
    if (has("physVTex")) return "differences";
    return "other";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EFFECT_PLUGIN PASSTHROUGH_PLUGIN [FRAMES]\n", argv[0]);
        return 2;
    }
    const int frames = argc > 3 ? std::atoi(argv[3]) : 5;
    std::string error;
    auto context = zt::host::GLContext::create(error);
    auto plugin = context ? zt::host::PluginLibrary::open(argv[1], error) : nullptr;
    auto baseline = plugin ? zt::host::PluginLibrary::open(argv[2], error) : nullptr;
    if (!baseline) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    zt::host::Session session(*context, *plugin);
    zt::host::Session baselineSession(*context, *baseline);
    const char* const stages[] = {passStageName(PassStage::Stab), passStageName(PassStage::Fields),
                                  passStageName(PassStage::Main), passStageName(PassStage::Blit),
                                  passStageName(PassStage::Debris), kOther};
    std::printf("mean ms per frame over %d frames after 3 warm-up frames, default parameters, built-in footage\n", frames);
    std::printf("%-11s", "size");
    for (const char* s : stages) std::printf(" %9s", s);
    std::printf(" %9s %9s %8s %6s %6s %9s %8s\n", "sum", "frame", "fr/main", "GLobj", "allocs", "one-tap", "main/1t");
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        void* instance = session.instantiate(viewport);
        zt::host::Texture input = zt::host::uploadPicture(zt::media::footageFrame(w, h, 1.0, zt::media::Background::Textured));
        zt::host::RenderTarget out(w, h);
        std::map<std::string, double> stageMs;
        double frameMs = 0.0;
        for (int i = 0; i < 3 + frames; ++i) {
            plugin->setTime(instance, i / 60.0);
            if (i == 3) {
                zt::bench::timeDraws(stageOf, &stageMs);
                zt::bench::installGLCallCounter();
                zt::bench::setHeapCounting(true);
            }
            Clock::time_point start = Clock::now();
            session.process(instance, out, viewport, {input.record()});
            glFinish();
            if (i >= 3) frameMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        zt::bench::timeDraws(stageOf, nullptr);
        zt::bench::setHeapCounting(false);
        const long objects = zt::bench::glCallCounts().objects;
        const long allocations = zt::bench::heapAllocations();

        // The pass-through baseline: one textured quad per frame.
        void* one = baselineSession.instantiate(viewport);
        double oneMs = 0.0;
        for (int i = 0; i < 3 + frames; ++i) {
            Clock::time_point start = Clock::now();
            baselineSession.process(one, out, viewport, {input.record()});
            glFinish();
            if (i >= 3) oneMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        baselineSession.deinstantiate(one);
        baselineSession.setBinding(zt::host::HostBinding{});
        double sum = 0.0;
        std::printf("%4dx%-6d", w, h);
        for (const char* s : stages) {
            std::printf(" %9.1f", stageMs[s] / frames);
            sum += stageMs[s] / frames;
        }
        const double mainMs = stageMs[passStageName(PassStage::Main)] / frames;
        std::printf(" %9.1f %9.1f %8.2f %6ld %6ld %9.1f %8.1f\n", sum, frameMs / frames, (frameMs / frames) / mainMs,
                    objects, allocations, oneMs / frames, mainMs / (oneMs / frames));

        if (w == 1920) {
            std::map<std::string, double> passMs;
            zt::bench::timeDraws(fieldPassOf, &passMs);
            for (int i = 0; i < frames; ++i) {
                session.process(instance, out, viewport, {input.record()});
                glFinish();
            }
            zt::bench::timeDraws(fieldPassOf, nullptr);
            std::printf("  field passes at 1920x1080, ms per frame:");
            for (const auto& [name, ms] : passMs) {
                if (!name.empty()) std::printf(" %s %.1f;", name.c_str(), ms / frames);
            }
            std::printf("\n");
            // Render_Scale changes allocate only when the render size changes.
            const uint32_t scaleIndex = zt::host::ParameterTable::read(*plugin).indexOf("Render_Scale").value_or(~0u);
            std::printf("  Render_Scale at 1920x1080, GL objects created per frame:");
            for (float option : {3.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f}) {
                plugin->setParameter(instance, scaleIndex, option);
                zt::bench::installGLCallCounter();
                session.process(instance, out, viewport, {input.record()});
                std::printf(" %s=%ld", option == 3.0f ? "50%" : option == 2.0f ? "75%" : option == 1.0f ? "Full" : "Auto",
                            zt::bench::glCallCounts().objects);
            }
            std::printf("\n");
        }
        session.deinstantiate(instance);
        session.setBinding(zt::host::HostBinding{});
    }
    for (const std::string& v : session.contractViolations()) std::printf("contract: %s\n", v.c_str());
    return 0;
}
