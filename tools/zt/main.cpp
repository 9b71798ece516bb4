// zt: renders pictures and video through an FFGL 2.x plugin without a VJ
// application, lists its parameters, and measures what a frame costs.
//
//   zt --version
//   zt help [COMMAND]
//   zt list   [--plugin LIB] [--preset FILE] [--set NAME=VALUE ...] [--save-preset FILE]
//   zt render [--plugin LIB] [-i INPUT|-] -o OUTPUT|- [--format F] [-n] [--size WxH] [--fps F]
//             [--start S] [--frames N | --seconds S] [--time T] [--bpm B] [--bar-phase P] [--set NAME=VALUE ...]
//             [--preset FILE] [--ramp NAME=FROM:TO ...] [--compare] [--transparent] [--quiet]
//   zt bench  [--plugin LIB] [--baseline LIB] [--size WxH ...] [--frames N] [--warmup N] [--set ...]
//             [--json FILE]
//   zt check  [--plugin LIB] [--baseline LIB] [--references DIR] [--case NAME ...] [--size WxH ...]
//             [--frames N] [--warmup N] [--json FILE] [--report DIR]
//   zt check  [--plugin LIB] --write-references DIR
//
// Without --plugin (--baseline) it loads the Zenti Tintel (the pass-through)
// shipped with it: next to the program, else in ../lib/zenti-tintel/.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "host/plugin_location.h"
#include "tools/zt/args.h"
#include "tools/zt/bench.h"
#include "tools/zt/check.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/list.h"
#ifdef ZT_LIVE
#include "tools/zt/live.h"
#endif
#include "tools/zt/outputs.h"
#include "tools/zt/parameters.h"
#include "tools/zt/progress.h"
#include "tools/zt/render.h"

namespace {

// Shared by the commands that take --set, so their help stays the same; list and bench append a
// remark of their own, which is why they wrap it in a std::string first.
const char* const kSetHelp =
    "NAME=VALUE: a parameter by name or display name (any case); a number in its range, or for an option its "
    "label (any case; \"Alpha\" for \"Alpha (ZentAlpha)\") or whole index; repeatable";
const char* const kPresetHelp =
    "FILE: parameters from a preset (zt list --save-preset writes one), by name, options by label; --set and "
    "--ramp take precedence";

const std::string kPluginFile = ZT_PLUGIN_FILE;
const std::string kBaselineFile = ZT_BASELINE_FILE;

// Binds --plugin to the command's own option struct. The path stays empty when the option is not
// given, and run() fills it in with shipped() only after parsing, so help and an explicit --plugin
// work without a shipped library in place.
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
    // Only the message needs the list of folders, so it is built after the search has failed; two
    // folders read as "A or B".
    for (const std::filesystem::path& folder : zt::host::shippedPluginFolders(programFolder)) {
        searched += (searched.empty() ? "" : " or ") + folder.string();
    }
    // Still empty when there was no folder to list, which would leave a hole in the sentence
    // below.
    if (searched.empty()) searched = "the program's folder, which the system does not say";
    throw zt::cli::failure("no " + fileName + " in " + searched + "; name the library with " + option);
}

// CLI11's own checks print bounds such as 1.79769e+308; these say what is
// allowed in plain words, and the message comes out as zt's own.
CLI::Validator allowed(const std::string& option, const zt::cli::NumberRule& rule) {
    // The lambda takes copies of the option name and the rule, because the validator lives on in
    // the option and runs during app.parse, long after this function has returned. The empty
    // description keeps CLI11 from adding a range text to the help.
    return CLI::Validator(
        [option, rule](std::string& text) {
            // The returned string is always empty, which CLI11 takes as a pass, so a refusal can
            // only leave here as an exception from checkedNumber. A CliError passes through
            // app.parse to the second catch in run(), which adds the pointer to the help.
            zt::cli::checkedNumber(option, text, rule);
            return std::string();
        },
        "");
}

// The separator goes before every item but the first: {"list", "live"} with " or " gives "list or
// live", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

std::vector<std::string> commandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // With a filter, get_subcommands goes through all commands that were added; without one it
    // returns only those found on the command line. The filter that accepts everything is
    // therefore needed, also because this runs before parsing.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(command->get_name());
    }
    return names;
}

// Matches the exact name, case included, and returns nullptr when there is none. The pointer
// belongs to the app and must not outlive it.
const CLI::App* findCommand(const CLI::App& app, const std::string& name) {
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->get_name() == name) return command;
    }
    return nullptr;
}

// "no command "rendr"; did you mean render?"
zt::cli::CliError unknownCommand(const CLI::App& app, const std::string& name) {
    // The error is returned, not thrown, so that callers can take its text and add the line that
    // points to the help. With no near name the message lists all the commands instead.
    const std::vector<std::string> near = zt::cli::closeMatches(name, commandNames(app));
    return zt::cli::usageError("no command \"" + name + "\"" +
                               (near.empty() ? "; the commands are " + joined(commandNames(app), ", ")
                                             : "; did you mean " + joined(near, " or ") + "?"));
}

// The help a usage error points to: the command's when one was named.
std::string helpPointer(const CLI::App& app) {
    // Holds the commands parsed so far, which CLI11 records before it reads their options, so a
    // command with a bad option is still known here. Before parsing it is empty and the general
    // pointer results.
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    if (chosen.empty() || chosen.front()->get_name() == "help") return "Run 'zt help' to see the commands.";
    return "Run 'zt help " + chosen.front()->get_name() + "' to see its options.";
}

// CLI11's message for a parse error, in zt's words where they differ.
std::string parseMessage(const CLI::ParseError& e) {
    // The cases below recognise CLI11's errors by type name and wording. A message that does not
    // fit the expected pattern falls through to the end and is shown as CLI11 wrote it.
    std::string text = e.what();
    if (e.get_name() == "RequiredError" && text == "A subcommand is required") {
#ifdef ZT_LIVE
        // Written out by hand, unlike the list in unknownCommand: a command added in run() has to
        // be added to both variants here.
        return "give a command: list, render, live, bench, check or help";
#else
        return "give a command: list, render, bench, check or help";
#endif
    }
    if (e.get_name() == "ArgumentMismatch") {
        // "--frames: 1 required INT missing"
        const auto colon = text.find(':');
        // Both tests are needed, since other mismatches are worded differently and keep their
        // text. The example above becomes "--frames needs a value".
        if (colon != std::string::npos && text.find(" missing") != std::string::npos) {
            return text.substr(0, colon) + " needs a value";
        }
    }
    if (e.get_name() == "ExcludesError") {
        const auto at = text.find(" excludes ");
        if (at != std::string::npos) {
            // The 10 is the length of " excludes " with both its spaces: "--seconds excludes
            // --frames" is cut at 9 and resumed at 19, giving "--seconds and --frames cannot be
            // given together".
            return text.substr(0, at) + " and " + text.substr(at + 10) + " cannot be given together";
        }
    }
    return text;
}

// Arguments a command did not take: the first named, with the command's
// options close to it when it looks like an option.
void refuseExtras(const CLI::App& command) {
    // Looks only at what this one command left over, not at its subcommands, so run() calls it for
    // the app and again for the chosen command.
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) return;
    const std::string& first = extras.front();
    // A lone "-" or a word such as clip.mp4 is no option, so no similar option is looked for. The
    // size test comes first and also covers an empty argument.
    if (first.size() < 2 || first[0] != '-') {
        throw zt::cli::usageError("unexpected argument \"" + first + "\"");
    }
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        // CLI11 keeps long names without their dashes; they are put back so that they compare with
        // what was typed. Short names such as -i are not offered as matches.
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    // Drops a value attached to the option, so "--frmaes=10" is compared and reported as
    // "--frmaes". Without a '=' find gives npos and the whole argument stays.
    const std::string typed = first.substr(0, first.find('='));
    const std::vector<std::string> near = zt::cli::closeMatches(typed, names);
    throw zt::cli::usageError("unknown option " + typed +
                              (near.empty() ? "" : "; did you mean " + joined(near, " or ") + "?"));
}

// Declares every command with its options, parses, answers help, then hands the filled option
// struct to the command that was chosen. CLI11 writes through references into the local structs,
// so these must stay in scope until the parse is done. Returns the exit status; what goes wrong is
// thrown and printed by main().
int run(int argc, char** argv) {
    CLI::App app{"zt: renders pictures and video through an FFGL 2.x plugin (Zenti Tintel unless --plugin says "
                 "otherwise) and benchmarks it",
                 "zt"};
    // Exactly one command. The upper limit matters too: in "zt help render" the second word is
    // read as help's argument and not as a second command.
    app.require_subcommand(1);
    // Unknown arguments are refused by refuseExtras, which names close
    // matches.
    app.allow_extras();
    // The project's version, which the plugin shipped with zt reports too.
    app.set_version_flag("--version", std::string("zt ") + ZT_VERSION, "zt's version, which is that of the Zenti Tintel it ships with");

    zt::cli::ListOptions list;
    std::string helpTopic;
    CLI::App* helpCommand = app.add_subcommand("help", "this help, or a command's: zt help render");
    helpCommand->add_option("command", helpTopic, "the command to explain");

    CLI::App* listCommand = app.add_subcommand("list", "the plugin's identity and parameter table");
    addPlugin(listCommand, list.plugin);
    listCommand->add_option("--set", list.sets, std::string(kSetHelp) + "; the value column shows the result");
    listCommand->add_option("--preset", list.preset, kPresetHelp);
    listCommand->add_option("--save-preset", list.savePreset,
                            "FILE: write every parameter's value, after --preset and --set, as a preset for "
                            "zt render --preset");

    zt::cli::RenderOptions render;
    std::string renderSize;
    CLI::App* renderCommand = app.add_subcommand("render", "pictures or video through the plugin");
    addPlugin(renderCommand, render.plugin);
    renderCommand->add_option(
        "-i,--input", render.input,
        "a picture, numbered pictures (frames/%04d.png), a video, or - for standard input: a PNG, JPEG, BMP, PSD or "
        "PNM picture known by its bytes, anything else read by ffmpeg as video (read to its end first, so not a "
        "live stream); default the built-in footage");
    renderCommand
        ->add_option("-o,--output", render.output,
                     "a .png or .jpg picture: one frame, the one at --start (after its lead-in), or with --frames or "
                     "--seconds the last of them; numbered pictures (out/%04d.png, out/%04d.jpg), every frame from "
                     "0; a video (" +
                         zt::cli::videoExtensions() +
                         "), with the input video's sound cut to the frames written; or - for standard output, "
                         "with --format. JPEG has no alpha: laid over black")
        ->required();
    renderCommand->add_option("--format", render.format,
                              "with -o -: " + zt::cli::streamFormats() +
                                  "; a video, or every frame as a picture one after another (as ffmpeg's image "
                                  "pipes write them). Nothing else goes to standard output then; the summary goes "
                                  "to standard error");
    renderCommand->add_flag("-n,--no-overwrite", render.keepExisting,
                            "replace no file: refuse, before rendering, an output that is there (of numbered "
                            "pictures, any this run writes); without it outputs are replaced");
    // Kept as text during the parse and split by parseSize near the end of run(). While it is
    // empty, width and height keep the defaults of the options struct.
    renderCommand->add_option("--size", renderSize, "WIDTHxHEIGHT; default the input's (footage: 640x360)");
    renderCommand->add_option("--fps", render.fps, "frame rate; default the input's, else 25")
        ->check(allowed("--fps", zt::cli::numberAbove(0.0, 1000.0)));
    // The help text takes the lead-in from kLeadInSeconds, so the two cannot drift apart; the cast
    // drops any fraction of a second.
    renderCommand
        ->add_option("--start", render.start,
                     "seconds into the input where the frames written begin; the " +
                         std::to_string(static_cast<int>(zt::cli::kLeadInSeconds)) +
                         " s before it (fewer at the beginning) are rendered, not written, so motion and pieces "
                         "are there as in a run from the beginning")
        ->check(allowed("--start", zt::cli::numberFrom(0.0, 1e6, false, "number of seconds")));
    // Kept in a variable because --seconds, declared next, has to name it as the option it
    // excludes.
    CLI::Option* frames =
        renderCommand
            ->add_option("--frames", render.frames,
                         "frames to write; default 1 into a single picture, else the rest of a video or numbered "
                         "pictures, else 2 s")
            ->check(allowed("--frames", zt::cli::wholeNumberFrom(1, 100000000)));
    // CLI11 applies the exclusion in both directions, so the order in which the two are typed does
    // not matter; parseMessage rewords the error.
    renderCommand->add_option("--seconds", render.seconds, "seconds to write, instead of --frames")
        ->check(allowed("--seconds", zt::cli::numberAbove(0.0, 1e6)))
        ->excludes(frames);
    renderCommand->add_option("--time", render.startSeconds, "host time of the input's first frame, seconds")
        ->check(allowed("--time", zt::cli::anyNumber(1e9, "number of seconds")))
        ->capture_default_str();
    // capture_default_str reads the bound variable at this moment, so the default shown in the
    // help is the one RenderOptions starts with and needs no second copy in the text.
    renderCommand->add_option("--bpm", render.bpm, "tempo handed to the plugin")
        ->check(allowed("--bpm", zt::cli::numberAbove(0.0, 1000.0)))
        ->capture_default_str();
    renderCommand->add_option("--bar-phase", render.barPhase, "bar phase at the first frame, 0 to 1")
        ->check(allowed("--bar-phase", zt::cli::numberFrom(0.0, 1.0, true)))
        ->capture_default_str();
    renderCommand->add_option("--set", render.sets, kSetHelp);
    renderCommand->add_option("--preset", render.preset, kPresetHelp);
    renderCommand->add_option("--ramp", render.ramps,
                              "NAME=FROM:TO: a parameter moving linearly over the clip; repeatable");
    renderCommand->add_flag("--compare", render.compare, "write the source and the result side by side");
    renderCommand->add_flag("--transparent", render.transparent,
                            "the built-in footage without its backdrop: alpha outside the figure");
    renderCommand->add_flag("-q,--quiet", render.quiet, "no progress bar and no summary");

#ifdef ZT_LIVE
    // Declared only in builds with ZT_LIVE. Without it the command is missing from the help and
    // from commandNames, so "zt live" is refused like any unknown command.
    zt::cli::LiveOptions live;
    std::string liveSize;
    CLI::App* liveCommand = app.add_subcommand("live", "the plugin live in a window, its parameters in a panel");
    addPlugin(liveCommand, live.plugin);
    liveCommand->add_option("-i,--input", live.input,
                            "a picture, numbered pictures or a video (looping), or lavfi:GRAPH, an ffmpeg filter "
                            "graph read as a live source; default the built-in footage");
    liveCommand->add_option("--camera", live.camera, "a camera (V4L2 device, such as /dev/video0) as the input");
    liveCommand->add_option("--record", live.record,
                            "where R records the effect: .mov, .mkv, .webm or .mp4; later takes add -2, -3, ...")
        ->capture_default_str();
    liveCommand->add_option("--view", live.view, "what the window shows first: effect, source or both")
        ->capture_default_str();
    liveCommand->add_option("--monitor", live.monitor, "the monitor F fills, 0 the first")
        ->check(allowed("--monitor", zt::cli::wholeNumberFrom(0, 16)))
        ->capture_default_str();
    liveCommand->add_option("--size", liveSize, "WIDTHxHEIGHT the plugin draws at; default the input's");
    liveCommand->add_option("--set", live.sets, kSetHelp);
    liveCommand->add_option("--preset", live.preset,
                            "FILE: parameters from a preset at the start; the panel's buttons save to it and load "
                            "it again (default zt-live-preset.json)");
    liveCommand->add_flag("--transparent", live.transparent,
                          "the built-in footage without its backdrop: alpha outside the figure");
    // The lower bound of 1 leaves 0 to mean that the option was not given; the check on
    // --screenshot after the parse relies on that.
    liveCommand->add_option("--frames", live.frames,
                            "a scripted run: this many frames at a fixed step of one input frame, then quit")
        ->check(allowed("--frames", zt::cli::wholeNumberFrom(1, 100000000)));
    liveCommand->add_option("--screenshot", live.screenshot,
                            "with --frames: the window's picture after the last frame, as PNG");
#endif

    zt::cli::BenchOptions bench;
    // Must be set before --size is declared below, as capture_default_str copies the value for the
    // help then. A --size on the command line replaces both entries: "--size 640x360" measures
    // that size alone.
    bench.sizes = {"1280x720", "1920x1080"};
    CLI::App* benchCommand =
        app.add_subcommand("bench", "frame cost of the plugin and of the pass-through baseline");
    addPlugin(benchCommand, bench.plugin);
    benchCommand->add_option("--baseline", bench.baseline,
                             "the plugin to compare with; default the pass-through " + kBaselineFile +
                                 " shipped with zt");
    benchCommand->add_option("--size", bench.sizes, "WIDTHxHEIGHT; repeatable")->capture_default_str();
    benchCommand->add_option("--frames", bench.frames, "measured frames per size")
        ->check(allowed("--frames", zt::cli::wholeNumberFrom(1, 1000000)))
        ->capture_default_str();
    benchCommand->add_option("--warmup", bench.warmup, "unmeasured frames first")
        ->check(allowed("--warmup", zt::cli::wholeNumberFrom(0, 1000000)))
        ->capture_default_str();
    benchCommand->add_option("--fps", bench.fps, "frame rate of the footage")
        ->check(allowed("--fps", zt::cli::numberAbove(0.0, 1000.0)))
        ->capture_default_str();
    benchCommand->add_option("--set", bench.sets, std::string(kSetHelp) + "; the plugin only");
    benchCommand->add_flag("--transparent", bench.transparent,
                           "the built-in footage without its backdrop: alpha outside the figure");
    benchCommand->add_option("--scenario", bench.scenarios,
                             "named settings, repeatable: default; sparks (Material Sparks, Debris 1); pieces "
                             "(Sparks, Debris 1, Scope Person, transparent footage, warmed up until pieces live); switches (pieces "
                             "with Motion Mode and Studio 3D on; then, at the first size, Motion Mode, Debris and Scope "
                             "each switched off until the memory they hold is given back, and on again); all")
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
    // Kept because four options below exclude it: --case, --size, --json and --report. They
    // concern checking, which a run that only makes references does not do.
    CLI::Option* writeReferences = checkCommand->add_option(
        "--write-references", check.writeReferences, "make the reference pictures into this folder, check nothing");
    checkCommand->add_option("--case", check.cases, "only this picture case; repeatable")->excludes(writeReferences);
    checkCommand->add_option("--size", check.sizes, "WIDTHxHEIGHT the cost is measured at; repeatable")
        ->capture_default_str()
        ->excludes(writeReferences);
    checkCommand->add_option("--frames", check.frames, "measured frames per size for the cost")
        ->check(allowed("--frames", zt::cli::wholeNumberFrom(1, 1000000)))
        ->capture_default_str();
    checkCommand->add_option("--warmup", check.warmup, "unmeasured frames first")
        ->check(allowed("--warmup", zt::cli::wholeNumberFrom(0, 1000000)))
        ->capture_default_str();
    checkCommand->add_option("--json", check.json, "also write the table to this file as JSON")
        ->excludes(writeReferences);
    checkCommand->add_option("--report", check.report,
                             "write a folder to attach to a bug report: the table, the JSON, the plugin's log and "
                             "each differing picture with its reference and their difference")
        ->excludes(writeReferences);
    checkCommand->add_flag("-q,--quiet", check.quiet, "no progress bar");

    // Applies to every command, parsed or not. Unknown arguments then stay in remaining() for
    // refuseExtras instead of ending the parse with CLI11's own message.
    for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) command->allow_extras();

    // A mistyped command would otherwise read as "a command is required".
    if (argc > 1 && argv[1][0] != '-' && findCommand(app, argv[1]) == nullptr) {
        // Nothing is parsed yet, so helpPointer gives the general line. Words that start with a
        // dash, such as --version, are left to the parser.
        throw zt::cli::usageError(std::string(unknownCommand(app, argv[1]).what()) + "\n" + helpPointer(app));
    }
    // refuseExtras is called inside the try as well, so that its errors get the same second line
    // with the help pointer as a parse error. The app's own leftovers are refused before those of
    // the command.
    try {
        app.parse(argc, argv);
        refuseExtras(app);
        for (const CLI::App* command : app.get_subcommands()) refuseExtras(*command);
    } catch (const CLI::ParseError& e) {
        // --help and --version.
        if (e.get_exit_code() == 0) return app.exit(e);
        throw zt::cli::usageError(parseMessage(e) + "\n" + helpPointer(app));
    } catch (const zt::cli::CliError& e) {
        // Catches errors from the validators and from refuseExtras. They are thrown anew as usage
        // errors, so the exit code is that of a usage error whatever code they carried before.
        throw zt::cli::usageError(std::string(e.what()) + "\n" + helpPointer(app));
    }

    // Answered before any plugin is looked up, so help works where no library is installed.
    if (helpCommand->parsed()) {
        if (helpTopic.empty()) {
            // app.help() would give the help command's own, as it was chosen.
            std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(),
                       stdout);
            return zt::cli::kExitSuccess;
        }
        // Looks among all added commands, so "zt help help" works too. A topic that is unknown
        // gets the same suggestions as a mistyped command.
        const CLI::App* topic = findCommand(app, helpTopic);
        if (topic == nullptr) {
            throw zt::cli::usageError(std::string(unknownCommand(app, helpTopic).what()) + "\n" +
                                      "Run 'zt help' to see the commands.");
        }
        // The program's name is passed as a prefix, so the usage line reads "zt render" and not
        // just "render".
        std::fputs(topic->help(app.get_name()).c_str(), stdout);
        return zt::cli::kExitSuccess;
    }

    // Installed before any of the commands starts its work; the paths that only print help have
    // returned by now.
    zt::cli::installInterruptHandler();
    if (listCommand->parsed()) {
        // Looked up only when no path was given: with an explicit --plugin the command runs even
        // if nothing is shipped beside zt.
        if (list.plugin.empty()) list.plugin = shipped(kPluginFile, "--plugin");
        return zt::cli::runList(list);
    }
    if (benchCommand->parsed()) {
        if (bench.plugin.empty()) bench.plugin = shipped(kPluginFile, "--plugin");
        // A benchmark needs both libraries, so a missing baseline ends the command here, before
        // anything is measured.
        if (bench.baseline.empty()) bench.baseline = shipped(kBaselineFile, "--baseline");
        return zt::cli::runBench(bench);
    }
    if (checkCommand->parsed()) {
        if (check.plugin.empty()) check.plugin = shipped(kPluginFile, "--plugin");
        // The baseline serves only the cost comparison. With --write-references it is left empty,
        // so making references does not fail for want of a pass-through.
        if (check.baseline.empty() && check.writeReferences.empty()) {
            check.baseline = shipped(kBaselineFile, "--baseline");
        }
        return zt::cli::runCheck(check);
    }
#ifdef ZT_LIVE
    if (liveCommand->parsed()) {
        // Without --size both sides stay 0, which LiveOptions defines as the input's own size.
        if (!liveSize.empty()) {
            const zt::cli::Size size = zt::cli::parseSize(liveSize);
            live.width = size.width;
            live.height = size.height;
        }
        // Checked before the plugin is looked up, so this mistake is reported first. It is outside
        // the try above and so comes without the pointer to the help.
        if (!live.screenshot.empty() && live.frames == 0) throw zt::cli::usageError("--screenshot needs --frames");
        if (live.plugin.empty()) live.plugin = shipped(kPluginFile, "--plugin");
        return zt::cli::runLive(live);
    }
#endif
    // Reached only by render: exactly one command was parsed, and each of the others has returned
    // above. A new command must return before this point too, or it would run as a render with
    // default options.
    if (!renderSize.empty()) {
        const zt::cli::Size size = zt::cli::parseSize(renderSize);
        render.width = size.width;
        render.height = size.height;
    }
    if (render.plugin.empty()) render.plugin = shipped(kPluginFile, "--plugin");
    return zt::cli::runRender(render);
}

}  // namespace

// The one place where errors are printed, each with the prefix "zt: " and on standard error, which
// keeps standard output free for a picture or video written with "-o -".
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const zt::cli::CliError& e) {
        // Handlers are tried in order, so the one that keeps the error's own exit code stands
        // before the general one.
        std::fprintf(stderr, "zt: %s\n", e.what());
        return e.code();
    } catch (const std::exception& e) {
        // Takes what the libraries throw, such as std::bad_alloc or a filesystem error. These
        // carry no exit code of zt's, so they end with the general failure code.
        std::fprintf(stderr, "zt: %s\n", e.what());
        return zt::cli::kExitFailure;
    }
}
