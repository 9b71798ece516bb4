// The plugin's parameter table as a host reads it through plugMain, and the
// --set / --ramp arguments resolved against it: by name or display name,
// values as numbers or option labels, with close matches on a miss.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/plugin_library.h"

namespace zt::cli {

struct OptionLabel {
    std::string label;
    float value = 0.0f;
};

struct ParameterInfo {
    uint32_t index = 0;
    std::string name;
    std::string displayName;  // the name when the plugin gives none
    std::string group;
    uint32_t type = 0;
    float defaultValue = 0.0f;
    std::optional<host::PluginLibrary::Range> range;
    std::vector<OptionLabel> options;  // option parameters only

    bool isText() const;
};

// "range", "option", "boolean", ... for a type code.
std::string kindName(uint32_t type);

// Display names and groups need an instance (code 51 answers failure
// without one).
std::vector<ParameterInfo> readParameters(const host::PluginLibrary& plugin, void* instance);

// One --set (from == to) or --ramp, resolved.
struct Setting {
    uint32_t index = 0;
    std::string parameter;  // the display name, for messages
    float from = 0.0f;
    float to = 0.0f;
    std::optional<std::string> text;  // text and file parameters

    // Linear from `from` at 0 to `to` at 1.
    float valueAt(double progress) const;
};

using ParameterTable = std::vector<ParameterInfo>;

// Exact name or display name first, then the same ignoring case and treating
// '_' as a space. Throws a usage CliError naming close matches.
const ParameterInfo& findParameter(const ParameterTable& table, const std::string& name);

// A number, or for option parameters an option label (exact, then ignoring
// case), or for booleans on/off, true/false, yes/no. Throws a usage CliError.
float parseValue(const ParameterInfo& parameter, const std::string& text);

// "NAME=VALUE" and "NAME=FROM:TO".
Setting parseSet(const ParameterTable& table, const std::string& argument);
Setting parseRamp(const ParameterTable& table, const std::string& argument);
// All of them; a parameter may be named only once across both lists.
std::vector<Setting> parseSettings(const ParameterTable& table, const std::vector<std::string>& sets,
                                   const std::vector<std::string>& ramps);

// Sends every setting's value at `progress` to the instance. Throws a
// CliError when the plugin refuses one.
void applySettings(const host::PluginLibrary& plugin, void* instance, const std::vector<Setting>& settings,
                   double progress);

// Levenshtein distance, ignoring case.
size_t editDistance(const std::string& a, const std::string& b);
// The candidates within a few edits of `word` or containing it, nearest
// first, at most five.
std::vector<std::string> closeMatches(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace zt::cli
