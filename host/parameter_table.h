// A plugin's parameter table as a host reads it through plugMain: names,
// display names, groups, types, defaults, ranges and option labels, with
// lookup by name or display name. The one place our host side reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/plugin_library.h"

namespace zt::host {

struct OptionLabel {
    std::string label;
    float value = 0.0f;
};

struct Parameter {
    uint32_t index = 0;
    std::string name;         // "#index" when the plugin answers none
    std::string displayName;  // the name when the plugin gives none
    std::string group;
    uint32_t type = 0;
    float defaultValue = 0.0f;
    std::optional<PluginLibrary::Range> range;  // neither option nor text parameters
    std::vector<OptionLabel> options;           // option parameters only

    bool isText() const;
};

class ParameterTable {
public:
    ParameterTable() = default;
    // Display names and groups need an instance (code 51 answers failure
    // without one); without one they fall back to the name and nothing.
    static ParameterTable read(const PluginLibrary& plugin, void* instance = nullptr);

    size_t size() const { return parameters_.size(); }
    bool empty() const { return parameters_.empty(); }
    const Parameter& operator[](size_t i) const { return parameters_[i]; }
    std::vector<Parameter>::const_iterator begin() const { return parameters_.begin(); }
    std::vector<Parameter>::const_iterator end() const { return parameters_.end(); }

    // The first parameter whose name or display name is exactly `name`, or null.
    const Parameter* find(const std::string& name) const;
    // Every parameter whose name or display name is `name` when case and
    // '_' versus ' ' do not matter: how a person types a name.
    std::vector<const Parameter*> findLoosely(const std::string& name) const;
    // The index of find(name), if any.
    std::optional<uint32_t> indexOf(const std::string& name) const;

private:
    std::vector<Parameter> parameters_;
};

// The same folding findLoosely() applies: lower case, '_' read as ' '.
std::string foldedName(const std::string& name);

}  // namespace zt::host
