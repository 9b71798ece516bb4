/*
 * Times an effect plugin against a baseline plugin on generated footage and reports means per
 * frame as tables and, if asked, as JSON. runBench checks the options, loads both hosts and
 * measures start-up, then takes each chosen scenario through all sizes with the plugin and after
 * that with the baseline, adding the switching test where the scenario wants it. Frames are drawn
 * through drawFootage, and one progress bar and frame counter are handed down through the
 * measuring functions. Start-up has to be measured first, and the tables rely on the order in
 * which runBench collects its results.
 */
#include "tools/zt/bench.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "media/footage.h"
#include "tools/zt/args.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/outputs.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/progress.h"
#include "tools/zt/system.h"

namespace zt::cli {
namespace {

using Clock = std::chrono::steady_clock;

// One run's settings: what --scenario names.
struct Scenario {
    std::string name;
    // Texts of the form "Name=value" for parseSettings. measure() gives them to the plugin only.
    std::vector<std::string> sets;
    bool transparent = false;
    // A floor, not a replacement: the larger of this and the warm-up option counts. With 24 here,
    // an option of 10 draws 24 frames and an option of 40 draws 40.
    int minimumWarmup = 0;
    // Also switch settings off and on again (measureSwitches).
    bool switches = false;
};

// Pieces with every optional stage on: the settings that hold the most.
const std::vector<std::string> kEverythingOn{"Material=Sparks", "Debris=1", "Scope=Person", "Motion Mode=1",
                                             "Studio 3D=1"};

// What the switches scenario turns off, one at a time from everything on.
const std::vector<std::vector<std::string>> kSwitchesOff{
    {"Motion Mode=0"}, {"Debris=0"}, {"Scope=Full Frame", "Motion Mode=0"}};

// The longest wait for memory to be given back, in seconds of frames.
constexpr double kLongestWaitS = 5.0;

// Expands the names asked for into runs, in the order given; "all" takes the whole table. Repeats
// are kept, so a scenario named twice runs twice, and an unknown name throws a usage error.
// "pieces" and "switches" use the transparent background whatever the option says.
std::vector<Scenario> scenarios(const BenchOptions& o) {
    const Scenario known[] = {
        {"default", {}, o.transparent, 0},
        {"sparks", {"Material=Sparks", "Debris=1"}, o.transparent, 0},
        // Pieces are born where the figure moves: enough frames for a crowd.
        {"pieces", {"Material=Sparks", "Debris=1", "Scope=Person"}, true, 24},
        {"switches", kEverythingOn, true, 24, true},
    };
    std::vector<Scenario> chosen;
    for (const std::string& name : o.scenarios) {
        bool found = false;
        for (const Scenario& k : known) {
            if (name == k.name || name == "all") {
                Scenario s = k;
                // The user's own settings go after the scenario's in the list, and are added to
                // each chosen scenario.
                s.sets.insert(s.sets.end(), o.sets.begin(), o.sets.end());
                chosen.push_back(s);
                found = true;
            }
        }
        if (!found) throw usageError("unknown scenario '" + name + "': default, sparks, pieces, switches or all");
    }
    return chosen;
}

// steady_clock never runs backwards, so a change of the system time can't produce a negative
// duration.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Adds one frame's stage times to a running sum. The first frame is copied whole, which brings in
// the stage names; later ones are added by position, so stages must come in the same order each
// frame. Dividing by the frame count is left to measure().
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

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// Frame `index` of the built-in footage through the plugin, at host time
// index / fps.
void drawFootage(PluginHost& host, const BenchOptions& o, media::Background background, Size size, int index,
                 double& footageMs, FrameTimes& t) {
    // Checked before each frame, so an interruption waits for no more than the frame in hand. The
    // exception leaves runBench before a table is printed or JSON is written.
    if (interrupted()) throw interruption("interrupted");
    // Footage time comes from the index, not from the clock, so a slow machine asks for the same
    // moments as a fast one: index 30 at 60 fps is 0.5 s however long the frames took.
    const double seconds = index / o.fps;
    const Clock::time_point start = Clock::now();
    const Frame source = frameFromPicture(media::footageFrame(size.width, size.height, seconds, background));
    // Taken before process() is called, which keeps the cost of making and converting the picture
    // out of the plugin's figures.
    footageMs = msSince(start);
    host.setClock(seconds, 120.0f, 0.0f);
    host.process(source, &t);
}

// Runs warm-up and measured frames of the built-in footage through `host` at
// one size, with `sets` applied once.
BenchFigures measure(PluginHost& host, const BenchOptions& o, const Scenario& scenario, bool baseline, Size size,
                     Progress& progress, long& done) {
    host.start(size.width, size.height);
    // The scenario's settings name the plugin's parameters, so the baseline is given an empty
    // list.
    const std::vector<Setting> settings = parseSettings(host.parameters(), baseline ? std::vector<std::string>{} : scenario.sets, {});
    applySettings(host.plugin(), host.instance(), settings, 0.0);
    const int warmup = std::max(o.warmup, scenario.minimumWarmup);
    const media::Background background = scenario.transparent ? media::Background::Transparent
                                                               : media::Background::Textured;
    BenchFigures f;
    f.scenario = scenario.name;
    f.baseline = baseline;
    f.plugin = host.name();
    f.path = host.plugin().path();
    f.width = size.width;
    f.height = size.height;
    StageClock stageClock;
    // The index runs on from warm-up into the measured frames, so the footage doesn't jump between
    // them. With 24 warm-up and 60 measured frames it goes from 0 to 83, and 24 to 83 are counted.
    for (int i = 0; i < warmup + o.frames; ++i) {
        double footageMs = 0.0;
        FrameTimes t;
        // The stage clock is opened and closed around warm-up frames too; their stages are then
        // dropped by the continue below.
        stageClock.begin();
        drawFootage(host, o, background, size, i, footageMs, t);
        const std::vector<StageTime> stages = stageClock.end();
        progress.update(++done);
        if (i < warmup) continue;
        f.frameMs += t.callMs + t.finishMs;
        f.callMs += t.callMs;
        f.callCpuMs += t.callCpuMs;
        f.footageMs += footageMs;
        f.uploadMs += t.uploadMs;
        f.readbackMs += t.readbackMs;
        f.checkMs += t.checkMs;
        addStages(f.stages, stages);
    }
    // The sums become means here. runBench refuses fewer than one measured frame, so this never
    // divides by zero.
    const double n = o.frames;
    for (double* v : {&f.frameMs, &f.callMs, &f.callCpuMs, &f.footageMs, &f.uploadMs, &f.readbackMs, &f.checkMs}) {
        *v /= n;
    }
    for (StageTime& s : f.stages) {
        s.gpuMs /= n;
        s.wallMs /= n;
    }
    // Read after the last frame, so it is what the plugin holds once warmed up, neither a mean nor
    // a peak.
    f.gpuMemoryMb = megabytes(host.pluginObjects().bytes());
    return f;
}

// The plugin's start-up at one size, before anything else in the process
// has made an instance: what a VJ waits for when the effect goes on a layer,
// and again when it goes on a second one.
StartupFigures measureStartup(PluginHost& host, const BenchOptions& o, Size size, Progress& progress, long& done) {
    const media::Background background = o.transparent ? media::Background::Transparent : media::Background::Textured;
    StartupFigures s;
    s.width = size.width;
    s.height = size.height;
    double footageMs = 0.0;
    FrameTimes t;
    host.start(size.width, size.height);
    // Has to be read before addInstance(), as the same accessor gives the second instance's time
    // further down.
    s.firstInstantiateMs = host.instantiateMs();
    drawFootage(host, o, background, size, 0, footageMs, t);
    s.firstFrameMs = t.callMs + t.finishMs;
    progress.update(++done);
    host.addInstance();
    s.secondInstantiateMs = host.instantiateMs();
    // Index 0 again, so that both first frames are drawn for the same moment of the footage and
    // can be compared.
    drawFootage(host, o, background, size, 0, footageMs, t);
    s.secondFirstFrameMs = t.callMs + t.finishMs;
    progress.update(++done);
    // Frame 0 is already drawn, so this starts at 1. With 10 warm-up and 60 measured frames it
    // runs to 70, and 11 to 70 count. Each adds a sixtieth of its time, which makes the sum the
    // mean.
    for (int i = 1; i < 1 + o.warmup + o.frames; ++i) {
        drawFootage(host, o, background, size, i, footageMs, t);
        progress.update(++done);
        if (i > o.warmup) s.steadyFrameMs += (t.callMs + t.finishMs) / o.frames;
    }
    return s;
}

// From everything on and warmed up, each of kSwitchesOff in turn: frames
// with it off until the plugin holds less (at most kLongestWaitS of them),
// then it on again and the frame after.
SwitchRun measureSwitches(PluginHost& host, const BenchOptions& o, const Scenario& scenario, Size size,
                          Progress& progress, long& done) {
    host.start(size.width, size.height);
    const std::vector<Setting> on = parseSettings(host.parameters(), scenario.sets, {});
    applySettings(host.plugin(), host.instance(), on, 0.0);
    int index = 0;
    double footageMs = 0.0;
    FrameTimes t;
    // Draws the next frame and returns its time, call plus finish. The index is shared by the
    // whole function, so footage time runs on through every switch and never restarts.
    auto draw = [&] {
        drawFootage(host, o, media::Background::Transparent, size, index++, footageMs, t);
        progress.update(++done);
        return t.callMs + t.finishMs;
    };
    for (int i = 0; i < std::max(o.warmup, scenario.minimumWarmup); ++i) draw();
    double steadyMs = 0.0;
    // Each frame adds its share, so this ends as the mean. It is taken once, before anything is
    // switched off, and copied into the figures of each switch.
    for (int i = 0; i < o.frames; ++i) steadyMs += draw() / o.frames;

    SwitchRun run;
    run.width = size.width;
    run.height = size.height;
    std::vector<SwitchFigures>& all = run.switches;
    // Rounded up to whole frames: 5 s at 60 fps is 300 draws, and at 29.97 fps 149.85 becomes 150.
    const int longest = static_cast<int>(std::ceil(kLongestWaitS * o.fps));
    for (const std::vector<std::string>& off : kSwitchesOff) {
        SwitchFigures s;
        // Settings that go off together share one label, such as "Scope=Full Frame, Motion
        // Mode=0".
        for (const std::string& set : off) s.setting += (s.setting.empty() ? "" : ", ") + set;
        s.width = size.width;
        s.height = size.height;
        s.steadyFrameMs = steadyMs;
        // The mark to get below, read while everything is still on. The wait ends at the first
        // frame after which fewer bytes are held, so offMb is the figure at that moment and more
        // may be released later. If nothing drops in time, givenBackAfterS keeps its initial
        // value; the reports read a negative one as "not given back".
        const uint64_t held = host.pluginObjects().bytes();
        s.onMb = megabytes(held);
        applySettings(host.plugin(), host.instance(), parseSettings(host.parameters(), off, {}), 0.0);
        uint64_t now = held;
        for (int n = 1; n <= longest && now >= held; ++n) {
            draw();
            now = host.pluginObjects().bytes();
            // A drop first seen after the 120th frame at 60 fps is recorded as 2 s.
            if (now < held) s.givenBackAfterS = n / o.fps;
        }
        s.offMb = megabytes(now);
        // The whole list is applied again, not just the settings that went off, so each round
        // starts from the same state. The very next draw is the one timed as the frame back, so no
        // other frame may come between.
        applySettings(host.plugin(), host.instance(), on, 0.0);
        s.firstFrameBackMs = draw();
        // Settled again before the next one goes off.
        for (int i = 0; i < o.warmup; ++i) draw();
        all.push_back(s);
    }

    // A second layer with everything on, drawn until it is warmed up too.
    const uint64_t one = host.pluginObjects().bytes();
    // The bytes of the first instance have to be read before this call. Afterwards the total
    // includes the second one, and the difference is what it adds: 300 MB before and 520 MB after
    // gives 220 MB.
    host.addInstance();
    applySettings(host.plugin(), host.instance(), on, 0.0);
    for (int i = 0; i < std::max(o.warmup, scenario.minimumWarmup); ++i) draw();
    run.oneInstanceMb = megabytes(one);
    run.secondInstanceAddsMb = megabytes(host.pluginObjects().bytes() - one);
    return run;
}

void printSwitches(const SwitchRun& run) {
    const std::vector<SwitchFigures>& all = run.switches;
    // runBench calls this whatever was run. Without a switches scenario the list is empty and
    // nothing is printed.
    if (all.empty()) return;
    std::printf("switched off and on again at %dx%d, from everything on:", all.front().width, all.front().height);
    for (const std::string& set : kEverythingOn) std::printf(" %s", set.c_str());
    std::printf("\n%-34s %8s %8s %14s | %10s %10s %7s\n", "switched off", "on MB", "off MB", "given back", "frame back",
                "steady", "ratio");
    for (const SwitchFigures& s : all) {
        char after[32];
        // Negative stands for memory that never fell below the mark during the wait, so the column
        // shows the limit in place of a time.
        if (s.givenBackAfterS < 0.0) {
            std::snprintf(after, sizeof after, "not in %.0f s", kLongestWaitS);
        } else {
            std::snprintf(after, sizeof after, "after %.2f s", s.givenBackAfterS);
        }
        std::printf("%-34s %8.1f %8.1f %14s | %10.2f %10.2f %7.2f\n", s.setting.c_str(), s.onMb, s.offMb, after,
                    s.firstFrameBackMs, s.steadyFrameMs, s.steadyFrameMs > 0.0 ? s.firstFrameBackMs / s.steadyFrameMs : 0.0);
    }
    std::printf("\nGPU MB as above, before the setting went off and once less was held; given back = seconds of\n"
                "frames at the bench's frame rate until then. frame back = the frame after it was switched on\n"
                "again, ms (call plus glFinish); steady = a frame with everything on; ratio = frame back / steady.\n");
    std::printf("a second instance with everything on beside the first adds %.1f MB (the first holds %.1f MB)\n\n",
                run.secondInstanceAddsMb, run.oneInstanceMb);
}

void printStartup(const StartupFigures& s) {
    std::printf("start-up at %dx%d, ms       %12s %12s\n", s.width, s.height, "instantiate", "first frame");
    std::printf("%-28s %12.2f %12.2f\n", "first instance", s.firstInstantiateMs, s.firstFrameMs);
    std::printf("%-28s %12.2f %12.2f\n", "second instance beside it", s.secondInstantiateMs, s.secondFirstFrameMs);
    std::printf("%-28s %12s %12.2f\n\n", "steady frame", "", s.steadyFrameMs);
}

std::string sizeText(const BenchFigures& f) { return std::to_string(f.width) + "x" + std::to_string(f.height); }

// The costs that decide how many effects a VJ can stack, as ratios within
// this one run (absolute times on a shared machine mean little): the frame
// and each stage against the main pass, the plugin against the pass-through
// baseline, and the field stage against its cost at the first size.
void printRatios(const std::vector<BenchFigures>& all, const std::string& scenario) {
    // Pointers into the caller's vector, which must not grow while they are in use. Each plugin
    // run of the scenario becomes one column, in the order measured.
    std::vector<const BenchFigures*> plugin;
    for (const BenchFigures& f : all) {
        if (f.scenario == scenario && !f.baseline) plugin.push_back(&f);
    }
    if (plugin.empty() || plugin.front()->stages.empty()) return;
    auto baselineAt = [&](const BenchFigures& p) -> const BenchFigures* {
        for (const BenchFigures& f : all) {
            if (f.baseline && f.width == p.width && f.height == p.height) return &f;
        }
        return nullptr;
    };
    std::printf("\nratios, wall clock%-16s", "");
    for (const BenchFigures* f : plugin) std::printf(" %12s", sizeText(*f).c_str());
    std::printf("\n");
    // Prints one line, calling value once per column. A negative result means that there was
    // nothing to divide by; it prints as a dash so the columns stay in line.
    auto row = [&](const std::string& label, auto value) {
        std::printf("%-34s", label.c_str());
        for (const BenchFigures* f : plugin) {
            const double v = value(*f);
            if (v >= 0.0) {
                std::printf(" %12.3f", v);
            } else {
                std::printf(" %12s", "-");
            }
        }
        std::printf("\n");
    };
    // stageMs() gives 0 for a stage that isn't there, which becomes -1 and so a dash. A 5 ms frame
    // with a 2 ms main pass gives 2.500.
    auto perMain = [](const BenchFigures& f, double ms) { return f.stageMs("main") > 0.0 ? ms / f.stageMs("main") : -1.0; };
    row("frame / main pass", [&](const BenchFigures& f) { return perMain(f, f.frameMs); });
    for (const StageTime& s : plugin.front()->stages) {
        if (s.name == "main") continue;
        row(s.name + " / main pass", [&](const BenchFigures& f) { return perMain(f, f.stageMs(s.name)); });
    }
    row("plugin / pass-through", [&](const BenchFigures& f) {
        const BenchFigures* b = baselineAt(f);
        return b && b->frameMs > 0.0 ? f.frameMs / b->frameMs : -1.0;
    });
    // The first size is its own divisor, so its column reads 1.000. If the stage takes 3 ms there
    // and 12 ms at a larger size, that size reads 4.000.
    const BenchFigures& first = *plugin.front();
    row("fields / fields at " + sizeText(first), [&](const BenchFigures& f) {
        return first.stageMs("fields") > 0.0 ? f.stageMs("fields") / first.stageMs("fields") : -1.0;
    });
}

void printTable(const std::vector<BenchFigures>& everything, const BenchOptions& o, const Scenario& scenario,
                const std::string& renderer) {
    std::vector<BenchFigures> all;
    for (const BenchFigures& f : everything) {
        if (f.scenario == scenario.name) all.push_back(f);
    }
    std::printf("zt bench, scenario %s:", scenario.name.c_str());
    for (const std::string& s : scenario.sets) std::printf(" %s", s.c_str());
    std::printf("\nmean per frame over %d frames after %d warm-up frames, built-in footage%s, renderer %s\n",
                o.frames, std::max(o.warmup, scenario.minimumWarmup),
                scenario.transparent ? " without its backdrop" : "", renderer.c_str());
    // Relies on runBench adding a scenario's plugin runs before its baseline runs: the front is
    // then the plugin and the back the baseline. runBench also insists on at least one size, so
    // the list isn't empty here.
    std::printf("plugin %s (%s); baseline %s (%s)\n\n", all.front().plugin.c_str(), all.front().path.c_str(),
                all.back().plugin.c_str(), all.back().path.c_str());
    std::printf("%-10s %-8s | %10s %9s %8s %8s | %7s %8s %7s %8s | %8s %8s | %7s\n", "size", "run", "plugin fps",
                "frame ms", "call ms", "call CPU", "upload", "readback", "checks", "tool ms", "footage", "all fps",
                "GPU MB");
    for (const BenchFigures& f : all) {
        // The rate comes from the mean frame time and is not a mean of rates: frames of 10 ms and
        // 30 ms average 20 ms and print as 50.00 fps.
        std::printf("%-10s %-8s | %10.2f %9.2f %8.2f %8.2f | %7.2f %8.2f %7.2f %8.2f | %8.2f %8.2f | %7.1f\n",
                    sizeText(f).c_str(), f.baseline ? "baseline" : "plugin", 1000.0 / f.frameMs, f.frameMs, f.callMs,
                    f.callCpuMs, f.uploadMs, f.readbackMs, f.checkMs, f.toolMs(), f.footageMs, f.renderFps(),
                    f.gpuMemoryMb);
    }
    std::printf("\nms per frame. frame = the processFrame call plus glFinish, wall clock; call CPU = CPU time of the\n"
                "calling thread inside the call. tool = what this host adds: texture upload, read-back, GL state\n"
                "set-up and contract check. footage = making the built-in footage's picture. all fps = frame, tool\n"
                "and footage together, as zt render runs. GPU MB = the textures, renderbuffers and buffers the\n"
                "plugin holds after the frames (MB of 10^6 bytes, from sizes and formats; not this tool's own).\n");

    bool anyStages = false;
    // Runs without stage times get no column below. If no run has any, the stage table and the
    // ratios are both left out.
    for (const BenchFigures& f : all) anyStages = anyStages || !f.stages.empty();
    if (!anyStages) return;
    std::printf("\nstages, ms per frame: GPU = the plugin's timer queries, wall = CPU clock with glFinish around the "
                "stage\n%-8s", "stage");
    for (const BenchFigures& f : all) {
        if (!f.stages.empty()) std::printf(" | %9s GPU %7s", sizeText(f).c_str(), "wall");
    }
    std::printf("\n");
    // The row names come from the first run, and the other runs are matched to them by position,
    // so the stages must have the same order at every size.
    const std::vector<StageTime>& rows = all.front().stages;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::printf("%-8s", rows[i].name.c_str());
        for (const BenchFigures& f : all) {
            if (i < f.stages.size()) std::printf(" | %13.3f %7.2f", f.stages[i].gpuMs, f.stages[i].wallMs);
        }
        std::printf("\n");
    }
    printRatios(everything, scenario.name);
    std::printf("\n");
}

// Quotes a text for JSON. Only quotes, backslashes and control characters are escaped; other bytes
// pass unchanged, so UTF-8 stays as it is. The control test goes through unsigned char because
// char may be signed, and the bytes of an accented letter would then be negative and count as
// control characters.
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

// Writes the document straight into a stream, putting the comma before each element except the
// first. Numbers get the stream's default of six significant digits, so 1234.5678 is written as
// 1234.57.
std::string json(const std::vector<BenchFigures>& all, const StartupFigures& s,
                 const SwitchRun& run, const BenchOptions& o, const std::string& renderer) {
    const std::vector<SwitchFigures>& switches = run.switches;
    std::ostringstream j;
    j << "{\n  \"renderer\": " << jsonString(renderer) << ",\n  \"frames\": " << o.frames
      << ",\n  \"warmup\": " << o.warmup << ",\n  \"startup\": {\"width\": " << s.width
      << ", \"height\": " << s.height << ", \"first_instantiate_ms\": " << s.firstInstantiateMs
      << ", \"first_frame_ms\": " << s.firstFrameMs << ", \"second_instantiate_ms\": " << s.secondInstantiateMs
      << ", \"second_first_frame_ms\": " << s.secondFirstFrameMs << ", \"steady_frame_ms\": " << s.steadyFrameMs
      << "},\n  \"switches\": [";
    for (size_t k = 0; k < switches.size(); ++k) {
        const SwitchFigures& w = switches[k];
        j << (k ? "," : "") << "\n    {\"setting\": " << jsonString(w.setting) << ", \"width\": " << w.width
          << ", \"height\": " << w.height << ", \"on_mb\": " << w.onMb << ", \"off_mb\": " << w.offMb
          << ", \"given_back_after_s\": ";
        // null keeps a reader from taking the negative marker for a time.
        if (w.givenBackAfterS < 0.0) {
            j << "null";
        } else {
            j << w.givenBackAfterS;
        }
        j << ", \"first_frame_back_ms\": " << w.firstFrameBackMs << ", \"steady_frame_ms\": " << w.steadyFrameMs
          << "}";
    }
    j << (switches.empty() ? "" : "\n  ") << "],\n";
    // This key is absent when no switch was measured, while "switches" is still written, as an
    // empty array.
    if (!switches.empty()) {
        j << "  \"second_instance\": {\"width\": " << run.width << ", \"height\": " << run.height
          << ", \"one_instance_mb\": " << run.oneInstanceMb << ", \"second_instance_adds_mb\": "
          << run.secondInstanceAddsMb << "},\n";
    }
    j << "  \"results\": [";
    for (size_t k = 0; k < all.size(); ++k) {
        const BenchFigures& f = all[k];
        j << (k ? "," : "") << "\n    {\"scenario\": " << jsonString(f.scenario) << ", \"plugin\": " << jsonString(f.plugin) << ", \"path\": " << jsonString(f.path)
          << ", \"baseline\": " << (f.baseline ? "true" : "false") << ", \"width\": " << f.width
          << ", \"height\": " << f.height << ", \"fps\": " << 1000.0 / f.frameMs << ", \"frame_ms\": " << f.frameMs
          << ", \"call_ms\": " << f.callMs << ", \"call_cpu_ms\": " << f.callCpuMs
          << ",\n     \"tool_ms\": {\"upload\": " << f.uploadMs << ", \"readback\": " << f.readbackMs
          << ", \"checks\": " << f.checkMs << ", \"sum\": " << f.toolMs() << "}, \"footage_ms\": " << f.footageMs
          << ", \"all_fps\": " << f.renderFps() << ", \"gpu_memory_mb\": " << f.gpuMemoryMb
          << ",\n     \"stages\": [";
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

// Looks up the wall time, not the GPU time, of a stage. An unknown name gives 0, so callers test
// for more than 0 before dividing by it.
double BenchFigures::stageMs(const std::string& name) const {
    for (const StageTime& s : stages) {
        if (s.name == name) return s.wallMs;
    }
    return 0.0;
}

int runBench(const BenchOptions& o) {
    if (o.frames < 1 || o.warmup < 0) throw usageError("bench needs at least one measured frame");
    // Written as a negation so that NaN is refused too; a test for fps <= 0.0 would let it
    // through.
    if (!(o.fps > 0.0)) throw usageError("the frame rate must be above 0");
    std::vector<Size> sizes;
    // Parsed before a plugin is loaded, so a mistyped size fails at once.
    for (const std::string& s : o.sizes) sizes.push_back(parseSize(s));
    if (sizes.empty()) throw usageError("bench needs at least one size");
    // Read by the plugin when it loads: switches on its stage queries.
    if (!o.json.empty()) requireWritableFolder(o.json);
    // Has to stay ahead of the two PluginHost objects, since a plugin that reads the variable
    // while loading would miss a later change.
    setEnvironment("FX_PASS_TIMES", "1");
    PluginHost plugin(o.plugin);
    PluginHost baseline(o.baseline);

    const std::vector<Scenario> runs = scenarios(o);
    std::vector<BenchFigures> all;
    // Two first frames, then the second instance's warm-up and measured ones.
    long frames = 2 + o.warmup + o.frames;
    for (const Scenario& s : runs) {
        // Twice the sizes, for the plugin and the baseline. Two sizes with 60 measured and 10
        // warm-up frames give 4 * 70 = 280, on top of the 72 for start-up.
        frames += static_cast<long>(2 * sizes.size()) * (o.frames + std::max(o.warmup, s.minimumWarmup));
        // About what the plugin's own release takes; the bar stops at full.
        if (s.switches) {
            // Only an estimate, as the wait for memory ends when the plugin lets go of some. At 60
            // fps with 10 warm-up frames, each of the three switches counts 132 + 1 + 10 = 143
            // frames. The doubled warm-up covers the first instance and the second.
            frames += o.frames + 2 * std::max(o.warmup, s.minimumWarmup) +
                      static_cast<long>(kSwitchesOff.size()) * static_cast<long>(2.2 * o.fps + 1 + o.warmup);
        }
    }
    Progress progress(frames, o.quiet);
    long done = 0;
    // Must stay ahead of the loops below: measure() starts the plugin as well, and the
    // first-instance figures would no longer be those of a fresh process.
    const StartupFigures startup = measureStartup(plugin, o, sizes.front(), progress, done);
    SwitchRun switches;
    for (const Scenario& s : runs) {
        // All plugin sizes go in before the baseline's; printTable depends on this order.
        for (const Size& size : sizes) all.push_back(measure(plugin, o, s, false, size, progress, done));
        for (const Size& size : sizes) all.push_back(measure(baseline, o, s, true, size, progress, done));
        // Uses the first size only. If the scenario was chosen twice, the later run replaces the
        // earlier one.
        if (s.switches) switches = measureSwitches(plugin, o, s, sizes.front(), progress, done);
    }
    progress.finish();
    // Reported after the progress bar is finished, and on stderr, so the tables on stdout stay
    // whole. A violation is only a warning and leaves the exit code as it is.
    for (PluginHost* host : {&plugin, &baseline}) {
        for (const std::string& v : host->contractViolations()) {
            std::fprintf(stderr, "warning: %s broke the host's GL state: %s\n", host->name().c_str(), v.c_str());
        }
    }
    printStartup(startup);
    for (const Scenario& s : runs) printTable(all, o, s, plugin.renderer());
    printSwitches(switches);
    if (!o.json.empty()) writeFileAtomically(o.json, json(all, startup, switches, o, plugin.renderer()));
    return kExitSuccess;
}

}  // namespace zt::cli
