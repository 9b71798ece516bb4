/*
 * Asks a plugin for each of its parameters in index order and keeps the answers, so later lookups
 * need no further plugin calls. read() fills the table; find() and indexOf() match names exactly,
 * while findLoosely() compares names after foldedName() has been applied to both sides. Pointers
 * returned by lookups point into the table and last only as long as its contents.
 */
#include "host/parameter_table.h"

#include <algorithm>
#include <cctype>

namespace zt::host {

bool Parameter::isText() const { return type == ffgl::kTypeText || type == ffgl::kTypeFile; }

ParameterTable ParameterTable::read(const PluginLibrary& plugin, void* instance) {
    ParameterTable table;
    const uint32_t count = plugin.numParameters(instance);
    // A failure answer reads as four billion parameters.
    if (count == ffgl::kFailure) return table;
    for (uint32_t i = 0; i < count; ++i) {
        Parameter p;
        p.index = i;
        // Only a missing answer gives "#3" for index 3; an empty name from the plugin stays empty.
        p.name = plugin.parameterName(i, instance).value_or("#" + std::to_string(i));
        if (instance != nullptr) {
            p.displayName = plugin.parameterDisplayName(instance, i).value_or("");
            p.group = plugin.parameterGroup(i, 255, instance).value_or("");
        }
        if (p.displayName.empty()) p.displayName = p.name;
        p.type = plugin.parameterType(i, instance);
        p.defaultValue = plugin.parameterDefault(i, instance);
        if (p.type != ffgl::kTypeOption && !p.isText()) p.range = plugin.parameterRange(i, instance);
        if (p.type == ffgl::kTypeOption) {
            const uint32_t elements = plugin.numElements(i, instance);
            // A failed count must not be used as a loop bound, so it leaves the options empty.
            for (uint32_t e = 0; elements != ffgl::kFailure && e < elements; ++e) {
                p.options.push_back(
                    OptionLabel{plugin.elementName(i, e, instance).value_or(""), plugin.elementValue(i, e, instance)});
            }
        }
        table.parameters_.push_back(std::move(p));
    }
    return table;
}

const Parameter* ParameterTable::find(const std::string& name) const {
    for (const Parameter& p : parameters_) {
        // Both names are tried before moving on, so an earlier parameter's display name wins over
        // a later one's name.
        if (p.name == name || p.displayName == name) return &p;
    }
    return nullptr;
}

std::vector<const Parameter*> ParameterTable::findLoosely(const std::string& name) const {
    const std::string wanted = foldedName(name);
    std::vector<const Parameter*> found;
    for (const Parameter& p : parameters_) {
        // Several parameters can match, for example "Blur_Size" and "blur size".
        if (foldedName(p.name) == wanted || foldedName(p.displayName) == wanted) found.push_back(&p);
    }
    return found;
}

std::optional<uint32_t> ParameterTable::indexOf(const std::string& name) const {
    const Parameter* p = find(name);
    if (p == nullptr) return std::nullopt;
    return p->index;
}

std::string foldedName(const std::string& name) {
    std::string f = name;
    // tolower() is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::replace(f.begin(), f.end(), '_', ' ');
    return f;
}

}  // namespace zt::host
