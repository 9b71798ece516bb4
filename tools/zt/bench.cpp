#include "tools/zt/bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "media/footage.h"
#include "tools/zt/args.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/outputs.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/progress.h"

namespace zt::cli {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void addStages(std::vector<StageTime>& sum, const std::vector<StageTime>& frame) {
    if (sum.empty()) {
        sum = frame;
        return;
    }
    for (size_t i = 0; i < sum.size() && i < frame.size(); ++i) {
        sum[i].gpuMs += frame[i].gpuMs;
        sum[i].wallMs += frame[i].wallMs;
    }
}

// Runs warm-up and measured frames of the built-in footage through `host` at
// one size, with `sets` applied once.
BenchFigures measure(PluginHost& host, const BenchOptions& o, const std::vector<std::string>& sets, Size size,
                     Progress& progress, long& done) {
    host.start(size.width, size.height);
    const std::vector<Setting> settings = parseSettings(host.parameters(), sets, {});
    applySettings(host.plugin(), host.instance(), settings, 0.0);
    BenchFigures f;
    f.plugin = host.name();
    f.path = host.plugin().path();
    f.width = size.width;
    f.height = size.height;
    StageClock stageClock;
    for (int i = 0; i < o.warmup + o.frames; ++i) {
        if (interrupted()) throw failure("interrupted");
        const double seconds = i / o.fps;
        const Clock::time_point start = Clock::now();
        const Frame source =
            frameFromPicture(media::footageFrame(size.width, size.height, seconds, media::Background::Textured));
        const double footageMs = msSince(start);
        host.setClock(seconds, 120.0f, 0.0f);
        FrameTimes t;
        stageClock.begin();
        host.process(source, &t);
        const std::vector<StageTime> stages = stageClock.end();
        progress.update(++done);
        if (i < o.warmup) continue;
        f.frameMs += t.callMs + t.finishMs;
        f.callMs += t.callMs;
        f.callCpuMs += t.callCpuMs;
        f.footageMs += footageMs;
        f.uploadMs += t.uploadMs;
        f.readbackMs += t.readbackMs;
        f.checkMs += t.checkMs;
        addStages(f.stages, stages);
    }
    const double n = o.frames;
    for (double* v : {&f.frameMs, &f.callMs, &f.callCpuMs, &f.footageMs, &f.uploadMs, &f.readbackMs, &f.checkMs}) {
        *v /= n;
    }
    for (StageTime& s : f.stages) {
        s.gpuMs /= n;
        s.wallMs /= n;
    }
    return f;
}

std::string sizeText(const BenchFigures& f) { return std::to_string(f.width) + "x" + std::to_string(f.height); }

void printTable(const std::vector<BenchFigures>& all, const BenchOptions& o, const std::string& renderer) {
    std::printf("zt bench: mean per frame over %d frames after %d warm-up frames, built-in footage, renderer %s\n",
                o.frames, o.warmup, renderer.c_str());
    std::printf("plugin %s (%s); baseline %s (%s)\n\n", all.front().plugin.c_str(), all.front().path.c_str(),
                all.back().plugin.c_str(), all.back().path.c_str());
    std::printf("%-10s %-8s | %10s %9s %8s %8s | %7s %8s %7s %8s | %8s %8s\n", "size", "run", "plugin fps",
                "frame ms", "call ms", "call CPU", "upload", "readback", "checks", "tool ms", "footage", "all fps");
    for (const BenchFigures& f : all) {
        std::printf("%-10s %-8s | %10.2f %9.2f %8.2f %8.2f | %7.2f %8.2f %7.2f %8.2f | %8.2f %8.2f\n",
                    sizeText(f).c_str(), f.baseline ? "baseline" : "plugin", 1000.0 / f.frameMs, f.frameMs, f.callMs,
                    f.callCpuMs, f.uploadMs, f.readbackMs, f.checkMs, f.toolMs(), f.footageMs, f.renderFps());
    }
    std::printf("\nms per frame. frame = the processFrame call plus glFinish, wall clock; call CPU = CPU time of the\n"
                "calling thread inside the call. tool = what this host adds: texture upload, read-back, GL state\n"
                "set-up and contract check. footage = making the built-in footage's picture. all fps = frame, tool\n"
                "and footage together, as zt render runs.\n");

    bool anyStages = false;
    for (const BenchFigures& f : all) anyStages = anyStages || !f.stages.empty();
    if (!anyStages) return;
    std::printf("\nstages, ms per frame: GPU = the plugin's timer queries, wall = CPU clock with glFinish around the "
                "stage\n%-8s", "stage");
    for (const BenchFigures& f : all) {
        if (!f.stages.empty()) std::printf(" | %9s GPU %7s", sizeText(f).c_str(), "wall");
    }
    std::printf("\n");
    const std::vector<StageTime>& rows = all.front().stages;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::printf("%-8s", rows[i].name.c_str());
        for (const BenchFigures& f : all) {
            if (i < f.stages.size()) std::printf(" | %13.3f %7.2f", f.stages[i].gpuMs, f.stages[i].wallMs);
        }
        std::printf("\n");
    }
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json(const std::vector<BenchFigures>& all, const BenchOptions& o, const std::string& renderer) {
    std::ostringstream j;
    j << "{\n  \"renderer\": " << jsonString(renderer) << ",\n  \"frames\": " << o.frames
      << ",\n  \"warmup\": " << o.warmup << ",\n  \"results\": [";
    for (size_t k = 0; k < all.size(); ++k) {
        const BenchFigures& f = all[k];
        j << (k ? "," : "") << "\n    {\"plugin\": " << jsonString(f.plugin) << ", \"path\": " << jsonString(f.path)
          << ", \"baseline\": " << (f.baseline ? "true" : "false") << ", \"width\": " << f.width
          << ", \"height\": " << f.height << ", \"fps\": " << 1000.0 / f.frameMs << ", \"frame_ms\": " << f.frameMs
          << ", \"call_ms\": " << f.callMs << ", \"call_cpu_ms\": " << f.callCpuMs
          << ",\n     \"tool_ms\": {\"upload\": " << f.uploadMs << ", \"readback\": " << f.readbackMs
          << ", \"checks\": " << f.checkMs << ", \"sum\": " << f.toolMs() << "}, \"footage_ms\": " << f.footageMs
          << ", \"all_fps\": " << f.renderFps() << ",\n     \"stages\": [";
        for (size_t i = 0; i < f.stages.size(); ++i) {
            j << (i ? ", " : "") << "{\"name\": " << jsonString(f.stages[i].name) << ", \"gpu_ms\": "
              << f.stages[i].gpuMs << ", \"wall_ms\": " << f.stages[i].wallMs << "}";
        }
        j << "]}";
    }
    j << "\n  ]\n}\n";
    return j.str();
}

}  // namespace

int runBench(const BenchOptions& o) {
    if (o.frames < 1 || o.warmup < 0) throw usageError("bench needs at least one measured frame");
    if (!(o.fps > 0.0)) throw usageError("the frame rate must be above 0");
    std::vector<Size> sizes;
    for (const std::string& s : o.sizes) sizes.push_back(parseSize(s));
    // Read by the plugin when it loads: switches on its stage queries.
    if (!o.json.empty()) requireWritableFolder(o.json);
    ::setenv("FX_PASS_TIMES", "1", 1);
    PluginHost plugin(o.plugin);
    PluginHost baseline(o.baseline);

    std::vector<BenchFigures> all;
    Progress progress(static_cast<long>(2 * sizes.size()) * (o.frames + o.warmup), o.quiet);
    long done = 0;
    for (const Size& size : sizes) all.push_back(measure(plugin, o, o.sets, size, progress, done));
    for (const Size& size : sizes) {
        all.push_back(measure(baseline, o, {}, size, progress, done));
        all.back().baseline = true;
    }
    progress.finish();
    for (PluginHost* host : {&plugin, &baseline}) {
        for (const std::string& v : host->contractViolations()) {
            std::fprintf(stderr, "warning: %s broke the host's GL state: %s\n", host->name().c_str(), v.c_str());
        }
    }
    printTable(all, o, plugin.renderer());
    if (!o.json.empty()) writeFileAtomically(o.json, json(all, o, plugin.renderer()));
    return kExitSuccess;
}

}  // namespace zt::cli
