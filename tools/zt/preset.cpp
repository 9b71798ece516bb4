/*
 * Moves a plugin's parameters between a JSON preset and the settings of a run. On the way in,
 * readPreset flattens the file to NAME=VALUE strings, and withPreset parses those against the
 * parameter table and puts the command line's settings on top. On the way out, presetText reads
 * the live instance and picks for each parameter a JSON form that the reading side accepts: a
 * string, a boolean or a number.
 */
#include "tools/zt/preset.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "ffgl/abi.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/system.h"

namespace zt::cli {
namespace {

using nlohmann::ordered_json;

std::string numberText(double v, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

// The shortest decimal that reads back as the same float: 0.35, not 0.349999994.
double shortestFloat(float v) {
    // 0.35f is held as about 0.349999994; at six digits it prints as 0.35, which casts back to the
    // same float, so the loop stops there.
    for (int digits = 6; digits < 9; ++digits) {
        const double d = std::stod(numberText(v, digits));
        if (static_cast<float>(d) == v) return d;
    }
    // Nine significant digits are enough to tell any two floats apart, so this last try needs no
    // check.
    return std::stod(numberText(v, 9));
}

std::string valueText(const std::string& path, const std::string& name, const ordered_json& value) {
    // Seventeen significant digits let a double survive the trip through text unchanged.
    if (value.is_number()) return numberText(value.get<double>(), 17);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    throw usageError(path + ": \"" + name + "\" must be a number, an option's label or true/false, not " +
                     value.dump());
}

}  // namespace

std::vector<std::string> readPreset(const std::string& path) {
    if (const std::string why = whyNotReadable(path); !why.empty()) throw failure(path + ": " + why);
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file) throw failure(path + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ordered_json preset;
    try {
        preset = ordered_json::parse(text);
    } catch (const ordered_json::parse_error& e) {
        throw usageError(path + " is not a preset: " + e.what());
    }
    if (!preset.is_object() || !preset.contains("parameters") || !preset["parameters"].is_object()) {
        throw usageError(path + " is not a preset: it needs {\"parameters\": {\"NAME\": VALUE, ...}}");
    }
    std::vector<std::string> assignments;
    for (const auto& [name, value] : preset["parameters"].items()) {
        assignments.push_back(name + "=" + valueText(path, name, value));
    }
    return assignments;
}

std::vector<Setting> withPreset(const host::ParameterTable& table, const std::string& path,
                                std::vector<Setting> settings) {
    std::set<uint32_t> given;
    // Parameters the command line has already set, by index rather than by name.
    for (const Setting& s : settings) given.insert(s.index);
    std::vector<Setting> preset;
    std::set<uint32_t> seen;
    for (const std::string& assignment : readPreset(path)) {
        Setting s;
        try {
            // Every entry is parsed, even one the command line overrides, so a bad value in the
            // file is refused either way.
            s = parseSet(table, assignment);
        } catch (const CliError& e) {
            throw CliError(e.code(), path + ": " + e.what());
        }
        // Comparing indices also catches two different names that resolve to one parameter. The
        // test comes before the override test, so a repeated entry is an error even when it would
        // be dropped.
        if (!seen.insert(s.index).second) throw usageError(path + ": " + s.parameter + " is given more than once");
        if (!given.count(s.index)) preset.push_back(s);
    }
    preset.insert(preset.end(), settings.begin(), settings.end());
    return preset;
}

std::string presetText(const host::PluginLibrary& plugin, void* instance, const host::ParameterTable& table,
                       const std::string& pluginName) {
    ordered_json parameters = ordered_json::object();
    for (const host::Parameter& p : table) {
        if (p.type == ffgl::kTypeEvent) continue;
        if (p.isText()) {
            parameters[p.name] = plugin.parameterDisplay(instance, p.index).value_or("");
            continue;
        }
        const float value = plugin.getParameter(instance, p.index);
        const host::OptionLabel* label = nullptr;
        for (const host::OptionLabel& o : p.options) {
            // The match is exact; a value between two options finds no label and is written as a
            // boolean or a number below.
            if (o.value == value) label = &o;
        }
        if (label != nullptr) parameters[p.name] = label->label;
        else if (p.type == ffgl::kTypeBoolean) parameters[p.name] = value >= 0.5f;
        else parameters[p.name] = shortestFloat(value);
    }
    const ordered_json preset = {{"plugin", pluginName}, {"parameters", parameters}};
    return preset.dump(2) + "\n";
}

}  // namespace zt::cli
