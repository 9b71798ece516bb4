/*
 * Finds combinations of settings that leave the plugin with nothing to show and words a note for
 * each. settingHints() takes each parameter's range over the run from the settings, or from the
 * instance when none was given, and compares it with option values looked up by label. A parameter
 * or option the plugin lacks comes back empty and switches off the checks that depend on it, so
 * other plugins get no false notes.
 */
#include "tools/zt/setting_hints.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace zt::cli {
namespace {

// A parameter's value over the run: its setting's two ends, else what the
// instance holds.
struct Span {
    float from = 0.0f;
    float to = 0.0f;
    // True when both ends equal v; a ramp that starts or ends elsewhere does not count.
    bool only(float v) const { return from == v && to == v; }
};

std::optional<Span> spanOf(const PluginHost& host, const std::vector<Setting>& settings, const char* name) {
    const host::Parameter* p = host.parameters().find(name);
    if (p == nullptr) return std::nullopt;
    for (const Setting& s : settings) {
        if (s.index == p->index && !s.text) return Span{s.from, s.to};
    }
    // No setting names the parameter, so the instance's present value stands for both ends.
    const float v = host.plugin().getParameter(host.instance(), p->index);
    return Span{v, v};
}

std::optional<float> optionValue(const PluginHost& host, const char* name, const char* label) {
    const host::Parameter* p = host.parameters().find(name);
    if (p == nullptr) return std::nullopt;
    for (const host::OptionLabel& o : p->options) {
        if (o.label == label) return o.value;
    }
    return std::nullopt;
}

std::string labelOf(const PluginHost& host, const char* name, float value) {
    if (const host::Parameter* p = host.parameters().find(name)) {
        for (const host::OptionLabel& o : p->options) {
            if (o.value == value) return o.label;
        }
    }
    // A value without a label is shown as a plain number.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool opaque(const Frame& frame) {
    // Every fourth byte from index 3 is a pixel's alpha; one value below 255 settles it.
    for (size_t i = 3; i < frame.rgba.size(); i += 4) {
        if (frame.rgba[i] != 255) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> settingHints(const PluginHost& host, const std::vector<Setting>& settings,
                                      const Frame& first) {
    std::vector<std::string> notes;
    const auto material = spanOf(host, settings, "Material");
    const auto none = optionValue(host, "Material", "None");
    // A ramp from None to another material counts as having pieces, since only None at both ends
    // rules them out.
    const bool pieces = material && none && !material->only(*none);
    const std::string materialText =
        pieces ? "Material " + labelOf(host, "Material", material->from != *none ? material->from : material->to)
               : "";

    const auto scope = spanOf(host, settings, "Scope");
    const auto fullFrame = optionValue(host, "Scope", "Full Frame");
    // Only a Scope that is Full Frame at both ends gets the note; a ramp that leaves it may show
    // pieces.
    if (pieces && scope && fullFrame && scope->only(*fullFrame)) {
        notes.push_back(materialText +
                        " shows nothing with Scope \"Full Frame\": pieces are born only on the outline of a subject "
                        "(--set Scope=Person)");
    }

    const auto studio = spanOf(host, settings, "Studio_3D");
    // Depth counts as used if either end of the ramp is above 0.
    const bool depth = studio && std::max(studio->from, studio->to) > 0.0f;
    const auto mask = spanOf(host, settings, "Mask_Source");
    const auto lumaKey = optionValue(host, "Mask_Source", "Luma Key");
    // The pixel scan stands last, so it runs only when the settings already call for the note.
    if ((pieces || depth) && mask && lumaKey && !mask->only(*lumaKey) && opaque(first)) {
        const std::string what = pieces ? materialText : "Studio 3D";
        notes.push_back(what +
                        " needs a subject, and the input has no transparency to find one by its alpha: give an "
                        "input with alpha (the built-in footage: --transparent) or --set \"Mask Source=Luma Key\"");
    }
    return notes;
}

}  // namespace zt::cli
