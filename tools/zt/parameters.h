// The --set / --ramp arguments resolved against the plugin's parameter table
// (host::ParameterTable): by name or display name, values as numbers or
// option labels, with close matches on a miss.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/parameter_table.h"
#include "host/plugin_library.h"

namespace zt::cli {

// "range", "option", "boolean", ... for a type code.
std::string kindName(uint32_t type);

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

// Exact name or display name first, then the same ignoring case and treating
// '_' as a space. Throws a usage CliError naming close matches.
const host::Parameter& findParameter(const host::ParameterTable& table, const std::string& name);

// A number, or for option parameters an option label (exact, then ignoring
// case), or for booleans on/off, true/false, yes/no. Throws a usage CliError.
float parseValue(const host::Parameter& parameter, const std::string& text);

// "NAME=VALUE" and "NAME=FROM:TO".
Setting parseSet(const host::ParameterTable& table, const std::string& argument);
Setting parseRamp(const host::ParameterTable& table, const std::string& argument);
// All of them; a parameter may be named only once across both lists.
std::vector<Setting> parseSettings(const host::ParameterTable& table, const std::vector<std::string>& sets,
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
