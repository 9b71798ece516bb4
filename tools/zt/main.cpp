// zt: renders pictures and video through an FFGL 2.x plugin without a VJ
// application, lists its parameters, and measures what a frame costs.
//
//   zt --version
//   zt list   [--plugin LIB] [--set NAME=VALUE ...]
//   zt render [--plugin LIB] [-i INPUT] -o OUTPUT [--size WxH] [--fps F] [--frames N | --seconds S]
//             [--time T] [--bpm B] [--bar-phase P] [--set NAME=VALUE ...]
//             [--ramp NAME=FROM:TO ...] [--compare] [--transparent] [--quiet]
//   zt bench  [--plugin LIB] [--baseline LIB] [--size WxH ...] [--frames N] [--warmup N] [--set ...]
//             [--json FILE]
//   zt check  [--plugin LIB] [--baseline LIB] [--references DIR] [--case NAME ...] [--size WxH ...]
//             [--frames N] [--warmup N] [--json FILE] [--report DIR]
//   zt check  [--plugin LIB] --write-references DIR
//
// Without --plugin (--baseline) it loads the Zenti Tintel (the pass-through)
// shipped with it: next to the program, else in ../lib/zenti-tintel/.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "host/plugin_location.h"
#include "tools/zt/args.h"
#include "tools/zt/bench.h"
#include "tools/zt/check.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/list.h"
#include "tools/zt/progress.h"
#include "tools/zt/render.h"

namespace {

const char* const kSetHelp =
    "NAME=VALUE: a parameter by name or display name (any case), a number or an option label; repeatable";

const std::string kPluginFile = ZT_PLUGIN_FILE;
const std::string kBaselineFile = ZT_BASELINE_FILE;

CLI::Option* addPlugin(CLI::App* command, std::string& path) {
    return command->add_option("--plugin", path,
                               "the FFGL 2.x plugin library; default " + kPluginFile + " next to zt, else in ../" +
                                   zt::host::kShippedPluginFolder + "/");
}

// A shipped plugin found at run time next to this program, the way an
// installed zt and the build tree lay it out. Throws a CliError naming the
// folders searched.
std::string shipped(const std::string& fileName, const char* option) {
    const std::filesystem::path programFolder = zt::host::runningProgramFolder();
    if (const auto found = zt::host::findShippedPlugin(fileName, programFolder)) return found->string();
    std::string searched;
    for (const std::filesystem::path& folder : zt::host::shippedPluginFolders(programFolder)) {
        searched += (searched.empty() ? "" : " or ") + folder.string();
    }
    if (searched.empty()) searched = "the program's folder, which the system does not say";
    throw zt::cli::failure("no " + fileName + " in " + searched + "; name the library with " + option);
}

int run(int argc, char** argv) {
    CLI::App app{"zt: renders pictures and video through an FFGL 2.x plugin (Zenti Tintel unless --plugin says "
                 "otherwise) and benchmarks it"};
    app.require_subcommand(1);
    // The project's version, which the plugin shipped with zt reports too.
    app.set_version_flag("--version", std::string("zt ") + ZT_VERSION, "the version of zt and of its Zenti Tintel");

    zt::cli::ListOptions list;
    CLI::App* listCommand = app.add_subcommand("list", "the plugin's identity and parameter table");
    addPlugin(listCommand, list.plugin);
    listCommand->add_option("--set", list.sets, std::string(kSetHelp) + "; the value column shows the result");

    zt::cli::RenderOptions render;
    std::string renderSize;
    CLI::App* renderCommand = app.add_subcommand("render", "pictures or video through the plugin");
    addPlugin(renderCommand, render.plugin);
    renderCommand->add_option("-i,--input", render.input,
                              "a picture, numbered pictures (frames/%04d.png) or a video; default the built-in "
                              "footage");
    renderCommand
        ->add_option("-o,--output", render.output,
                     "a .png (the last frame), numbered PNGs (out/%04d.png) or a video (" +
                         zt::cli::videoExtensions() + ")")
        ->required();
    renderCommand->add_option("--size", renderSize, "WIDTHxHEIGHT; default the input's (footage: 640x360)");
    renderCommand->add_option("--fps", render.fps, "frame rate; default the input's, else 25")
        ->check(CLI::PositiveNumber);
    CLI::Option* frames =
        renderCommand->add_option("--frames", render.frames, "frames to render")->check(CLI::PositiveNumber);
    renderCommand->add_option("--seconds", render.seconds, "seconds to render")
        ->check(CLI::PositiveNumber)
        ->excludes(frames);
    renderCommand->add_option("--time", render.startSeconds, "host time of the first frame, seconds")
        ->capture_default_str();
    renderCommand->add_option("--bpm", render.bpm, "tempo handed to the plugin")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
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

    zt::cli::BenchOptions bench;
    bench.sizes = {"1280x720", "1920x1080"};
    CLI::App* benchCommand =
        app.add_subcommand("bench", "frame cost of the plugin and of the pass-through baseline");
    addPlugin(benchCommand, bench.plugin);
    benchCommand->add_option("--baseline", bench.baseline,
                             "the plugin to compare with; default the pass-through " + kBaselineFile +
                                 " shipped with zt");
    benchCommand->add_option("--size", bench.sizes, "WIDTHxHEIGHT; repeatable")->capture_default_str();
    benchCommand->add_option("--frames", bench.frames, "measured frames per size")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    benchCommand->add_option("--warmup", bench.warmup, "unmeasured frames first")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    benchCommand->add_option("--fps", bench.fps, "frame rate of the footage")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    benchCommand->add_option("--set", bench.sets, std::string(kSetHelp) + "; the plugin only");
    benchCommand->add_flag("--transparent", bench.transparent,
                           "the built-in footage without its backdrop: alpha outside the figure");
    benchCommand->add_option("--scenario", bench.scenarios,
                             "named settings, repeatable: default; sparks (Material Sparks, Debris 1); pieces "
                             "(Sparks, Debris 1, Scope Person, transparent footage, warmed up until pieces live); all")
        ->capture_default_str();
    benchCommand->add_option("--json", bench.json, "also write the figures to this file as JSON");
    benchCommand->add_flag("-q,--quiet", bench.quiet, "no progress bar");

    zt::cli::CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "whether the plugin draws here as where it was made, keeps the host's GL state, and what it costs");
    addPlugin(checkCommand, check.plugin);
    checkCommand->add_option("--baseline", check.baseline,
                             "the plugin the cost is set against; default the pass-through " + kBaselineFile +
                                 " shipped with zt");
    checkCommand->add_option("--references", check.references,
                             std::string("the reference pictures; default the folder ") + zt::cli::kReferencesFolder +
                                 " beside the plugin");
    CLI::Option* writeReferences = checkCommand->add_option(
        "--write-references", check.writeReferences, "make the reference pictures into this folder, check nothing");
    checkCommand->add_option("--case", check.cases, "only this picture case; repeatable")->excludes(writeReferences);
    checkCommand->add_option("--size", check.sizes, "WIDTHxHEIGHT the cost is measured at; repeatable")
        ->capture_default_str()
        ->excludes(writeReferences);
    checkCommand->add_option("--frames", check.frames, "measured frames per size for the cost")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    checkCommand->add_option("--warmup", check.warmup, "unmeasured frames first")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    checkCommand->add_option("--json", check.json, "also write the table to this file as JSON")
        ->excludes(writeReferences);
    checkCommand->add_option("--report", check.report,
                             "write a folder to attach to a bug report: the table, the JSON, the plugin's log and "
                             "each differing picture with its reference and their difference")
        ->excludes(writeReferences);
    checkCommand->add_flag("-q,--quiet", check.quiet, "no progress bar");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? zt::cli::kExitSuccess : zt::cli::kExitUsage;
    }

    zt::cli::installInterruptHandler();
    if (listCommand->parsed()) {
        if (list.plugin.empty()) list.plugin = shipped(kPluginFile, "--plugin");
        return zt::cli::runList(list);
    }
    if (benchCommand->parsed()) {
        if (bench.plugin.empty()) bench.plugin = shipped(kPluginFile, "--plugin");
        if (bench.baseline.empty()) bench.baseline = shipped(kBaselineFile, "--baseline");
        return zt::cli::runBench(bench);
    }
    if (checkCommand->parsed()) {
        if (check.plugin.empty()) check.plugin = shipped(kPluginFile, "--plugin");
        if (check.baseline.empty() && check.writeReferences.empty()) {
            check.baseline = shipped(kBaselineFile, "--baseline");
        }
        return zt::cli::runCheck(check);
    }
    if (!renderSize.empty()) {
        const zt::cli::Size size = zt::cli::parseSize(renderSize);
        render.width = size.width;
        render.height = size.height;
    }
    if (!std::isfinite(render.startSeconds)) throw zt::cli::usageError("--time must be a finite number of seconds");
    if (render.plugin.empty()) render.plugin = shipped(kPluginFile, "--plugin");
    return zt::cli::runRender(render);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const zt::cli::CliError& e) {
        std::fprintf(stderr, "zt: %s\n", e.what());
        return e.code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zt: %s\n", e.what());
        return zt::cli::kExitFailure;
    }
}
