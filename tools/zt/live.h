// zt live: the plugin on moving pictures in a window, its parameters as a
// host's panel. The plugin runs on zt's own host session, as in zt render, so
// what the window shows is what render writes; the window only displays it.
#pragma once

#include <string>
#include <vector>

namespace zt::cli {

struct LiveOptions {
    std::string plugin;
    std::string input;  // empty: the built-in footage; "lavfi:GRAPH" read as live
    int width = 0;      // 0: the input's own size
    int height = 0;
    std::vector<std::string> sets;
    std::string preset;  // loaded at the start; the panel saves to it and loads it again
    std::string camera;  // a V4L2 device read as live
    std::string record = "zt-live.mov";  // where R records; later takes -2, -3, ...
    int monitor = 0;     // the monitor F fills
    std::string view = "effect";  // effect, source or both, side by side
    bool transparent = false;
    // A scripted run: this many frames at a fixed step of 1 / the input's
    // rate (25 without one), then the window's picture into `screenshot`.
    long frames = 0;
    std::string screenshot;
};

// Throws a CliError; returns the exit status otherwise.
int runLive(const LiveOptions& options);

}  // namespace zt::cli
