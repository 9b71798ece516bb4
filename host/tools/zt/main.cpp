// zt: renders pictures and video through an FFGL 2.x plugin without a VJ
// application, lists its parameters, and measures what a frame costs.
//
//   zt list   [--plugin LIB] [--set NAME=VALUE ...]
//   zt render [-i INPUT] -o OUTPUT [--size WxH] [--fps F] [--frames N | --seconds S]
//             [--time T] [--bpm B] [--bar-phase P] [--set NAME=VALUE ...]
//             [--ramp NAME=FROM:TO ...] [--compare] [--transparent] [--quiet]
//   zt bench  [--size WxH ...] [--frames N] [--warmup N] [--set ...] [--json FILE]
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <exception>

#include "host/tools/zt/args.h"
#include "host/tools/zt/bench.h"
#include "host/tools/zt/cli_error.h"
#include "host/tools/zt/ffmpeg.h"
#include "host/tools/zt/list.h"
#include "host/tools/zt/progress.h"
#include "host/tools/zt/render.h"

namespace {

// A plain C string, so it must be wrapped in std::string before a suffix can be added with +.
const char* const kSetHelp =
    "NAME=VALUE: a parameter by name or display name (any case), a number or an option label; repeatable";

// capture_default_str() copies the present value of `path` into the help text, so the caller has
// to set the default before calling this.
CLI::Option* addPlugin(CLI::App* command, std::string& path) {
    return command->add_option("--plugin", path, "the FFGL 2.x plugin library")->capture_default_str();
}

// Declares the options of all three subcommands, parses once, then runs the one that was named.
// The options are bound by reference to the local structs, which therefore have to live until
// parsing is done. Errors after parsing leave as exceptions and become exit codes in main().
int run(int argc, char** argv) {
    CLI::App app{"zt: renders pictures and video through an FFGL 2.x plugin (Zenti Tintel unless --plugin says "
                 "otherwise) and benchmarks it"};
    // Exactly one subcommand has to be given, which is why the code after parsing can treat
    // "neither list nor bench" as render.
    app.require_subcommand(1);

    ztcli::ListOptions list;
    list.plugin = ZT_DEFAULT_PLUGIN;
    CLI::App* listCommand = app.add_subcommand("list", "the plugin's identity and parameter table");
    addPlugin(listCommand, list.plugin);
    listCommand->add_option("--set", list.sets, std::string(kSetHelp) + "; the value column shows the result");

    ztcli::RenderOptions render;
    render.plugin = ZT_DEFAULT_PLUGIN;
    // Kept as text because one option fills two fields; empty means that --size was not given.
    std::string renderSize;
    CLI::App* renderCommand = app.add_subcommand("render", "pictures or video through the plugin");
    addPlugin(renderCommand, render.plugin);
    renderCommand->add_option("-i,--input", render.input,
                              "a picture, numbered pictures (frames/%04d.png) or a video; default the built-in "
                              "footage");
    renderCommand
        ->add_option("-o,--output", render.output,
                     "a .png (the last frame), numbered PNGs (out/%04d.png) or a video (" +
                         ztcli::videoExtensions() + ")")
        ->required();
    renderCommand->add_option("--size", renderSize, "WIDTHxHEIGHT; default the input's (footage: 640x360)");
    // No captured default here: the value depends on the input, so the help text describes it in
    // words.
    renderCommand->add_option("--fps", render.fps, "frame rate; default the input's, else 25")
        ->check(CLI::PositiveNumber);
    // The option is kept so that --seconds can exclude it: both set the clip's length, and giving
    // both is a usage error.
    CLI::Option* frames =
        renderCommand->add_option("--frames", render.frames, "frames to render")->check(CLI::PositiveNumber);
    renderCommand->add_option("--seconds", render.seconds, "seconds to render")
        ->check(CLI::PositiveNumber)
        ->excludes(frames);
    // No range check, so a negative start is accepted; that the value is finite is checked after
    // parsing.
    renderCommand->add_option("--time", render.startSeconds, "host time of the first frame, seconds")
        ->capture_default_str();
    renderCommand->add_option("--bpm", render.bpm, "tempo handed to the plugin")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // Both ends of the range are accepted, 0 as well as 1.
    renderCommand->add_option("--bar-phase", render.barPhase, "bar phase at the first frame, 0 to 1")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    renderCommand->add_option("--set", render.sets, kSetHelp);
    renderCommand->add_option("--ramp", render.ramps,
                              "NAME=FROM:TO: a parameter moving linearly over the clip; repeatable");
    renderCommand->add_flag("--compare", render.compare, "write the source and the result side by side");
    renderCommand->add_flag("--transparent", render.transparent,
                            "the built-in footage without its backdrop: alpha outside the figure");
    renderCommand->add_flag("-q,--quiet", render.quiet, "no progress bar and no summary");

    ztcli::BenchOptions bench;
    bench.plugin = ZT_DEFAULT_PLUGIN;
    bench.baseline = ZT_BASELINE_PLUGIN;
    // Sizes given on the command line replace this list: --size 640x360 measures that one size
    // only.
    bench.sizes = {"1280x720", "1920x1080"};
    CLI::App* benchCommand =
        app.add_subcommand("bench", "frame cost of the plugin and of the pass-through baseline");
    addPlugin(benchCommand, bench.plugin);
    benchCommand->add_option("--baseline", bench.baseline, "the plugin to compare with")->capture_default_str();
    benchCommand->add_option("--size", bench.sizes, "WIDTHxHEIGHT; repeatable")->capture_default_str();
    benchCommand->add_option("--frames", bench.frames, "measured frames per size")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // Zero is allowed here and means no warm-up, while --frames needs at least one frame to
    // measure.
    benchCommand->add_option("--warmup", bench.warmup, "unmeasured frames first")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    benchCommand->add_option("--fps", bench.fps, "frame rate of the footage")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    benchCommand->add_option("--set", bench.sets, std::string(kSetHelp) + "; the plugin only");
    benchCommand->add_option("--json", bench.json, "also write the figures to this file as JSON");
    benchCommand->add_flag("-q,--quiet", bench.quiet, "no progress bar");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives here as an exception. exit() prints the help or the error message
        // and returns 0 only for the former; CLI11's various error codes all become the one usage
        // code.
        const int code = app.exit(e);
        return code == 0 ? ztcli::kExitSuccess : ztcli::kExitUsage;
    }

    // Installed after parsing and before the dispatch, so it is in place for whichever command
    // runs.
    ztcli::installInterruptHandler();
    if (listCommand->parsed()) return ztcli::runList(list);
    if (benchCommand->parsed()) return ztcli::runBench(bench);
    // Only render gets this far. Without --size, width and height keep the values RenderOptions
    // gave them.
    if (!renderSize.empty()) {
        const ztcli::Size size = ztcli::parseSize(renderSize);
        render.width = size.width;
        render.height = size.height;
    }
    // Stops NaN and infinity before they reach the renderer as a host time.
    if (!std::isfinite(render.startSeconds)) throw ztcli::usageError("--time must be a finite number of seconds");
    return ztcli::runRender(render);
}

}  // namespace

// Turns exceptions into a message on stderr and an exit code. Handlers are tried in order, so
// CliError stands first and keeps its own code; other standard exceptions end as the general
// failure code.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const ztcli::CliError& e) {
        std::fprintf(stderr, "zt: %s\n", e.what());
        return e.code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zt: %s\n", e.what());
        return ztcli::kExitFailure;
    }
}
