// The pictures of the parameter guide (docs/parameters.md): for every
// parameter of the plugin a strip of the built-in footage at a few values
// across its range, or at every option.
#pragma once

#include <filesystem>

#include "host/host.h"
#include "tools/showcase/progress_line.h"

namespace zt::showcase {

// Writes OUT_DIR/<parameter name>.png for every parameter of the plugin and
// OUT_DIR/Source.png (the footage at the strips' moment), one step of
// `progress` a parameter. Returns false after printing why on failure.
bool writeParameterStrips(host::Session& session, const host::PluginLibrary& plugin,
                          const host::ParameterTable& parameters, const std::filesystem::path& outDir,
                          ProgressLine& progress);

}  // namespace zt::showcase
