// zt render: pictures or video through the plugin, frame by frame.
#pragma once

#include <string>
#include <vector>

namespace zt::cli {

struct RenderOptions {
    std::string plugin;
    std::string input;  // empty: the built-in footage; "-": standard input
    std::string output;  // "-": standard output, in `format`
    std::string format;  // for "-": mov, mkv, webm, mp4, png or jpg
    bool keepExisting = false;  // -n: replace no file that is there
    int width = 0;  // 0: the input's own size (footage: 640x360)
    int height = 0;
    double fps = 0.0;      // 0: the input's own rate, else 25
    long frames = -1;      // -1: from seconds, else the whole input (still
    double seconds = -1.0; // pictures and footage: 1 frame into a .png, 2 s otherwise)
    double startSeconds = 0.0;  // host time of the input's first frame
    double start = 0.0;  // seconds into the input where the frames written begin
    double bpm = 120.0;
    double barPhase = 0.0;  // at the first frame
    std::vector<std::string> sets;
    std::vector<std::string> ramps;
    std::string preset;  // its values first, --set and --ramp over them
    bool compare = false;      // source and result side by side
    bool transparent = false;  // footage without its backdrop
    bool quiet = false;
};

// Frames before --start that are rendered and not written, so the effect's
// memory is what it would be there in a run from the beginning: motion fades
// by Motion Decay per 1/60 s (0.92 by default: 0.005% is left after two
// seconds) and pieces live 0.9 to 2.2 s but for Leaf Paper's 3 s, so two
// seconds hold nearly all of what is on screen at --start.
constexpr double kLeadInSeconds = 2.0;

// Throws a CliError; returns the exit status otherwise.
int runRender(const RenderOptions& options);

// Bar phase (0 to 1) `seconds` after a bar phase of `startPhase`, in 4/4.
double barPhaseAt(double startPhase, double bpm, double seconds);

}  // namespace zt::cli
