// Presets: a plugin's parameters by name, option parameters by label, in a
// small JSON file, so that a look set up once is rendered the same way again:
//
//   {"plugin": "Zenti Tintel", "parameters": {"Haze": 0.35, "Material": "Sparks"}}
//
// Reading turns each entry into the NAME=VALUE of a --set, so a preset is
// checked exactly as the command line is.
#pragma once

#include <string>
#include <vector>

#include "host/parameter_table.h"
#include "host/plugin_library.h"
#include "tools/zt/parameters.h"

namespace zt::cli {

// The preset's entries as NAME=VALUE, in the file's order. Throws a failure
// for a file that cannot be read, a usage error for one that is not a preset.
std::vector<std::string> readPreset(const std::string& path);

// The preset's settings with `settings` (from --set and --ramp) over them: a
// parameter given on the command line takes its value from there. An entry
// the plugin cannot take is refused with what --set says, after the file's name.
std::vector<Setting> withPreset(const host::ParameterTable& table, const std::string& path,
                                std::vector<Setting> settings);

// Every parameter's current value in the instance, as a preset of `pluginName`.
// Events are left out: they are moments, not settings.
std::string presetText(const host::PluginLibrary& plugin, void* instance, const host::ParameterTable& table,
                       const std::string& pluginName);

}  // namespace zt::cli
