#include "tools/showcase/parameter_strips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "media/contact_sheet.h"
#include "media/footage.h"
#include "media/png_io.h"
#include "tools/showcase/moments.h"

namespace zt::showcase {
namespace {

// Rendered at twice the cell size and shrunk: the effect's kernels are in
// pixels, so this is how it looks at a usual size, and small files.
constexpr int kCellWidth = 160;
constexpr int kCellHeight = 90;
constexpr int kRenderWidth = 2 * kCellWidth;
constexpr int kRenderHeight = 2 * kCellHeight;
// The moment of every strip: the figure is mid-stride, the motion and
// particle state have built up.
constexpr double kMoment = 1.5;
// Material: one row per option over the seconds particles take to spread.
const std::vector<double> kMaterialMoments = {0.5, 1.0, 1.5, 2.0};
constexpr int kRangeSteps = 5;

// What a parameter needs around it to show: the features it belongs to
// switched on, the figure alone where the effect follows its outline, and a
// close-up where the change is a few pixels wide.
struct Context {
    std::vector<std::pair<const char*, const char*>> settings;  // name, value or option label
    media::Background background = media::Background::Textured;
    bool closeUp = false;
};

const Context& contextOf(const std::string& name) {
    static const Context plain;
    static const std::map<std::string, Context> contexts = {
        {"Volume_3D", {{{"Scope", "Person"}}, media::Background::Transparent}},
        {"Shift", {{}, media::Background::Textured, true}},
        {"Motion", {{{"Motion_Mode", "Motion"}}}},
        {"Motion_Sens", {{{"Motion_Mode", "Motion"}}}},
        {"Motion_Decay", {{{"Motion_Mode", "Motion"}}}},
        {"Studio_3D", {{{"Scope", "Person"}}, media::Background::Transparent}},
        {"Debris", {{{"Material", "Sparks"}, {"Scope", "Person"}}, media::Background::Transparent}},
        {"Collide", {{{"Material", "Leaf Paper"}, {"Debris", "1"}, {"Scope", "Person"}}, media::Background::Transparent}},
        {"Ground", {{{"Material", "Solid"}, {"Debris", "1"}, {"Scope", "Person"}}, media::Background::Transparent}},
        {"Material", {{{"Debris", "1"}, {"Scope", "Person"}}, media::Background::Transparent}},
        {"Edge_Smooth", {{{"Scope", "Person"}, {"Studio_3D", "1"}, {"Inertia", "0"}}, media::Background::Transparent}},
        {"Inertia", {{{"Scope", "Person"}}, media::Background::Transparent}},
        {"Scope", {{{"Material", "Sparks"}, {"Debris", "1"}, {"Studio_3D", "1"}}, media::Background::Transparent}},
        {"Mask_Source", {{{"Scope", "Person"}, {"Studio_3D", "1"}}}},
        {"Luma_Key", {{{"Scope", "Person"}, {"Mask_Source", "Luma Key"}, {"Studio_3D", "1"}}}},
    };
    const auto found = contexts.find(name);
    return found == contexts.end() ? plain : found->second;
}

// A cell-sized window around the figure's torso, at the render size of a
// close-up: twice that of the other strips, shown pixel for pixel.
constexpr int kCloseUpWidth = 2 * kRenderWidth;
constexpr int kCloseUpHeight = 2 * kRenderHeight;

media::Picture closeUpOf(const media::Picture& frame) {
    const media::FootagePoint centre = media::footagePose(kCloseUpWidth, kCloseUpHeight, kMoment).bodyCentre;
    const int x = std::clamp(static_cast<int>(std::lround(centre.x)) - kCellWidth / 2, 0, kCloseUpWidth - kCellWidth);
    const int y = std::clamp(static_cast<int>(std::lround(centre.y)) - kCellHeight / 2, 0, kCloseUpHeight - kCellHeight);
    return frame.crop(x, y, kCellWidth, kCellHeight);
}

std::string valueLabel(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The values a strip shows: every option, or evenly across the range,
// rounded to two decimals.
std::vector<std::pair<std::string, float>> stripValues(const host::Parameter& parameter) {
    std::vector<std::pair<std::string, float>> values;
    if (!parameter.options.empty()) {
        for (const host::OptionLabel& option : parameter.options) values.emplace_back(option.label, option.value);
        return values;
    }
    const float low = parameter.range ? parameter.range->min : 0.0f;
    const float high = parameter.range ? parameter.range->max : 1.0f;
    for (int i = 0; i < kRangeSteps; ++i) {
        const float value = std::round((low + (high - low) * i / (kRangeSteps - 1)) * 100.0f) / 100.0f;
        values.emplace_back(valueLabel(value), value);
    }
    return values;
}

bool writeSheet(const std::filesystem::path& path, const std::vector<std::vector<media::Picture>>& rows,
                const std::vector<std::string>& rowLabels, const std::vector<std::string>& columnLabels,
                ProgressLine& progress) {
    media::ContactSheetStyle style;
    style.cellWidth = kCellWidth;
    style.cellHeight = kCellHeight;
    style.padding = 4;
    std::string error;
    if (!media::writePng(path.string(), media::contactSheet(rows, rowLabels, columnLabels, style), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    progress.say("wrote " + path.string());
    return true;
}

}  // namespace

bool writeParameterStrips(host::Session& session, const host::PluginLibrary& plugin,
                          const host::ParameterTable& parameters, const std::filesystem::path& outDir,
                          ProgressLine& progress) {
    std::string error;
    // The footage the strips start from, with and without its backdrop.
    std::vector<media::Picture> source;
    for (media::Background background : {media::Background::Textured, media::Background::Transparent}) {
        auto moment =
            renderMoments(session, plugin, {}, background, kRenderWidth, kRenderHeight, {kMoment}, true, error);
        source.push_back(std::move(moment.at(0)));
    }
    if (!writeSheet(outDir / "Source.png", {source}, {"Source"}, {"footage", "figure alone"}, progress)) return false;

    for (const host::Parameter& parameter : parameters) {
        const Context& context = contextOf(parameter.name);
        ParameterValues base;
        for (const auto& [name, value] : context.settings) {
            const auto setting = resolveSetting(parameters, name, value, error);
            if (!setting) {
                std::fprintf(stderr, "%s: %s\n", parameter.name.c_str(), error.c_str());
                return false;
            }
            base.push_back(*setting);
        }
        const bool byMoment = parameter.name == "Material";
        const std::vector<double> moments = byMoment ? kMaterialMoments : std::vector<double>{kMoment};
        std::vector<std::vector<media::Picture>> rows(byMoment ? 0 : 1);
        std::vector<std::string> rowLabels, columnLabels;
        progress.step(parameter.displayName);
        for (const auto& [label, value] : stripValues(parameter)) {
            ParameterValues values = base;
            values.emplace_back(parameter.index, value);
            std::vector<media::Picture> frames = renderMoments(
                session, plugin, values, context.background, context.closeUp ? kCloseUpWidth : kRenderWidth,
                context.closeUp ? kCloseUpHeight : kRenderHeight, moments, false, error);
            if (frames.empty()) {
                std::fprintf(stderr, "%s = %s: %s\n", parameter.name.c_str(), label.c_str(), error.c_str());
                return false;
            }
            if (context.closeUp) {
                for (media::Picture& frame : frames) frame = closeUpOf(frame);
            }
            if (byMoment) {
                rows.push_back(std::move(frames));
                rowLabels.push_back(label);
            } else {
                rows[0].push_back(std::move(frames[0]));
                columnLabels.push_back(label);
            }
        }
        if (byMoment) {
            for (double t : moments) columnLabels.push_back("t = " + valueLabel(static_cast<float>(t)) + " s");
        } else {
            rowLabels.push_back(parameter.displayName);
        }
        if (!writeSheet(outDir / (parameter.name + ".png"), rows, rowLabels, columnLabels, progress)) return false;
    }
    return true;
}

}  // namespace zt::showcase
