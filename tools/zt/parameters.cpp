/*
 * Turns typed NAME=VALUE and NAME=FROM:TO arguments into Settings and sends them to a plugin
 * instance. parseSettings runs each argument through parseSet or parseRamp, which split it, look
 * the name up with findParameter and convert values with parseValue. Parsing needs just the
 * parameter table, so a bad argument throws before applySettings has sent the plugin anything. A
 * Setting keeps both ends of its ramp, so applySettings can be called again with a new progress. A
 * missed name or option label goes through closeMatches, which adds a suggestion to the error.
 */
#include "tools/zt/parameters.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <set>
#include <sstream>

#include "ffgl/abi.h"
#include "tools/zt/cli_error.h"

namespace zt::cli {
namespace {

std::string lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for the negative
    // values a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Case and '_' versus ' ' do not matter when matching a typed name.
std::string folded(const std::string& s) { return host::foldedName(s); }

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // The last position is inclusive, hence the + 1: in " ab " first is 1 and last is 2, which
    // gives length 2.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

// Gives a fragment to append straight to an error message, or an empty string when nothing is
// close.
std::string suggestion(const std::string& word, const std::vector<std::string>& candidates) {
    const std::vector<std::string> near = closeMatches(word, candidates);
    if (near.empty()) return "";
    std::vector<std::string> q;
    for (const std::string& n : near) q.push_back(quoted(n));
    return "; did you mean " + joined(q, " or ") + "?";
}

// The whole text as a finite number, or nothing.
std::optional<double> number(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod reports overflow through errno and does not clear it on success, so a stale ERANGE
    // would refuse a good number.
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    // The end check refuses trailing text such as "12px", ERANGE refuses "1e999", and isfinite
    // refuses "inf" and "nan", which strtod itself accepts.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatNumber(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Goes from the strictest match to the loosest: exact label, label ignoring case, text before a
// bracket, then a number. Labels come before numbers, so an option labelled "2" is found by that
// label whatever its value is. Within one pass the first option in the list wins.
float optionValue(const host::Parameter& p, const std::string& text) {
    const std::string t = trimmed(text);
    for (const host::OptionLabel& o : p.options) {
        if (o.label == t) return o.value;
    }
    // A separate pass keeps labels that differ just in case reachable: with "a" and "A" in the
    // list, typing "A" has already picked the second.
    for (const host::OptionLabel& o : p.options) {
        if (lower(o.label) == lower(t)) return o.value;
    }
    // "Alpha (ZentAlpha)" is typed as "Alpha": the text before the bracket.
    for (const host::OptionLabel& o : p.options) {
        // A label that starts with the bracket has no text before it and is skipped, or an empty
        // value would match it.
        const auto bracket = o.label.find(" (");
        if (bracket != std::string::npos && bracket > 0 && lower(o.label.substr(0, bracket)) == lower(t)) {
            return o.value;
        }
    }
    std::vector<std::string> labels;
    float low = 0.0f;
    float high = 0.0f;
    for (size_t i = 0; i < p.options.size(); ++i) {
        labels.push_back(p.options[i].label);
        // The first option seeds both bounds; starting from 0 would report options 2 to 5 as 0 to
        // 5.
        low = i == 0 ? p.options[i].value : std::min(low, p.options[i].value);
        high = i == 0 ? p.options[i].value : std::max(high, p.options[i].value);
    }
    if (const auto v = number(t)) {
        // A host's list offers the options themselves, never a value between
        // two of them.
        for (const host::OptionLabel& o : p.options) {
            if (static_cast<double>(o.value) == *v) return o.value;
        }
        throw usageError(p.displayName + "=" + t + ": the options' values run from " + formatNumber(low) + " to " +
                         formatNumber(high) + " in whole steps; or give an option's label");
    }
    throw usageError(p.displayName + " has no option " + quoted(t) + suggestion(t, labels) + " (options: " +
                     joined(labels, ", ") + ")");
}

}  // namespace

std::string kindName(uint32_t type) {
    switch (type) {
        case ffgl::kTypeBoolean: return "boolean";
        case ffgl::kTypeEvent: return "event";
        case ffgl::kTypeRed: return "red";
        case ffgl::kTypeGreen: return "green";
        case ffgl::kTypeBlue: return "blue";
        case ffgl::kTypeXPos: return "x position";
        case ffgl::kTypeYPos: return "y position";
        case ffgl::kTypeStandard: return "range";
        case ffgl::kTypeOption: return "option";
        case ffgl::kTypeBuffer: return "buffer";
        case ffgl::kTypeInteger: return "integer";
        case ffgl::kTypeFile: return "file";
        case ffgl::kTypeText: return "text";
        case ffgl::kTypeHue: return "hue";
        case ffgl::kTypeSaturation: return "saturation";
        case ffgl::kTypeBrightness: return "brightness";
        case ffgl::kTypeAlpha: return "alpha";
        default: return "type " + std::to_string(type);
    }
}

// From 2 to 6 at progress 0.25 gives 3. Equal ends give the same value at any finite progress.
// Progress is not clamped, so 1.5 would run past `to`.
float Setting::valueAt(double progress) const {
    return static_cast<float>(from + (static_cast<double>(to) - from) * progress);
}

// The result refers to the object the lookup found and is no copy, so do not keep it once the
// table is replaced.
const host::Parameter& findParameter(const host::ParameterTable& table, const std::string& typed) {
    const std::string name = trimmed(typed);
    if (const host::Parameter* exact = table.find(name)) return *exact;
    const std::vector<const host::Parameter*> found = table.findLoosely(name);
    if (found.size() == 1) return *found.front();
    std::vector<std::string> names;
    for (const host::Parameter* p : found) names.push_back(quoted(p->displayName));
    // Several loose matches are an error, not a silent choice of the first; the exact spelling
    // still reaches each distinct name through table.find.
    if (found.size() > 1) {
        throw usageError("parameter " + quoted(name) + " is ambiguous: " + joined(names, ", ") +
                         "; give the exact name");
    }
    // `names` is still empty here because nothing was found. The display names go in unquoted, as
    // suggestion adds the quotes itself.
    for (const host::Parameter& p : table) names.push_back(p.displayName);
    throw usageError("the plugin has no parameter " + quoted(name) + suggestion(name, names) +
                     " (zt list shows them all)");
}

// Text parameters must be kept away from here, as parseSet and parseRamp do, since their text
// would be read as a number. A boolean that is none of the six words falls through and may be
// given as a number.
float parseValue(const host::Parameter& p, const std::string& text) {
    if (p.type == ffgl::kTypeOption) return optionValue(p, text);
    const std::string t = lower(trimmed(text));
    if (p.type == ffgl::kTypeBoolean) {
        if (t == "on" || t == "true" || t == "yes") return 1.0f;
        if (t == "off" || t == "false" || t == "no") return 0.0f;
    }
    const auto v = number(t);
    if (!v) throw usageError(p.displayName + "=" + trimmed(text) + ": not a number");
    // Both ends are allowed. A range whose minimum is above its maximum counts as no limit,
    // because testing against it would refuse every number.
    if (p.range && p.range->min <= p.range->max && (*v < p.range->min || *v > p.range->max)) {
        throw usageError(p.displayName + "=" + trimmed(text) + " is outside its range " +
                         formatNumber(p.range->min) + " to " + formatNumber(p.range->max));
    }
    return static_cast<float>(*v);
}

namespace {

// NAME=VALUE split at the first '='.
std::pair<const host::Parameter*, std::string> splitAssignment(const host::ParameterTable& table,
                                                               const std::string& argument, const char* form) {
    // Later '=' signs stay in the value, so "Title=a=b" gives the value "a=b". Nothing after the
    // '=' gives an empty value, which a text parameter accepts.
    const auto eq = argument.find('=');
    if (eq == std::string::npos) throw usageError(quoted(argument) + " is not of the form " + form);
    return {&findParameter(table, argument.substr(0, eq)), argument.substr(eq + 1)};
}

}  // namespace

Setting parseSet(const host::ParameterTable& table, const std::string& argument) {
    const auto [p, value] = splitAssignment(table, argument, "NAME=VALUE");
    Setting s;
    s.index = p->index;
    s.parameter = p->displayName;
    if (p->isText()) {
        // The text is kept as typed, spaces included. Having `text` set, even to an empty string,
        // is what makes applySettings use the text call.
        s.text = value;
        return s;
    }
    s.from = s.to = parseValue(*p, value);
    return s;
}

Setting parseRamp(const host::ParameterTable& table, const std::string& argument) {
    const auto [p, value] = splitAssignment(table, argument, "NAME=FROM:TO");
    if (p->isText()) throw usageError(p->displayName + " is a " + kindName(p->type) + " parameter and cannot ramp");
    // The first colon splits, so "0:1:2" leaves "1:2" as the end value, which is not a number.
    const auto colon = value.find(':');
    if (colon == std::string::npos) throw usageError(quoted(argument) + " is not of the form NAME=FROM:TO");
    Setting s;
    s.index = p->index;
    s.parameter = p->displayName;
    s.from = parseValue(*p, value.substr(0, colon));
    s.to = parseValue(*p, value.substr(colon + 1));
    return s;
}

std::vector<Setting> parseSettings(const host::ParameterTable& table, const std::vector<std::string>& sets,
                                   const std::vector<std::string>& ramps) {
    std::vector<Setting> settings;
    for (const std::string& a : sets) settings.push_back(parseSet(table, a));
    for (const std::string& a : ramps) settings.push_back(parseRamp(table, a));
    std::set<uint32_t> seen;
    for (const Setting& s : settings) {
        // Indexes are compared, not typed names, so two spellings of one parameter count as a
        // repeat, as does a --set and a --ramp of it.
        if (!seen.insert(s.index).second) throw usageError(s.parameter + " is given more than once");
    }
    return settings;
}

// Settings go out in list order and the first refusal stops the loop, leaving those before it
// applied. Text is sent unchanged whatever the progress.
void applySettings(const host::PluginLibrary& plugin, void* instance, const std::vector<Setting>& settings,
                   double progress) {
    for (const Setting& s : settings) {
        const uint32_t result = s.text ? plugin.setParameterText(instance, s.index, s.text->c_str())
                                       : plugin.setParameter(instance, s.index, s.valueAt(progress));
        if (result != ffgl::kSuccess) throw failure("the plugin refused the value of " + s.parameter);
    }
}

// Keeps one row of the distance table. Before round i, row[j] is the distance from the first i - 1
// characters of x to the first j of y. "cat" to "cart" gives 1.
size_t editDistance(const std::string& a, const std::string& b) {
    const std::string x = lower(a);
    const std::string y = lower(b);
    std::vector<size_t> row(y.size() + 1);
    // From an empty start, reaching j characters takes j insertions, so the row begins 0, 1, 2 and
    // so on.
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            // Saved before it is overwritten, because the next column needs it as its diagonal.
            const size_t above = row[j];
            // The three choices are to delete from x, to insert from y, or to keep or replace a
            // character, which costs 0 when both are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::vector<std::string> closeMatches(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string w = folded(trimmed(word));
    // Two edits are allowed for a short word and one per three characters for a long one, so 12
    // characters allow 4.
    const size_t allowed = std::max<size_t>(2, w.size() / 3);
    // Names holding the word come first, then the rest by distance.
    std::vector<std::pair<size_t, std::string>> near;
    for (const std::string& c : candidates) {
        const size_t d = editDistance(w, folded(c));
        // One character would be found in far too many names, and an empty word in all of them.
        const bool contains = w.size() >= 2 && folded(c).find(w) != std::string::npos;
        // Rank 0 is kept for names holding the word, so the distances below are moved up by one.
        if (contains) near.emplace_back(0, c);
        else if (d <= allowed) near.emplace_back(d + 1, c);
    }
    // A stable sort keeps names of equal rank in the order they were given.
    std::stable_sort(near.begin(), near.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<std::string> out;
    for (const auto& n : near) {
        if (out.size() < 5 && std::find(out.begin(), out.end(), n.second) == out.end()) out.push_back(n.second);
    }
    return out;
}

}  // namespace zt::cli
