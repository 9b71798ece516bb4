// The built-in footage through a plugin instance, captured at a few moments:
// what every picture of the showcase is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "media/footage.h"
#include "media/picture.h"

namespace zt::showcase {

// Frames per second of the clips: the effect's motion and particle state
// builds up over the frames before a captured moment.
inline constexpr double kFrameRate = 20.0;

// A parameter's value by index, as handed to the plugin.
using ParameterValues = std::vector<std::pair<uint32_t, float>>;

// The value a person's setting means: an option parameter's label (any case)
// or a number. Empty, with `error` set, when the plugin has no such
// parameter or option.
std::optional<std::pair<uint32_t, float>> resolveSetting(const host::ParameterTable& parameters,
                                                         const std::string& name, const std::string& value,
                                                         std::string& error);

// Renders the footage from t = 0 to the last of `times` (ascending, seconds)
// through a fresh instance with `values`, and returns the frames at `times`;
// with `source`, the footage itself and no instance. Empty, with `error`
// set, when the plugin fails.
std::vector<media::Picture> renderMoments(host::Session& session, const host::PluginLibrary& plugin,
                                          const ParameterValues& values, media::Background background, int width,
                                          int height, const std::vector<double>& times, bool source,
                                          std::string& error);

}  // namespace zt::showcase
