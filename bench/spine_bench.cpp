// What instantiation and a steady frame cost, through the headless host:
// shader compiles of a second instance, GL objects and heap allocations per
// steady frame, and the frame time of the effect next to a one-tap
// pass-through at common sizes; then the same counts with debris on, pieces
// alive, on the walking figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl_call_counter.h"
#include "heap_counter.h"
#include "host/host.h"
#include "media/footage.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct FrameCost {
    double msPerFrame;
    long objects;
    long allocations;
};

// A frame's settings and inputs: the inputs are uploaded before counting
// starts and drawn in turn, so the host makes no texture while counting.
struct Scenario {
    std::vector<std::pair<const char*, float>> settings;  // by parameter name
    std::vector<zt::media::Picture> frames;
};

Scenario testPatternScenario(int width, int height) { return {{}, {zt::media::testPattern(width, height)}}; }

// The figure walking over transparency, keyed by its matte, sheds Sparks.
Scenario debrisScenario(int width, int height, int frames) {
    Scenario s{{{"Scope", 1.0f}, {"Material", 9.0f}, {"Debris", 1.0f}}, {}};
    for (int i = 0; i < frames; ++i) s.frames.push_back(zt::media::footageFrame(width, height, i / 60.0));
    return s;
}

// Warm-up frames, then timed frames with glFinish so the work is counted.
FrameCost measureFrames(zt::host::Session& session, const zt::host::PluginLibrary& plugin, int width, int height,
                        int warmup, int frames, const Scenario& scenario) {
    const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    void* instance = session.instantiate(viewport);
    if (instance == nullptr) {
        std::fprintf(stderr, "instantiation failed\n");
        std::exit(1);
    }
    const zt::host::ParameterTable table = zt::host::ParameterTable::read(plugin, instance);
    for (const auto& [name, value] : scenario.settings) {
        if (const auto index = table.indexOf(name)) plugin.setParameter(instance, *index, value);
    }
    std::vector<zt::host::Texture> inputs;
    for (const zt::media::Picture& frame : scenario.frames) inputs.push_back(zt::host::uploadPicture(frame));
    zt::host::RenderTarget out(width, height);
    double time = 0.0;
    for (int i = 0; i < warmup + frames; ++i) {
        plugin.setTime(instance, i / 60.0);
        if (i == warmup) {
            zt::bench::installGLCallCounter();
            zt::bench::setHeapCounting(true);
        }
        Clock::time_point start = Clock::now();
        session.process(instance, out, viewport, {inputs[static_cast<size_t>(i) % inputs.size()].record()});
        glFinish();
        if (i >= warmup) time += msSince(start);
    }
    zt::bench::setHeapCounting(false);
    FrameCost cost{time / frames, zt::bench::glCallCounts().objects, zt::bench::heapAllocations()};
    session.deinstantiate(instance);
    session.setBinding(zt::host::HostBinding{});  // the target is about to go
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EFFECT_PLUGIN PASSTHROUGH_PLUGIN\n", argv[0]);
        return 2;
    }
    // Measure real compiles, not Mesa's on-disk shader cache.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::string error;
    auto context = zt::host::GLContext::create(error);
    auto effect = context ? zt::host::PluginLibrary::open(argv[1], error) : nullptr;
    auto passthrough = effect ? zt::host::PluginLibrary::open(argv[2], error) : nullptr;
    if (!passthrough) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    zt::host::Session session(*context, *effect);
    const zt::ffgl::ViewportRecord small{0, 0, 640, 360};

    zt::bench::installGLCallCounter();
    Clock::time_point start = Clock::now();
    void* first = session.instantiate(small);
    const double firstMs = msSince(start);
    // The plugin's first instantiation initialises its GL loader, which
    // replaces the counting entry points; count again from here.
    zt::bench::installGLCallCounter();
    start = Clock::now();
    void* second = session.instantiate(small);
    const double secondMs = msSince(start);
    const long secondCompiles = zt::bench::glCallCounts().compiles;
    if (!first || !second) {
        std::fprintf(stderr, "instantiation failed\n");
        return 1;
    }
    session.deinstantiate(second);
    session.deinstantiate(first);

    std::printf("instantiation\n");
    std::printf("  first instance   %8.1f ms\n", firstMs);
    std::printf("  second instance  %8.1f ms  (%.1f %% of the first), %ld shader compiles\n", secondMs,
                100.0 * secondMs / firstMs, secondCompiles);

    zt::host::Session baseline(*context, *passthrough);
    std::printf("\nsteady frames (mean of 30 after 5 warm-up frames)\n");
    std::printf("  %-11s %12s %12s %8s %14s %14s\n", "size", "effect ms", "one-tap ms", "ratio", "GL objects", "heap allocs");
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        const Scenario pattern = testPatternScenario(w, h);
        FrameCost e = measureFrames(session, *effect, w, h, 5, 30, pattern);
        FrameCost p = measureFrames(baseline, *passthrough, w, h, 5, 30, pattern);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::printf("  %-11s %12.2f %12.2f %8.2f %14ld %14ld\n", size, e.msPerFrame, p.msPerFrame,
                    e.msPerFrame / p.msPerFrame, e.objects, e.allocations);
    }
    // Pieces are born from the third frame on; by frame 40 dozens are alive.
    std::printf("\ndebris on (Sparks, Scope Person, the walking figure; 20 frames after 40 warm-up frames)\n");
    std::printf("  %-11s %12s %14s %14s\n", "size", "effect ms", "GL objects", "heap allocs");
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1280, 720}}) {
        FrameCost e = measureFrames(session, *effect, w, h, 40, 20, debrisScenario(w, h, 60));
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::printf("  %-11s %12.2f %14ld %14ld\n", size, e.msPerFrame, e.objects, e.allocations);
    }
    for (const std::string& v : session.contractViolations()) std::printf("contract: %s\n", v.c_str());
    return session.contractViolations().empty() ? 0 : 1;
}
