/*
 * Runs the plugin through four checks: its shader builds, its manners as a guest in the host's GL
 * state, its pictures against stored references, and its cost. runCheck tests the options before
 * loading anything, then passes one PluginHost through the build and contract steps and the
 * picture cases, and starts a child process for the cost. Each check hands back a Row, and the
 * rows feed the printed tables, the JSON, the report folder and the exit status. A plugin failure
 * becomes a problem in its row, while usage errors and interruptions are thrown to the caller.
 * Writing references takes the same rendering path but compares nothing.
 */
#include "tools/zt/check.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "host/plugin_location.h"
#include "media/png_io.h"
#include "tools/zt/args.h"
#include "tools/zt/check_cases.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/inputs.h"
#include "tools/zt/outputs.h"
#include "tools/zt/parameters.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/progress.h"
#include "tools/zt/render.h"
#include "tools/zt/subprocess.h"
#include "tools/zt/system.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace zt::cli {
namespace {

// What the references folder says about where its pictures were made.
constexpr const char* kMadeByFile = "made-by.txt";
// The plugin's shader compile and link messages all end their prefix so.
constexpr const char* kShaderError = "Shader error: ";
// Studio 3D pushes colour past alpha by design: where it is on, only
// finite values and alpha are checked.
constexpr const char* kUnclampedColour = "Studio_3D";
// The slack given to firstInvalidPixel on float output. It is about a quarter of one 8-bit level,
// since 1/255 is roughly 0.0039.
constexpr float kPixelTolerance = 1e-3f;

// The verdict of one check. It starts as passed, so a check has to clear `ok` itself when
// something goes wrong.
struct Row {
    Row(std::string id, std::string title) : id(std::move(id)), title(std::move(title)) {}

    std::string id;
    std::string title;
    bool ok = true;
    // Cleared together with `ok` for a check that could not start. The tables then say "not run",
    // while the tally of failures, which looks at `ok` alone, still counts it.
    bool ran = true;
    std::string detail;
    std::vector<std::string> problems;  // one line each, for the report
};

// One picture case and how it fared. Unlike Row it starts as failed, so each early return in
// compareCase leaves a failure behind without setting anything but the detail.
struct CaseResult {
    // Not owned: it points into the list pictureCases() gives out, which has to stay in place as
    // long as the results do.
    const PictureCase* pictureCase = nullptr;
    bool ok = false;
    std::string detail;
    Frame result;      // as drawn
    Frame reference;   // as read; empty when there was none to read
    Frame difference;  // empty unless both were there, of one size
    // Stays an empty object when the case was not drawn, had no reference or had one of another
    // size.
    json figures = json::object();
};

// The separator goes in only once there is text before it, so an empty list gives an empty string
// and one part comes back unchanged.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : separator) + p;
    return s;
}

// `format` must hold exactly one conversion for a double. The result is cut at 63 characters.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Counts back from the end, so the last frame lands on kCheckSeconds however many there are. With
// 2 frames, frame 0 is at kCheckSeconds - 1/kCheckFps and frame 1 at kCheckSeconds; a case of 1
// frame draws only the latter.
double frameSeconds(int frame, int frames) { return kCheckSeconds - static_cast<double>(frames - 1 - frame) / kCheckFps; }

// Every parameter back at its default, then `sets`.
void applyStep(PluginHost& host, const std::vector<std::string>& sets) {
    // One instance serves many build steps, so without this reset a setting from an earlier step
    // would leak into the next. Text parameters keep their value.
    for (const host::Parameter& p : host.parameters()) {
        if (!p.isText()) host.plugin().setParameter(host.instance(), p.index, p.defaultValue);
    }
    // Comes after the defaults so that the named settings win. A setting the plugin does not have
    // ends in a CliError, which the callers turn into a failed step or case.
    applySettings(host.plugin(), host.instance(), parseSettings(host.parameters(), sets, {}), 0.0);
}

void setClock(PluginHost& host, double seconds) {
    // The tempo appears twice, once for the host and once for the bar phase, and both must agree
    // or the phase would drift from the beat.
    host.setClock(seconds, 120.0f, static_cast<float>(barPhaseAt(0.0, 120.0, seconds)));
}

// The frame as its reference file gives it back: a PNG holds straight 8-bit
// colour, which loses detail where alpha is low.
Frame asStored(const Frame& frame) { return frameFromPicture(media::pngRoundTrip(pictureFromFrame(frame))); }

// The cases named, all of them when none is. Throws a usage CliError for a
// name no case has.
std::vector<const PictureCase*> chosenCases(const std::vector<std::string>& names) {
    // Filled in the order of pictureCases(), not in the order typed, and a name given twice still
    // yields one case.
    std::vector<const PictureCase*> chosen;
    std::vector<std::string> known;
    for (const PictureCase& c : pictureCases()) known.push_back(c.name);
    for (const PictureCase& c : pictureCases()) {
        if (names.empty() || std::find(names.begin(), names.end(), c.name) != names.end()) chosen.push_back(&c);
    }
    // A second pass over the names themselves, because the loop above passes over an unknown one
    // silently. The first unknown name ends the run.
    for (const std::string& n : names) {
        if (std::find(known.begin(), known.end(), n) != known.end()) continue;
        const std::vector<std::string> near = closeMatches(n, known);
        throw usageError("no picture case \"" + n + "\"" +
                         (near.empty() ? "; the cases are " + joined(known, ", ")
                                       : "; did you mean \"" + joined(near, "\", \"") + "\"?"));
    }
    return chosen;
}

// Frames drawn for `cases`, with the bases the debris cases share.
long caseFrames(const std::vector<const PictureCase*>& cases) {
    // Foresees what renderCases will draw, for the progress total, so the two have to change
    // together. Two debris cases of 10 frames with the same `sets` count 10 + 10 for themselves
    // and 10 once for their shared base, 30 in all.
    long n = 0;
    std::set<std::vector<std::string>> bases;
    for (const PictureCase* c : cases) {
        n += c->frames;
        if (!c->pieceSets.empty() && bases.insert(c->sets).second) n += c->frames;
    }
    return n;
}

// --- builds on this driver, host contract ----------------------------------

constexpr int kFramesPerStep = 2;

// Steps through every setting that makes the plugin build programs, drawing
// into a float target so nothing it writes is clamped away, with a host error
// left pending on every other step and a resize half-way, as hosts do.
std::pair<Row, Row> checkBuildsAndContract(PluginHost& host, std::vector<std::string>& log, Progress& progress,
                                           long& done) {
    Row builds("builds", "builds on this driver");
    Row contract("contract", "host contract");
    // The result is dropped on purpose: lines logged before this point would otherwise be put down
    // to the instantiate step.
    host::PluginLibrary::takeLog();
    // Every line is kept for the report's plugin log under the step that caused it, but only
    // shader errors count as problems of the build.
    auto collectLog = [&](const std::string& step) {
        for (const std::string& line : host::PluginLibrary::takeLog()) {
            log.push_back(step + ": " + line);
            if (line.find(kShaderError) != std::string::npos) builds.problems.push_back(step + ": " + line);
        }
    };
    try {
        host.start(kCheckWidth, kCheckHeight, OutputFormat::Floats);
    } catch (const CliError& e) {
        // The log is read before the exception's own text is put in front, so the list opens with
        // the host's error and the shader messages follow as its explanation.
        collectLog("instantiate");
        builds.problems.insert(builds.problems.begin(), e.what());
        builds.ok = false;
        builds.detail = e.what();
        // The contract cannot be judged without an instance. runCheck reads `ran` to decide
        // whether the picture cases can be drawn at all.
        contract.ran = contract.ok = false;
        contract.detail = "not run: no instance";
        return {builds, contract};
    }
    collectLog("instantiate");
    const std::vector<BuildStep> steps = buildSteps(host.parameters());
    int width = kCheckWidth;
    int height = kCheckHeight;
    // Starts at one for the instantiation that just succeeded. The resize and each processed frame
    // add to it.
    long calls = 1;
    for (size_t k = 0; k < steps.size(); ++k) {
        const BuildStep& step = steps[k];
        // Integer division picks the step: with 7 steps the resize comes before index 3, so
        // settings are drawn at both sizes.
        if (k == steps.size() / 2) {
            try {
                host.resize(kCheckWidth * 5 / 6, kCheckHeight * 5 / 6);
                // Changed only once the resize has succeeded. After a failed one the footage keeps
                // the old size and still matches the instance.
                width = kCheckWidth * 5 / 6;
                height = kCheckHeight * 5 / 6;
            } catch (const CliError& e) {
                builds.problems.push_back(e.what());
            }
            ++calls;
        }
        // Steps with an odd index leave an error pending, the others none, so both situations are
        // covered. A plugin that swallows the host's error shows up among the contract violations
        // below.
        host.setPendingHostError(k % 2 == 1 ? GL_INVALID_OPERATION : 0);
        bool unclamped = false;
        // Matches the start of the setting text, so the parameter name decides and the value after
        // it plays no part.
        for (const std::string& s : step.sets) unclamped = unclamped || s.rfind(kUnclampedColour, 0) == 0;
        try {
            applyStep(host, step.sets);
            for (int f = 0; f < kFramesPerStep; ++f) {
                // Thrown inside the try, so the handler below catches it first and has to pass it
                // on.
                if (interrupted()) throw interruption("interrupted");
                const double t = frameSeconds(f, kFramesPerStep);
                setClock(host, t);
                const media::Picture out = host.processPicture(
                    frameFromPicture(media::footageFrame(width, height, t, media::Background::Transparent)));
                ++calls;
                progress.update(++done);
                // An empty string means that every pixel passed. With `unclamped` the test for
                // colour above alpha is left out.
                const std::string bad = media::firstInvalidPixel(out, !unclamped, kPixelTolerance);
                if (!bad.empty()) {
                    contract.problems.push_back(step.name + ": pixel " + bad + " is not " +
                                                (unclamped ? "finite" : "finite premultiplied colour"));
                    // One bad pixel is enough to fail the step, so its remaining frame is not
                    // drawn. The next step goes on as usual.
                    break;
                }
            }
        } catch (const CliError& e) {
            // Asks the flag rather than the exception, so a frame that failed because of the
            // interruption is not written down as a fault of the plugin.
            if (interrupted()) throw interruption("interrupted");
            builds.problems.push_back(step.name + ": " + e.what());
        }
        // Placed after the handler so that a step that failed still gets its log lines, which
        // often say why.
        collectLog(step.name);
        for (const std::string& v : host.contractViolations()) contract.problems.push_back(step.name + ": " + v);
        // Cleared for each step, or the violations of one step would be reported again under the
        // name of the next.
        host.clearContractViolations();
    }
    // The picture cases use the same host next and must not start with an error left over from the
    // last odd step.
    host.setPendingHostError(0);
    builds.ok = builds.problems.empty();
    builds.detail = builds.ok ? std::to_string(steps.size()) + (steps.size() == 1 ? " setting" : " settings") +
                                    " drawn, " + std::to_string(kFramesPerStep) +
                                    " frames each: no compile, link or frame failure"
                              : std::to_string(builds.problems.size()) + " failed: " + builds.problems.front();
    contract.ok = contract.problems.empty();
    contract.detail = contract.ok ? std::to_string(calls) +
                                        " calls: GL state restored, host error kept, no GL error, every pixel finite "
                                        "and premultiplied"
                                  : std::to_string(contract.problems.size()) + " failed: " + contract.problems.front();
    return {builds, contract};
}

// --- same pictures as here -------------------------------------------------

std::optional<Frame> readReference(const std::string& folder, const PictureCase& c, std::string& why) {
    // The folder and the case name are UTF-8, and u8path keeps them so on platforms whose narrow
    // paths use another encoding.
    const std::string path = (fs::u8path(folder) / fs::u8path(c.name + ".png")).u8string();
    try {
        return readImage(path);
    } catch (const CliError& e) {
        // Any failure to read, a missing file as well as a damaged one, is passed back as a reason
        // and makes the case fail instead of ending the run.
        why = e.what();
        return std::nullopt;
    }
}

// `base` is the same scene drawn without pieces, or null for a case that has none. It decides
// between the two ways of comparing: piece statistics plus the surroundings, or the whole picture
// at once.
CaseResult compareCase(const PictureCase& c, Frame result, const Frame* base, const std::string& folder) {
    CaseResult r;
    r.pictureCase = &c;
    r.result = std::move(result);
    std::string why;
    const std::optional<Frame> reference = readReference(folder, c, why);
    if (!reference) {
        r.detail = "no reference: " + why;
        return r;
    }
    // Kept before the size test, so a reference of the wrong size still goes into the report
    // beside the drawn picture.
    r.reference = *reference;
    if (r.reference.width != r.result.width || r.reference.height != r.result.height) {
        r.detail = "the reference is " + std::to_string(r.reference.width) + "x" + std::to_string(r.reference.height) +
                   ", the case " + std::to_string(r.result.width) + "x" + std::to_string(r.result.height);
        return r;
    }
    // The reference has been through an 8-bit PNG and the drawn frame has not. Without the same
    // round trip the loss at low alpha would count as a difference.
    const Frame stored = asStored(r.result);
    r.difference = differencePicture(stored, r.reference);
    if (base != nullptr) {
        const Frame storedBase = asStored(*base);
        // Both sides are measured against the base drawn here, the reference too, as the
        // references folder holds no base of its own.
        const PieceDifference pieces{pieceStatistics(stored, storedBase), pieceStatistics(r.reference, storedBase)};
        // Takes the pieces of either picture out of the pixel comparison, so a piece lying
        // elsewhere is judged by the statistics alone and does not also count against the
        // surroundings.
        const Frame mask = pieceMask(stored, r.reference, storedBase);
        const PictureDifference rest = comparePictures(stored, r.reference, kPictureTolerance, &mask);
        r.ok = pieces.within(kPieceTolerance) && rest.within(kPictureTolerance);
        // The pieces are named first when both parts fail. The figures below hold both parts
        // either way.
        r.detail = !pieces.within(kPieceTolerance) ? pieces.describe()
                   : !rest.within(kPictureTolerance)     ? "around the pieces " + rest.describe(kPictureTolerance)
                                                   : pieces.describe();
        r.figures = {{"coverage", pieces.result.coverage},
                     {"reference_coverage", pieces.reference.coverage},
                     {"added", pieces.result.added},
                     {"reference_added", pieces.reference.added},
                     {"balance", pieces.result.balance},
                     {"reference_balance", pieces.reference.balance},
                     {"off_share", rest.offShare},
                     {"flip_share", rest.flipShare},
                     {"mean_levels", rest.meanLevels},
                     {"max_levels", rest.maxLevels}};
        return r;
    }
    const PictureDifference d = comparePictures(stored, r.reference, kPictureTolerance);
    r.ok = d.within(kPictureTolerance);
    r.detail = d.describe(kPictureTolerance);
    r.figures = {{"off_share", d.offShare},
                 {"flip_share", d.flipShare},
                 {"mean_levels", d.meanLevels},
                 {"max_levels", d.maxLevels}};
    return r;
}

// Renders every case; the debris cases share one render without pieces. A
// case the plugin cannot draw (a parameter or label it lacks, a failed frame)
// goes to `failed`; an interruption ends them all.
template <typename Each, typename Failed>
void renderCases(PluginHost& host, const std::vector<const PictureCase*>& cases, Progress& progress, long& done,
                 Each each, Failed failed) {
    // Runs before each frame is processed, so an interruption takes effect between frames and the
    // count includes the frame about to be drawn.
    auto frameDone = [&](Frame&) {
        if (interrupted()) throw interruption("interrupted");
        progress.update(++done);
    };
    // Keyed by the settings without pieces. A std::map keeps its elements in place when others are
    // added, which the `base` pointer below relies on.
    std::map<std::vector<std::string>, Frame> bases;
    for (const PictureCase* chosen : cases) {
        const PictureCase& c = *chosen;
        try {
            const Frame* base = nullptr;
            if (!c.pieceSets.empty()) {
                auto found = bases.find(c.sets);
                if (found == bases.end()) {
                    // Drawn with the frame count of the first case that needs it, and reused for
                    // later cases with equal `sets`. If drawing throws, nothing is stored and the
                    // next such case tries again.
                    found = bases.emplace(c.sets, renderPictureCase(host, c, false, frameDone)).first;
                }
                base = &found->second;
            }
            each(c, renderPictureCase(host, c, true, frameDone), base);
        } catch (const CliError& e) {
            if (interrupted()) throw interruption("interrupted");
            // An exception thrown from `failed` leaves the loop. Writing references uses that to
            // stop at the first case that cannot be drawn, while checking records it and goes on.
            failed(c, e);
        }
    }
}

// `results` has to arrive empty, because the row's counts are taken over the whole vector.
// Afterwards it holds one entry for each case, drawn or not.
Row checkPictures(PluginHost& host, const std::vector<const PictureCase*>& cases, const std::string& folder,
                  std::vector<CaseResult>& results, Progress& progress, long& done) {
    Row row("pictures", "same pictures as here");
    renderCases(
        host, cases, progress, done,
        [&](const PictureCase& c, Frame result, const Frame* base) {
            results.push_back(compareCase(c, std::move(result), base, folder));
        },
        [&](const PictureCase& c, const CliError& e) {
            CaseResult r;
            r.pictureCase = &c;
            r.detail = std::string("not drawn: ") + e.what();
            results.push_back(r);
        });
    std::vector<std::string> failed;
    for (const CaseResult& r : results) {
        if (!r.ok) {
            failed.push_back(r.pictureCase->name);
            row.problems.push_back(r.pictureCase->name + ": " + r.detail);
        }
    }
    row.ok = failed.empty();
    row.detail = row.ok ? std::to_string(results.size()) + " cases within the tolerances"
                        : std::to_string(failed.size()) + " of " + std::to_string(results.size()) +
                              " cases differ: " + joined(failed, ", ");
    return row;
}

// --- cost on this GPU ------------------------------------------------------

// zt bench in a process of its own: its stage report is switched on when
// the plugin loads, and this process's plugin is loaded without it.
Row checkCost(const CheckOptions& o, std::string& text, json& figures) {
    Row row("cost", "cost on this GPU");
    const fs::path program = host::runningProgram();
    // The process id keeps two checks running at the same time from sharing one file.
    const fs::path scratch = fs::temp_directory_path() / ("zt-check-" + std::to_string(processId()) + "-bench.json");
    std::vector<std::string> argv{program.string(), "bench", "--plugin", o.plugin, "--baseline", o.baseline,
                                  "--frames", std::to_string(o.frames), "--warmup", std::to_string(o.warmup),
                                  "--json", scratch.string()};
    for (const std::string& s : o.sizes) argv.insert(argv.end(), {"--size", s});
    if (o.quiet) argv.push_back("--quiet");
    int status = 0;
    try {
        // The child's standard output is collected for the report, while its error stream stays
        // connected to the terminal.
        ChildProcess child(argv, ChildProcess::Stream::Null, ChildProcess::Stream::Pipe, ChildProcess::Stream::Inherit);
        std::vector<uint8_t> buffer(4096);
        // Read to the end before waiting. A child that fills the pipe blocks until someone reads,
        // so waiting first could hang both processes.
        for (size_t n; (n = child.readOut(buffer.data(), buffer.size())) > 0;) {
            text.append(reinterpret_cast<const char*>(buffer.data()), n);
        }
        status = child.wait();
    } catch (const CliError& e) {
        row.ok = false;
        row.detail = e.what();
        row.problems.push_back(row.detail);
        return row;
    }
    std::ifstream in(scratch);
    // With exceptions switched off, a missing or broken file gives a discarded value, which is
    // tested below together with the exit status.
    figures = json::parse(in, nullptr, false);
    // Closed before the removal, since Windows does not delete a file that is still open in the
    // usual way.
    in.close();
    std::error_code ignored;
    fs::remove(scratch, ignored);
    // Per size: the plugin's frame, that against the pass-through's, and the
    // GPU memory it holds.
    std::vector<std::string> parts;
    try {
        // Thrown only to reach the handler below, so its text is empty. A missing key or a wrong
        // type in the JSON ends up there too.
        if (status != 0 || figures.is_discarded()) throw failure("");
        // Gathered in a pass of its own, so the order of baseline and plugin results in the file
        // does not matter.
        std::map<std::pair<int, int>, double> baselineMs;
        for (const json& r : figures.at("results")) {
            if (r.at("baseline").get<bool>()) baselineMs[{r.at("width"), r.at("height")}] = r.at("frame_ms");
        }
        for (const json& r : figures.at("results")) {
            if (r.at("baseline").get<bool>()) continue;
            const int w = r.at("width");
            const int h = r.at("height");
            const double ms = r.at("frame_ms");
            std::string part = std::to_string(w) + "x" + std::to_string(h) + " " + formatted("%.2f ms", ms);
            // A size without a baseline reads as 0 here, and the ratio is then left out. With 6 ms
            // against 0.5 ms the part reads "(12.0x pass-through)".
            const double b = baselineMs[{w, h}];
            if (b > 0.0) part += formatted(" (%.1fx pass-through)", ms / b);
            part += formatted(", %.0f MB", r.at("gpu_memory_mb").get<double>());
            parts.push_back(part);
        }
    } catch (const std::exception&) {
        row.ok = false;
        row.detail = "zt bench failed (exit status " + std::to_string(status) + ")";
        row.problems.push_back(row.detail);
        // Back to null, so that neither a discarded value nor half-usable figures get into the
        // JSON document.
        figures = json();
        return row;
    }
    row.detail = joined(parts, ", ");
    return row;
}

// --- output -----------------------------------------------------------------

std::string referencesMadeBy(const std::string& folder) {
    // Only the first line counts. Without the file the string is empty, and runCheck then leaves
    // "made by" out of its header.
    std::ifstream in(fs::u8path(folder) / kMadeByFile);
    std::string first;
    std::getline(in, first);
    return first;
}

std::string table(const std::vector<Row>& rows) {
    std::string t = "\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-22s %-7s %s\n", "check", "result", "detail");
    t += line;
    for (const Row& r : rows) {
        // `ran` is tested before `ok`, because a check that did not run has both cleared and would
        // otherwise show as FAILED.
        std::snprintf(line, sizeof line, "%-22s %-7s %s\n", r.title.c_str(),
                      !r.ran ? "not run" : r.ok ? "ok" : "FAILED", r.detail.c_str());
        t += line;
    }
    return t;
}

std::string caseTable(const std::vector<CaseResult>& results) {
    std::string t = "\npicture cases, " + std::to_string(kCheckWidth) + "x" + std::to_string(kCheckHeight) +
                    ", built-in footage:\n";
    char line[512];
    for (const CaseResult& r : results) {
        std::snprintf(line, sizeof line, "  %-18s %-6s %s\n", r.pictureCase->name.c_str(), r.ok ? "ok" : "DIFFERS",
                      r.detail.c_str());
        t += line;
    }
    return t;
}

json rowJson(const Row& r) {
    return {{"id", r.id}, {"check", r.title}, {"ran", r.ran}, {"ok", r.ok}, {"detail", r.detail},
            {"problems", r.problems}};
}

// The files a report is made of; a folder holding anything else is no report.
bool isReportFile(const std::string& name) {
    for (const char* whole : {"check.txt", "check.json", "plugin-log.txt"}) {
        if (name == whole) return true;
    }
    for (const std::string end : {".result.png", ".reference.png", ".difference.png"}) {
        // The name must be longer than the ending: "flame.result.png" belongs to a report, a bare
        // ".result.png" does not.
        if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

// The report folder: everything that was printed, the JSON, the plugin's
// log and each differing case's pictures, all or nothing. It replaces an
// earlier report there as a whole, so no picture of a case that now holds is
// left behind; a folder holding anything else is not touched.
// The files of an earlier report in `folder`. Throws a usage CliError when
// the folder is a file or holds anything no report does.
std::vector<fs::path> earlierReport(const std::string& folderText) {
    // Called twice: by runCheck at the start, to refuse a bad folder before the long work, and by
    // writeReport for the list of files to replace.
    const fs::path folder = fs::u8path(folderText);
    std::vector<fs::path> earlier;
    std::error_code error;
    if (!fs::exists(folder, error)) return earlier;
    if (!fs::is_directory(folder, error)) throw usageError("cannot write the report to " + folderText + ": a file");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().u8string();
        // A subfolder is refused whatever its name, even "check.txt".
        if (!entry.is_regular_file(error) || !isReportFile(name)) {
            throw usageError("will not write the report into " + folderText + ": it holds " + name +
                             ", which no report does; name a new folder");
        }
        earlier.push_back(entry.path());
    }
    return earlier;
}

void writeReport(const std::string& folderText, const std::string& text, const json& document,
                 const std::vector<std::string>& log, const std::vector<CaseResult>& results) {
    const fs::path folder = fs::u8path(folderText);
    // Looked at again because the folder may have changed while the checks ran. It throws before
    // anything is staged.
    const std::vector<fs::path> earlier = earlierReport(folderText);
    std::error_code error;
    StagedFiles files;
    std::vector<fs::path> written;
    // Notes the final path in `written` and returns the staged path to write to, so the clean-up
    // below knows which names are new.
    auto stage = [&](const std::string& name) {
        written.push_back(folder / fs::u8path(name));
        return files.stage(written.back().u8string());
    };
    auto writeText = [&](const std::string& name, const std::string& content) {
        std::ofstream out(fs::u8path(stage(name)), std::ios::binary);
        out << content;
        // Flushing here brings a full disk to light while the earlier report is still whole.
        if (!out.flush()) throw failure("cannot write " + (folder / fs::u8path(name)).u8string());
    };
    writeText("check.txt", text);
    writeText("check.json", document.dump(2) + "\n");
    writeText("plugin-log.txt", joined(log, "\n") + (log.empty() ? "" : "\n"));
    for (const CaseResult& r : results) {
        // Cases that hold leave no pictures, which keeps the folder down to what needs looking at.
        if (r.ok) continue;
        const std::string name = r.pictureCase->name;
        writeFramePng(stage(name + ".result.png"), r.result);
        if (r.reference.width > 0) writeFramePng(stage(name + ".reference.png"), r.reference);
        if (r.difference.width > 0) writeFramePng(stage(name + ".difference.png"), r.difference);
    }
    // Old files are removed only after this has succeeded. The other way round, a failure would
    // cost the earlier report without leaving a new one.
    files.commit();
    for (const fs::path& old : earlier) {
        // Files with a name in the new report have just been replaced and must stay. A leftover
        // that cannot be removed does not fail the run.
        if (std::find(written.begin(), written.end(), old) == written.end()) fs::remove(old, error);
    }
}

int writeReferences(PluginHost& host, const CheckOptions& o) {
    StagedFiles files;
    long done = 0;
    // The full set, whatever cases the options name, so the folder and its made-by line describe
    // one plugin on one machine.
    const std::vector<const PictureCase*> cases = chosenCases({});
    Progress progress(caseFrames(cases), o.quiet);
    renderCases(
        host, cases, progress, done,
        [&](const PictureCase& c, Frame result, const Frame*) {
            writeFramePng(files.stage((fs::u8path(o.writeReferences) / fs::u8path(c.name + ".png")).u8string()),
                          result);
        },
        [](const PictureCase& c, const CliError& e) {
            // Keeps the exit code of the cause. Nothing has been committed at this point, so
            // references already in the folder stay as they were.
            throw CliError(e.code(), "cannot draw the case " + c.name + ": " + e.what());
        });
    progress.finish();
    // Staged along with the pictures, so the line that says where they come from changes together
    // with them.
    const std::string made = files.stage((fs::u8path(o.writeReferences) / kMadeByFile).u8string());
    std::ofstream out(fs::u8path(made), std::ios::binary);
    const host::GLContext& gl = host.context();
    out << host.name() << " " << host.version() << " on " << gl.renderer() << " (" << gl.versionText() << ")\n";
    if (!out.flush()) throw failure("cannot write " + o.writeReferences);
    // Closed before the commit, as an open file cannot be moved into place on every platform.
    out.close();
    files.commit();
    if (!o.quiet) {
        std::printf("wrote %zu reference pictures to %s\n", pictureCases().size(), o.writeReferences.c_str());
    }
    return kExitSuccess;
}

}  // namespace

// Returns the last frame only; the ones before it let effects that build up over time reach their
// state. The callback gets each input before the plugin does and may change it or throw to stop.
Frame renderPictureCase(PluginHost& host, const PictureCase& c, bool pieces,
                        const std::function<void(Frame&)>& eachFrame) {
    std::vector<std::string> sets = c.sets;
    if (pieces) sets.insert(sets.end(), c.pieceSets.begin(), c.pieceSets.end());
    // Has to come before applyStep, which sets parameters on the instance. Starting for every
    // render also keeps one case from depending on which cases were drawn before it.
    host.start(kCheckWidth, kCheckHeight);
    applyStep(host, sets);
    Frame out;
    for (int i = 0; i < c.frames; ++i) {
        const double t = frameSeconds(i, c.frames);
        setClock(host, t);
        Frame input = frameFromPicture(media::footageFrame(kCheckWidth, kCheckHeight, t, c.background));
        if (eachFrame) eachFrame(input);
        out = host.process(input);
    }
    return out;
}

int runCheck(const CheckOptions& o) {
    const std::vector<const PictureCase*> cases = chosenCases(o.cases);
    // Called only for its error: a malformed size should fail now, not in the child process after
    // all the pictures are drawn.
    for (const std::string& s : o.sizes) parseSize(s);
    if (o.frames < 1 || o.warmup < 0) throw usageError("the cost needs at least one measured frame");
    if (!o.json.empty()) requireWritableFolder(o.json);
    if (!o.report.empty()) earlierReport(o.report);
    // The plugin's clock follows the host's time, so the same frame is the
    // same picture whenever and however fast it is drawn.
    setEnvironment("FX_DEMO_CLOCK", "1");
    PluginHost host(o.plugin);
    // Ends here without running a check: the references are the yardstick, so there is nothing to
    // hold them against.
    if (!o.writeReferences.empty()) return writeReferences(host, o);

    // Without a folder in the options the references are looked for beside the plugin file.
    const std::string references =
        o.references.empty() ? (fs::u8path(o.plugin).parent_path() / kReferencesFolder).u8string() : o.references;
    const host::GLContext& gl = host.context();
    std::string text;
    // Prints and remembers at once, so check.txt in the report holds what was on the screen.
    auto say = [&](const std::string& s) {
        text += s;
        std::fputs(s.c_str(), stdout);
        std::fflush(stdout);
    };
    const std::string madeBy = referencesMadeBy(references);
    say("zt check: " + host.name() + " " + host.version() + " (" + o.plugin + ")\n");
    say("system      " + operatingSystem() + "\n");
    say("GL vendor   " + gl.vendor() + "\nrenderer    " + gl.renderer() + "\nversion     " + gl.versionText() +
        "\nGLSL        " + gl.glslVersion() + "\n");
    say("references  " + references + (madeBy.empty() ? "" : ": made by " + madeBy) + "\n");

    std::vector<std::string> log;
    std::vector<CaseResult> results;
    std::vector<Row> rows;
    {
        // The total is needed before the first frame, so the steps are counted from the plugin's
        // parameter table, ahead of any instance.
        const long steps = static_cast<long>(buildSteps(host::ParameterTable::read(host.plugin())).size());
        long done = 0;
        Progress progress(steps * kFramesPerStep + caseFrames(cases), o.quiet);
        auto [builds, contract] = checkBuildsAndContract(host, log, progress, done);
        rows.push_back(builds);
        // Without an instance there is nothing to draw.
        if (contract.ran) {
            rows.push_back(checkPictures(host, cases, references, results, progress, done));
        } else {
            Row pictures("pictures", "same pictures as here");
            pictures.ok = pictures.ran = false;
            pictures.detail = contract.detail;
            rows.push_back(pictures);
        }
        // Judged together with the builds but listed after the pictures, so the order of the rows
        // is not the order of the work.
        rows.push_back(contract);
        progress.finish();
    }
    std::string benchText;
    json benchFigures;
    // Runs once the progress line above is finished, because the child writes to the same
    // terminal.
    rows.push_back(checkCost(o, benchText, benchFigures));

    std::vector<std::string> failed;
    for (const Row& r : rows) {
        if (!r.ok) failed.push_back(r.title);
    }
    say(table(rows));
    if (!results.empty()) say(caseTable(results));
    for (const Row& r : rows) {
        // A single problem can already be read in the tables above, so only longer lists are
        // spelled out.
        if (r.problems.size() > 1) {
            say("\n" + r.title + ":\n");
            for (const std::string& p : r.problems) say("  " + p + "\n");
        }
    }
    if (!benchText.empty()) say("\n" + benchText);
    say(failed.empty() ? "\nevery check holds\n"
                       : "\n" + std::to_string(failed.size()) + " of " + std::to_string(rows.size()) +
                             " checks failed: " + joined(failed, ", ") + "\n");

    // The empty arrays are explicit so that "checks" and "pictures" stay lists even with nothing
    // in them. "cost" is null when the benchmark gave no figures.
    json document = {{"plugin", {{"name", host.name()}, {"version", host.version()}, {"path", o.plugin}}},
                     {"system", operatingSystem()},
                     {"gl",
                      {{"vendor", gl.vendor()},
                       {"renderer", gl.renderer()},
                       {"version", gl.versionText()},
                       {"glsl", gl.glslVersion()}}},
                     {"references", {{"folder", references}, {"made_by", madeBy}}},
                     {"ok", failed.empty()},
                     {"checks", json::array()},
                     {"pictures", json::array()},
                     {"cost", benchFigures}};
    for (const Row& r : rows) document["checks"].push_back(rowJson(r));
    for (const CaseResult& r : results) {
        document["pictures"].push_back({{"case", r.pictureCase->name},
                                        {"what", r.pictureCase->what},
                                        {"ok", r.ok},
                                        {"detail", r.detail},
                                        {"figures", r.figures}});
    }
    // The files are written before the verdict decides the exit status, since a failed check is
    // when they are needed most.
    if (!o.json.empty()) writeFileAtomically(o.json, document.dump(2) + "\n");
    if (!o.report.empty()) {
        writeReport(o.report, text, document, log, results);
        // Printed directly and not through `say`, as the text has already gone into the report.
        std::printf("report written to %s\n", o.report.c_str());
    }
    if (!failed.empty()) {
        // Repeats the verdict on the error stream, where it is seen even when standard output goes
        // to a file.
        std::fprintf(stderr, "zt: %zu check%s failed: %s\n", failed.size(), failed.size() == 1 ? "" : "s",
                     joined(failed, ", ").c_str());
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace zt::cli
