// zt check: whether the plugin behaves on this computer's GPU as it does
// where it was made, and what a frame costs here: one table, one row a
// check, that a user can attach to a bug report.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zt::cli {

struct CheckOptions {
    std::string plugin;
    std::string baseline;  // the pass-through the cost is set against
    // The reference pictures; empty: the "references" folder beside the
    // plugin, where the packages put them.
    std::string references;
    // Make the reference pictures into this folder instead of checking.
    std::string writeReferences;
    // Only these picture cases; empty: all of them.
    std::vector<std::string> cases;
    // The cost row: zt bench at these sizes, frames and warm-up.
    std::vector<std::string> sizes{"1280x720", "1920x1080", "3840x2160"};
    int frames = 3;
    int warmup = 2;
    std::string json;    // also write the table here as JSON
    std::string report;  // a folder for a bug report: table, JSON, pictures that differ
    bool quiet = false;
};

// The folder runCheck reads the references from by default.
constexpr const char* kReferencesFolder = "references";

class PluginHost;
struct Frame;
struct PictureCase;

// A picture case's last frame (with its pieces when `pieces`) from a fresh
// instance of `host`; `eachFrame` sees every input frame before the plugin
// does, and may change it.
Frame renderPictureCase(PluginHost& host, const PictureCase& c, bool pieces,
                        const std::function<void(Frame&)>& eachFrame = {});

// Throws a CliError for what keeps the checks from running at all (no GL 4.1
// core context, no plugin). Returns 0 when every check holds, 1 otherwise.
int runCheck(const CheckOptions& options);

}  // namespace zt::cli
