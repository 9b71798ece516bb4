// A picture of the inertial wobble for review: the swinging soft ellipse of
// the edge test, 320x180 at 25 fps, Scope Person, through one or more builds
// of Tintel. One row of frames per Inertia and build, Inertia outermost, on a
// grey ground; each frame is cropped to the middle 0.8 of its height and to
// 144 pixels around where the ellipse is.
//
//   inertia_strip OUT.png TINTEL [TINTEL ...]
//
// With the build before a change first and the one after it second, the rows
// read: Inertia 1 before, after; Inertia 2 before, after.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "soft_ellipse.h"
#include "media/png_io.h"

namespace {

using zt::media::Picture;

const int kWidth = 320, kHeight = 180;
const int kFrames[] = {8, 20, 32};
const int kTop = kHeight / 10, kRows = kHeight * 8 / 10, kColumns = 144;

bool setParameter(const zt::host::PluginLibrary& plugin, void* instance, const std::string& name, float value) {
    for (uint32_t i = 0; i < plugin.numParameters(); ++i) {
        if (plugin.parameterName(i).value_or("") == name) {
            plugin.setParameter(instance, i, value);
            return true;
        }
    }
    std::fprintf(stderr, "no parameter %s\n", name.c_str());
    return false;
}

// The chosen frames of one run, side by side, into `sheet` at row `slot`.
bool drawRow(zt::host::GLContext& context, const zt::host::PluginLibrary& plugin, float inertia, Picture& sheet,
             int slot) {
    const zt::ffgl::ViewportRecord viewport{0, 0, kWidth, kHeight};
    zt::host::Session session(context, plugin);
    session.setBinding(zt::host::HostBinding{0, viewport});
    void* instance = session.instantiate(viewport);
    if (instance == nullptr || !setParameter(plugin, instance, "Scope", 1.0f) ||
        !setParameter(plugin, instance, "Inertia", inertia)) {
        return false;
    }
    // Image rows run bottom-up: the first slot is the top row of the sheet.
    const int y0 = sheet.height - (slot + 1) * kRows;
    int column = 0;
    for (int frame = 0; frame <= kFrames[std::size(kFrames) - 1]; ++frame) {
        const double t = frame / 25.0;
        plugin.setTime(instance, t);
        const zt::host::Texture texture = zt::host::uploadPicture(zt::pipeline_test::softEllipse(kWidth, kHeight, t));
        const zt::host::RenderTarget out(kWidth, kHeight);
        if (session.process(instance, out, viewport, {texture.record()}) != zt::ffgl::kSuccess) return false;
        session.setBinding(zt::host::HostBinding{0, viewport});
        if (std::find(std::begin(kFrames), std::end(kFrames), frame) == std::end(kFrames)) continue;
        const Picture picture = out.read();
        const int left = std::clamp(static_cast<int>(zt::pipeline_test::ellipseCentreX(kWidth, t)) - kColumns / 2, 0,
                                    kWidth - kColumns);
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) {
                const zt::media::RGBA c = picture.at(left + x, kTop + y);
                // Premultiplied over a grey of 0.2.
                const float ground = (1.0f - c.a) * 0.2f;
                sheet.set(column * kColumns + x, y0 + y, {c.r + ground, c.g + ground, c.b + ground, 1.0f});
            }
        }
        ++column;
    }
    return session.deinstantiate(instance) == zt::ffgl::kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.png TINTEL [TINTEL ...]\n", argv[0]);
        return 2;
    }
    std::string error;
    auto context = zt::host::GLContext::create(error);
    std::vector<std::unique_ptr<zt::host::PluginLibrary>> builds;
    for (int k = 2; context && k < argc; ++k) {
        builds.push_back(zt::host::PluginLibrary::open(argv[k], error));
        if (!builds.back()) break;
    }
    if (!context || !builds.back()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const float inertias[] = {1.0f, 2.0f};
    Picture sheet(static_cast<int>(std::size(kFrames)) * kColumns,
                  static_cast<int>(std::size(inertias) * builds.size()) * kRows);
    int slot = 0;
    for (float inertia : inertias) {
        for (const auto& build : builds) {
            if (!drawRow(*context, *build, inertia, sheet, slot++)) {
                std::fprintf(stderr, "a frame failed\n");
                return 1;
            }
        }
    }
    if (!zt::media::writePng(argv[1], sheet, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
