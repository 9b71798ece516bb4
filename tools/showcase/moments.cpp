/*
 * Turns a setting given as text into a parameter index and value, and runs the built-in footage
 * through a plugin, keeping the pictures at the wanted moments. What resolveSetting returns can go
 * into the values that renderMoments sets before the first frame. Both report a failure by an
 * empty result and a text in error, and renderMoments gives its instance back first.
 */
#include "tools/showcase/moments.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace zt::showcase {

std::optional<std::pair<uint32_t, float>> resolveSetting(const host::ParameterTable& parameters,
                                                         const std::string& name, const std::string& value,
                                                         std::string& error) {
    const host::Parameter* parameter = parameters.find(name);
    if (parameter == nullptr) {
        error = "the plugin has no parameter " + name;
        return std::nullopt;
    }
    // Labels are tried before numbers, so an option whose label is itself a number gives that
    // option's value.
    for (const host::OptionLabel& option : parameter->options) {
        if (host::foldedName(option.label) == host::foldedName(value)) return std::make_pair(parameter->index, option.value);
    }
    char* end = nullptr;
    const float number = std::strtof(value.c_str(), &end);
    // The whole text must be a number: "0.5x" stops at the x, and "inf" and "nan" parse but are
    // refused. An empty text needs its own test, as its end is a null too.
    if (value.empty() || *end != '\0' || !std::isfinite(number)) {
        error = name + " has no option " + value;
        return std::nullopt;
    }
    return std::make_pair(parameter->index, number);
}

std::vector<media::Picture> renderMoments(host::Session& session, const host::PluginLibrary& plugin,
                                          const ParameterValues& values, media::Background background, int width,
                                          int height, const std::vector<double>& times, bool source,
                                          std::string& error) {
    std::vector<media::Picture> captured;
    if (times.empty()) return captured;
    const ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    void* instance = nullptr;
    if (!source) {
        instance = session.instantiate(viewport);
        if (instance == nullptr) {
            error = "instantiation failed";
            return {};
        }
        for (const auto& [index, value] : values) {
            if (plugin.setParameter(instance, index, value) != ffgl::kSuccess) {
                error = "the plugin refused parameter " + std::to_string(index);
                session.deinstantiate(instance);
                return {};
            }
        }
    }
    host::RenderTarget out(width, height);
    // The last time sets the length, hence the ascending order: 2.0 s at 20 frames a second is
    // frame 40, so 41 frames run.
    const int lastFrame = static_cast<int>(std::lround(times.back() * kFrameRate));
    size_t next = 0;
    for (int frame = 0; frame <= lastFrame && next < times.size(); ++frame) {
        const double t = frame / kFrameRate;
        // Within half a frame, 0.025 s, so rounding in the times does not miss a frame: 0.5 s is
        // met at frame 10.
        const bool capture = std::fabs(t - times[next]) < 0.5 / kFrameRate;
        // The source needs no frames but the captured ones.
        if (source && !capture) continue;
        media::Picture picture = media::footageFrame(width, height, t, background);
        if (!source) {
            host::Texture input = host::uploadPicture(picture);
            plugin.setTime(instance, t);
            if (session.process(instance, out, viewport, {input.record()}) != ffgl::kSuccess) {
                error = "frame " + std::to_string(frame) + " failed";
                session.deinstantiate(instance);
                return {};
            }
            // Frames between the moments are processed for the effect's state but not read back.
            if (capture) picture = out.read();
        }
        if (!capture) continue;
        captured.push_back(std::move(picture));
        ++next;
    }
    if (instance != nullptr) session.deinstantiate(instance);
    // The output target goes with this call; the next one binds its own.
    session.setBinding(host::HostBinding{});
    return captured;
}

}  // namespace zt::showcase
