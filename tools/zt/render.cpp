/*
 * Runs an input through the plugin frame by frame and writes the result as a picture, a numbered
 * series, a stream or a video. runRender settles the rates and the frame range first, then starts
 * the plugin, resolves the settings and opens the output, so a wrong option is refused before an
 * output exists. Each pass of its loop reads a frame, sets clock and parameters, processes and,
 * once past the lead-in, writes. The sink is committed only after the loop; an exception leaves it
 * uncommitted.
 */
#include "tools/zt/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/inputs.h"
#include "tools/zt/outputs.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/preset.h"
#include "tools/zt/setting_hints.h"
#include "tools/zt/progress.h"
#include "tools/zt/system.h"

namespace zt::cli {
namespace {

constexpr double kDefaultFps = 25.0;
constexpr double kDefaultSeconds = 2.0;

// The frames written: --frames or --seconds, else one into a single picture,
// the rest of a clip, or two seconds of an input without end.
long writtenFrames(const RenderOptions& o, const FrameSource& source, const OutputForm& form, double fps,
                   long first) {
    long n = o.frames;
    // --frames wins over --seconds. A very short time still gives one frame: 0.01 s at 25 fps is
    // 0.25, which rounds to 0 and is raised to 1.
    if (n < 0 && o.seconds > 0.0) n = std::max(1L, std::lround(o.seconds * fps));
    // Clip frames left from the start on; -1 marks an input without an end.
    const long rest = source.isClip() ? source.frames() - first : -1;
    if (n < 0) {
        if (form.kind == OutputKind::Image) return 1;
        return rest >= 0 ? rest : std::lround(kDefaultSeconds * fps);
    }
    // A clip cannot give more than it has: 100 frames asked with 40 left gives 40.
    return rest >= 0 ? std::min(n, rest) : n;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

void warnAboutContract(const PluginHost& host) {
    for (const std::string& v : host.contractViolations()) {
        std::fprintf(stderr, "warning: %s broke the host's GL state: %s\n", host.name().c_str(), v.c_str());
    }
}


}  // namespace

double barPhaseAt(double startPhase, double bpm, double seconds) {
    // A bar of four beats lasts 240 / bpm seconds. At 120 bpm, 3 s after phase 0 is 1.5 bars, so
    // the phase is 0.5.
    const double bars = startPhase + seconds * bpm / 240.0;
    return bars - std::floor(bars);
}

int runRender(const RenderOptions& o) {
    const OutputForm form = outputForm(o.output, o.format);
    // The plugin's clock follows the clip's time, not how fast it renders:
    // what moves with time moves as it will in the clip.
    setEnvironment("FX_DEMO_CLOCK", "1");
    // Checked before the input is opened, so a lacking ffmpeg ends the run early.
    if (form.kind == OutputKind::Video) requireProgram("ffmpeg");

    InputRequest request;
    request.path = o.input;
    request.width = o.width;
    request.height = o.height;
    request.background = o.transparent ? media::Background::Transparent : media::Background::Textured;
    std::unique_ptr<FrameSource> source = openInput(request);
    // The output rate is --fps, else the input's own, else 25. It may differ from the input's
    // rate, so frame positions below use inputFps and the plugin's clock uses fps.
    const double fps = o.fps > 0.0 ? o.fps : source->fps() > 0.0 ? source->fps() : kDefaultFps;
    // --start counts in the input's own frames; the lead-in before it too.
    const double inputFps = source->fps() > 0.0 ? source->fps() : fps;
    // The frame on screen at --start: a hair of rounding must not skip it.
    const long first = static_cast<long>(std::floor(o.start * inputFps + 1e-6));
    // Frames count from 0, so `first` equal to the frame count is already past the end.
    if (source->isClip() && first >= source->frames()) {
        char start[32];
        std::snprintf(start, sizeof start, "%g", o.start);
        throw usageError("--start " + std::string(start) + " is past the end of " + source->shownAs() + " (" +
                         std::to_string(source->frames()) + " frames, " +
                         secondsText(static_cast<double>(source->frames()) / inputFps) + ")");
    }
    // The lead-in cannot reach back before frame 0. At 25 fps, --start 5 gives first 125 and
    // leadIn 50, so reading begins at frame 75; --start 1 gives 25 for both, so it begins at 0.
    const long leadIn = std::min(first, std::lround(kLeadInSeconds * inputFps));
    const long written = writtenFrames(o, *source, form, fps, first);
    const long total = leadIn + written;
    source->begin(first - leadIn, total);
    // Taken from the source, since a width or height of 0 in the options means the input's own.
    const int width = source->width();
    const int height = source->height();

    PluginHost host(o.plugin);
    host.start(width, height);
    std::vector<Setting> settings = parseSettings(host.parameters(), o.sets, o.ramps);
    if (!o.preset.empty()) settings = withPreset(host.parameters(), o.preset, std::move(settings));

    // The input's sound goes along when the frames keep their pace.
    std::optional<AudioCut> audio;
    if (form.kind == OutputKind::Video && !source->audioPath().empty()) {
        // The tolerance is relative, so rates that differ only by rounding still count as equal.
        if (std::fabs(fps - inputFps) <= 1e-6 * inputFps) {
            // The cut starts at the first written frame, not at the lead-in: frame 125 at 25 fps
            // is 5 s, and 50 written frames last 2 s.
            audio = AudioCut{source->audioPath(), static_cast<double>(first) / inputFps,
                             static_cast<double>(written) / inputFps};
        } else {
            std::fprintf(stderr, "zt: note: the sound is left out: at --fps %g the %g fps input plays at another speed\n",
                         fps, inputFps);
        }
    }

    // The request points into `audio`, which is declared before the sink and so outlives it.
    OutputRequest out{o.output, o.compare ? 2 * width : width, height, fps, o.format, o.keepExisting, written,
                      audio ? &*audio : nullptr};
    std::unique_ptr<FrameSink> sink = openOutput(out);

    Progress progress(total, o.quiet);
    Frame frame;
    long done = 0;
    for (; done < total; ++done) {
        if (interrupted()) throw interruption("interrupted; nothing was written");
        // Frame n of the input at host time --time + n / fps, as in a run
        // from its beginning.
        const double seconds = o.startSeconds + static_cast<double>(first - leadIn + done) / fps;
        // An input can end before `total` frames; `done` then holds how many were really rendered,
        // and the checks after the loop work from that.
        if (!source->next(seconds, frame)) break;
        // The hints need a real picture to look at, so they wait for the first frame read, which
        // may belong to the lead-in.
        if (done == 0) {
            for (const std::string& note : settingHints(host, settings, frame)) {
                std::fprintf(stderr, "zt: note: %s\n", note.c_str());
            }
        }
        // --time is taken off again, so --phase counts from the input's frame 0 whatever the host
        // time. With 120 bpm and phase 0, the frame at 5 s is 2.5 bars in and gets 0.5.
        const double phase = barPhaseAt(o.barPhase, o.bpm, seconds - o.startSeconds);
        host.setClock(seconds, static_cast<float>(o.bpm), static_cast<float>(phase));
        // Ramps run over the frames written; the lead-in holds their start.
        const long index = done - leadIn;
        // Five written frames get 0, 0.25, 0.5, 0.75 and 1. A single frame gets 0, which also
        // avoids dividing by zero.
        applySettings(host.plugin(), host.instance(), settings,
                      index > 0 && written > 1 ? static_cast<double>(index) / static_cast<double>(written - 1) : 0.0);
        const Frame result = host.process(frame);
        // Lead-in frames have a negative index: they go through the plugin to build up its state,
        // and the result is dropped.
        if (index >= 0) sink->write(o.compare ? sideBySide(frame, result) : result);
        progress.update(done + 1);
    }
    const long wrote = done - leadIn;
    // Both checks come before commit(), so a run that wrote no frame ends as a failure. The second
    // covers an input that ended within the lead-in.
    if (done == 0) throw failure("the input has no frames");
    if (wrote <= 0) throw failure(source->shownAs() + " ends before --start");
    sink->commit();
    // Ends the bar's line, so the warnings and the summary start on a fresh one.
    progress.finish();
    warnAboutContract(host);
    const std::string notice = sink->notice();
    if (!notice.empty()) std::fprintf(stderr, "zt: note: %s\n", notice.c_str());
    if (!o.quiet) {
        const double at = static_cast<double>(first) / inputFps;
        std::string what;
        if (form.kind == OutputKind::Image) {
            what = wrote == 1 ? "the frame at " + secondsText(at)
                              : "the last of " + std::to_string(wrote) + " frames, at " +
                                    secondsText(static_cast<double>(first + wrote - 1) / inputFps);
        } else {
            what = std::to_string(wrote) + (wrote == 1 ? " frame" : " frames") +
                   (first > 0 ? " from " + secondsText(at) : "");
        }
        if (leadIn > 0) what += " after " + secondsText(static_cast<double>(leadIn) / inputFps) + " of lead-in";
        char size[64];
        std::snprintf(size, sizeof size, ", %dx%d", out.width, out.height);
        what += size;
        if (form.kind != OutputKind::Image) {
            char rate[32];
            std::snprintf(rate, sizeof rate, ", %g fps", fps);
            what += rate;
        }
        if (form.kind != OutputKind::Video && form.picture == PictureType::Jpeg) what += ", over black";
        if (audio) what += ", with the input's sound";
        // Standard output may be the picture stream itself.
        std::fprintf(form.standardOutput ? stderr : stdout, "wrote %s: %s\n",
                     form.standardOutput ? "standard output" : o.output.c_str(), what.c_str());
    }
    return kExitSuccess;
}

}  // namespace zt::cli
