#include "tools/zt/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/zt/cli_error.h"
#include "tools/zt/ffmpeg.h"
#include "tools/zt/inputs.h"
#include "tools/zt/outputs.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/progress.h"
#include "tools/zt/system.h"

namespace zt::cli {
namespace {

constexpr double kDefaultFps = 25.0;
constexpr double kDefaultSeconds = 2.0;

long plannedFrames(const RenderOptions& o, const FrameSource& source, OutputKind kind, double fps) {
    long n = o.frames;
    if (n < 0 && o.seconds >= 0.0) n = std::max(1L, std::lround(o.seconds * fps));
    if (n < 0) {
        if (source.frames() >= 0) return source.frames();
        return kind == OutputKind::Image ? 1 : std::lround(kDefaultSeconds * fps);
    }
    return source.frames() >= 0 ? std::min(n, source.frames()) : n;
}

void warnAboutContract(const PluginHost& host) {
    for (const std::string& v : host.contractViolations()) {
        std::fprintf(stderr, "warning: %s broke the host's GL state: %s\n", host.name().c_str(), v.c_str());
    }
}

}  // namespace

double barPhaseAt(double startPhase, double bpm, double seconds) {
    const double bars = startPhase + seconds * bpm / 240.0;
    return bars - std::floor(bars);
}

int runRender(const RenderOptions& o) {
    const OutputKind kind = outputKind(o.output);
    // The plugin's clock follows the clip's time, not how fast it renders:
    // what moves with time moves as it will in the clip.
    setEnvironment("FX_DEMO_CLOCK", "1");
    if (kind == OutputKind::Video) requireProgram("ffmpeg");

    InputRequest request;
    request.path = o.input;
    request.width = o.width;
    request.height = o.height;
    request.background = o.transparent ? media::Background::Transparent : media::Background::Textured;
    // A video reader decodes no more than asked for, when that is known now.
    if (o.frames >= 0) request.maxFrames = o.frames;
    if (o.seconds >= 0.0 && o.fps > 0.0) request.maxFrames = std::max(1L, std::lround(o.seconds * o.fps));
    std::unique_ptr<FrameSource> source = openInput(request);
    const double fps = o.fps > 0.0 ? o.fps : source->fps() > 0.0 ? source->fps() : kDefaultFps;
    const long total = plannedFrames(o, *source, kind, fps);
    const int width = source->width();
    const int height = source->height();

    PluginHost host(o.plugin);
    host.start(width, height);
    const std::vector<Setting> settings = parseSettings(host.parameters(), o.sets, o.ramps);

    OutputRequest out{o.output, o.compare ? 2 * width : width, height, fps};
    std::unique_ptr<FrameSink> sink = openOutput(out);

    Progress progress(total, o.quiet);
    Frame frame;
    long done = 0;
    for (; done < total; ++done) {
        if (interrupted()) throw interruption("interrupted; nothing was written");
        const double seconds = o.startSeconds + static_cast<double>(done) / fps;
        if (!source->next(seconds, frame)) break;
        const double phase = barPhaseAt(o.barPhase, o.bpm, seconds - o.startSeconds);
        host.setClock(seconds, static_cast<float>(o.bpm), static_cast<float>(phase));
        applySettings(host.plugin(), host.instance(), settings,
                      total > 1 ? static_cast<double>(done) / static_cast<double>(total - 1) : 0.0);
        const Frame result = host.process(frame);
        sink->write(o.compare ? sideBySide(frame, result) : result);
        progress.update(done + 1);
    }
    if (done == 0) throw failure("the input has no frames");
    sink->commit();
    progress.finish();
    warnAboutContract(host);
    if (!o.quiet) {
        std::printf("wrote %s: %ld frame%s, %dx%d, %g fps\n", o.output.c_str(), done, done == 1 ? "" : "s", out.width,
                    out.height, fps);
    }
    return kExitSuccess;
}

}  // namespace zt::cli
