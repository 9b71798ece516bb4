// What instantiation and a steady frame cost, through the headless host:
// shader compiles of a second instance, GL objects and heap allocations per
// steady frame, and the frame time of the effect next to a one-tap
// pass-through at common sizes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gl_call_counter.h"
#include "heap_counter.h"
#include "host/host.h"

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

// Warm-up frames, then timed frames with glFinish so the work is counted.
FrameCost measureFrames(zt::host::Session& session, const zt::host::PluginLibrary& plugin, int width, int height,
                        int frames) {
    const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    void* instance = session.instantiate(viewport);
    if (instance == nullptr) {
        std::fprintf(stderr, "instantiation failed\n");
        std::exit(1);
    }
    zt::host::Texture input = zt::host::uploadPicture(zt::media::testPattern(width, height));
    zt::host::RenderTarget out(width, height);
    double time = 0.0;
    for (int i = 0; i < 5 + frames; ++i) {
        plugin.setTime(instance, i / 60.0);
        if (i == 5) {
            zt::bench::installGLCallCounter();
            zt::bench::setHeapCounting(true);
        }
        Clock::time_point start = Clock::now();
        session.process(instance, out, viewport, {input.record()});
        glFinish();
        if (i >= 5) time += msSince(start);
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
        FrameCost e = measureFrames(session, *effect, w, h, 30);
        FrameCost p = measureFrames(baseline, *passthrough, w, h, 30);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::printf("  %-11s %12.2f %12.2f %8.2f %14ld %14ld\n", size, e.msPerFrame, p.msPerFrame,
                    e.msPerFrame / p.msPerFrame, e.objects, e.allocations);
    }
    for (const std::string& v : session.contractViolations()) std::printf("contract: %s\n", v.c_str());
    return session.contractViolations().empty() ? 0 : 1;
}
