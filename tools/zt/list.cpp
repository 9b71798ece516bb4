/*
 * Starts a plugin, applies the preset and settings asked for, then prints its identity and a table
 * of its parameters, and saves the values as a preset if wanted. Settings go in before any value
 * is read, so the table shows what the plugin made of them. The helpers turn each parameter into
 * text cells, and printColumns lines them up once all rows are known.
 */
#include "tools/zt/list.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ffgl/abi.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/outputs.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/preset.h"

namespace zt::cli {
namespace {

// Stream formatting keeps six significant digits and drops trailing zeros: 0.5 stays 0.5 and 1 has
// no decimals, where std::to_string would give 0.500000.
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string typeName(uint32_t type) {
    switch (type) {
        case ffgl::kEffect: return "effect";
        case ffgl::kSource: return "source";
        case ffgl::kMixer: return "mixer";
        // A type outside the three known ones is shown by its number instead of failing the
        // listing.
        default: return "type " + std::to_string(type);
    }
}

// The match is exact, with no tolerance. A default equal to no option's value is shown as a
// number.
std::string defaultText(const host::Parameter& p) {
    for (const host::OptionLabel& o : p.options) {
        if (o.value == p.defaultValue) return o.label;
    }
    return number(p.defaultValue);
}

// Options by their label (the plugin's display text is the bare number).
std::string valueText(const host::PluginLibrary& plugin, void* instance, const host::Parameter& p) {
    const float value = plugin.getParameter(instance, p.index);
    for (const host::OptionLabel& o : p.options) {
        if (o.value == value) return o.label;
    }
    // The plugin's own text comes next, and the plain number only when it offers none.
    return plugin.parameterDisplay(instance, p.index).value_or(number(value));
}

// Options win over a range: two options give "Low, High", a range gives "0 to 1", and a parameter
// with neither gets an empty cell.
std::string rangeText(const host::Parameter& p) {
    if (!p.options.empty()) {
        std::string s;
        for (const host::OptionLabel& o : p.options) s += (s.empty() ? "" : ", ") + o.label;
        return s;
    }
    if (p.range) return number(p.range->min) + " to " + number(p.range->max);
    return "";
}

// A table whose columns are as wide as their widest cell; the last one is not padded.
void printColumns(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Only ever grows, so rows may differ in length; new columns start at width 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Two spaces part the columns: a 5-character cell in a column 12 wide is followed by
            // 9.
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace

int runList(const ListOptions& o) {
    PluginHost host(o.plugin);
    // Display names and values need an instance; the size does not matter.
    host.start(64, 36);
    const host::PluginLibrary& plugin = host.plugin();
    std::vector<Setting> settings = parseSettings(host.parameters(), o.sets, {});
    if (!o.preset.empty()) settings = withPreset(host.parameters(), o.preset, std::move(settings));
    // Asked before anything is printed, so an unusable destination is found early and not after
    // the whole table.
    if (!o.savePreset.empty()) requireWritableFolder(o.savePreset);
    applySettings(plugin, host.instance(), settings, 0.0);

    const ffgl::PluginInfoRecord& info = *plugin.info();
    std::printf("%s  (%s)\n", host.name().c_str(), plugin.path().c_str());
    // The precision stops printf after four characters, so the id needs no terminating zero. The
    // line stays open for the version, which not every plugin gives.
    std::printf("  id %.4s, FFGL %u.%u %s", info.uniqueId, info.apiMajor, info.apiMinor,
                typeName(info.pluginType).c_str());
    if (const ffgl::ExtendedInfoRecord* extended = plugin.extendedInfo()) {
        std::printf(", version %u.%u", extended->pluginMajor, extended->pluginMinor);
        std::printf("\n");
        // Either text may be null or empty, and then gets no line.
        if (extended->description != nullptr && *extended->description) std::printf("  %s\n", extended->description);
        if (extended->about != nullptr && *extended->about) std::printf("  %s\n", extended->about);
    } else {
        std::printf("\n");
    }
    if (const auto shortName = plugin.shortName(); shortName && !shortName->empty()) {
        std::printf("  short name %s\n", shortName->c_str());
    }
    std::printf("  host time %s, inputs %u to %u\n\n",
                plugin.capability(ffgl::kCapSetTime) == 1 ? "used" : "not used",
                plugin.capability(ffgl::kCapMinInputFrames), plugin.capability(ffgl::kCapMaxInputFrames));

    // The headings are an ordinary first row, so they count towards the column widths. The cells
    // pushed below must keep this order.
    std::vector<std::vector<std::string>> rows = {
        {"#", "name", "display name", "kind", "default", "value", "range or options"}};
    for (const host::Parameter& p : host.parameters()) {
        rows.push_back({std::to_string(p.index), p.name, p.displayName, kindName(p.type), defaultText(p),
                        valueText(plugin, host.instance(), p), rangeText(p)});
    }
    printColumns(rows);
    if (!o.savePreset.empty()) {
        writeFileAtomically(o.savePreset, presetText(plugin, host.instance(), host.parameters(), host.name()));
        // Goes to standard error, so that standard output holds only the listing.
        std::fprintf(stderr, "wrote %s: every parameter's value above\n", o.savePreset.c_str());
    }
    return kExitSuccess;
}

}  // namespace zt::cli
