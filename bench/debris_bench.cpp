// Debris cost with every piece alive, per material, next to the main pass of
// the same frames; then the render pass with the pieces packed in one corner,
// spread over the picture, and all off the picture (the cost of pixels far
// from every piece). The plugin runs in process so the state can be seeded
// before each frame; every draw is timed on the CPU (draw_timer.h).
//
//   debris_bench [WIDTH HEIGHT FRAMES [ROWS]]   ROWS: material rows, e.g. 1,9
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "debris/materials.h"
#include "draw_timer.h"
#include "ffgl/plugin.h"
#include "ffgl/plugin_info.h"
#include "host/host.h"
#include "framework/fx_base.h"
#include "media/footage.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string stageOf() {
    if (zt::bench::blitting()) return "render";
    int w = 0, h = 0;
    zt::bench::currentViewport(w, h);
    auto has = zt::bench::currentProgramHas;
    if (w == 96 && h == 1) return "sim";
    if (w == 384 && h == 256) return "atlas";
    if (has("tileSize") && !has("atlasTex")) return "tiles";
    if (has("atlasTex")) return "render";
    if (has("fxInertiaPre") || has("beatClock")) return "main";
    // The copy of the effect's picture under the pieces' tiles: a blit or a pass.
    if (has("fxTex")) return "render";
    return "other";
}

FFMixed FFGL_CALL entryMain(uint32_t code, FFMixed input, void* instance) { return zt::ffgl::dispatch(code, input, instance); }
void FFGL_CALL entryLog(void (*log)(char*)) { zt::ffgl::setHostLogCallback(log); }

float hash(int a, int b) {
    const double v = std::sin(a * 12.9898 + b * 78.233) * 43758.5453;
    return static_cast<float>(v - std::floor(v));
}

constexpr int kPieces = 96;

// Every piece alive and at rest, sized within the material's range; spread
// on a grid over the picture, packed into its lower left corner, or just off
// its left edge (every pixel then pays only the reach test).
enum class Layout { Spread, Corner, Away };
const char* kLayoutNames[] = {"spread", "corner", "away"};

void seedAll(zt::framework::FXBase* fx, const zt::debris::MaterialRow& m, Layout layout) {
    const bool corner = layout == Layout::Corner;
    std::vector<float> data[4];
    for (auto& d : data) d.assign(kPieces * 4, 0.0f);
    for (int i = 0; i < kPieces; ++i) {
        float x = corner ? 0.02f + 0.06f * hash(i, 1) : (static_cast<float>(i % 12) + 0.5f) / 12.0f;
        if (layout == Layout::Away) x = -0.5f - 0.06f * hash(i, 1);
        const float y = corner ? 0.05f + 0.06f * hash(i, 2) : (static_cast<float>(i / 12) + 0.5f) / 8.0f;
        const float size = m.mSizeMin + (m.mSizeMax - m.mSizeMin) * hash(i, 3);
        const float s[4][4] = {{x, y, 0.0f, 0.0f},
                               {1.0f, 0.0f, 6.28f * hash(i, 4), 0.0f},
                               {size, 97.0f * hash(i, 5), 0.0f, 1.4f},
                               {0.5f, 0.0f, 0.0f, 0.0f}};
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 4; ++c) data[k][i * 4 + c] = s[k][c];
        }
    }
    for (int k = 0; k < 4; ++k) {
        glBindTexture(GL_TEXTURE_2D, fx->debrisStateTexture(k));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieces, 1, GL_RGBA, GL_FLOAT, data[k].data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

struct Row {
    std::map<std::string, double> ms;  // per frame
    double frame = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    const int w = argc > 2 ? std::atoi(argv[1]) : 1920;
    const int h = argc > 2 ? std::atoi(argv[2]) : 1080;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 2;
    std::string error;
    auto context = zt::host::GLContext::create(error);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto plugin = zt::host::PluginLibrary::fromEntryPoints(entryMain, entryLog);
    zt::host::Session session(*context, *plugin);
    const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    session.setBinding(zt::host::HostBinding{0, viewport});
    void* instance = session.instantiate(viewport);
    zt::framework::FXBase* fx = instance ? dynamic_cast<zt::framework::FXBase*>(static_cast<zt::ffgl::CFFGLPlugin*>(instance)) : nullptr;
    if (fx == nullptr) {
        std::fprintf(stderr, "no instance\n");
        return 1;
    }
    const zt::host::ParameterTable parameters = zt::host::ParameterTable::read(*plugin);
    auto param = [&](const char* name) {
        if (const auto index = parameters.indexOf(name)) return *index;
        std::fprintf(stderr, "no parameter %s\n", name);
        std::exit(1);
    };
    plugin->setParameter(instance, param("Scope"), 1.0f);
    plugin->setParameter(instance, param("Debris"), 1.0f);

    double t = 0.0;
    // One frame into a fresh target, at the next host time, with the state
    // seeded just before when `row` >= 0.
    auto frame = [&](int row, Layout layout, Row* into) {
        t += 1.0 / 30.0;
        plugin->setTime(instance, t);
        const zt::media::Picture input = zt::media::footageFrame(w, h, 0.5 + t);
        zt::host::Texture texture = zt::host::uploadPicture(input, zt::host::TextureFormat::RGBA8);
        zt::host::RenderTarget out(w, h);
        context->makeCurrent();
        if (row >= 0 && fx->debrisStateTexture(0) != 0) seedAll(fx, zt::debris::kMaterials[row], layout);
        glFinish();
        std::map<std::string, double> ms;
        if (into) zt::bench::timeDraws(stageOf, &ms);
        const Clock::time_point start = Clock::now();
        session.process(instance, out, viewport, {texture.record()});
        glFinish();
        const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        zt::bench::timeDraws(stageOf, nullptr);
        session.setBinding(zt::host::HostBinding{0, viewport});
        if (into) {
            for (auto& [k, v] : ms) into->ms[k] += v / frames;
            into->frame += total / frames;
        }
    };
    auto run = [&](int row, Layout layout) {
        plugin->setParameter(instance, param("Material"), static_cast<float>(row + 2));
        // Warm-up once: state and programs exist after it and survive a
        // change of material.
        if (fx->debrisStateTexture(0) == 0) frame(row, layout, nullptr);
        Row r;
        for (int n = 0; n < frames; ++n) frame(row, layout, &r);
        return r;
    };

    const Clock::time_point begin = Clock::now();
    std::printf("%dx%d, Scope Person, Debris 1, all 96 pieces alive; mean ms per frame over %d frames\n", w, h,
                frames);
    std::printf("%-11s %8s %8s %8s %8s %8s %8s %8s %8s\n", "material", "sim", "atlas", "tiles", "render", "debris",
                "main", "frame", "deb/main");
    std::vector<int> selected;
    for (const char* p = argc > 4 ? argv[4] : "0,1,2,3,4,5,6,7,8,9"; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') continue;
        selected.push_back(std::clamp(static_cast<int>(std::strtol(p, nullptr, 10)), 0, 9));
        while (p[1] >= '0' && p[1] <= '9') ++p;
    }
    std::vector<Row> rows(zt::debris::kMaterialRows);
    for (int row : selected) {
        Row& r = rows[row] = run(row, Layout::Spread);
        const double debris = r.ms["sim"] + r.ms["atlas"] + r.ms["tiles"] + r.ms["render"];
        std::printf("%-11s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.2f\n", zt::debris::kMaterialNames[row],
                    r.ms["sim"], r.ms["atlas"], r.ms["tiles"], r.ms["render"], debris, r.ms["main"], r.frame,
                    debris / std::max(r.ms["main"], 1e-6));
        std::fflush(stdout);
    }
    auto debrisOf = [&](int row) {
        return rows[row].ms["sim"] + rows[row].ms["atlas"] + rows[row].ms["tiles"] + rows[row].ms["render"];
    };
    int most = selected.front(), least = selected.front();
    for (int row : selected) {
        if (debrisOf(row) > debrisOf(most)) most = row;
        if (debrisOf(row) < debrisOf(least)) least = row;
    }
    std::printf("most expensive: %s, least expensive: %s\n", zt::debris::kMaterialNames[most], zt::debris::kMaterialNames[least]);

    std::printf("\nrender pass, pieces packed in one corner, spread over the picture, or all off the picture\n");
    std::printf("%-11s %-7s %8s %8s %8s %8s %8s\n", "material", "layout", "tiles", "render", "main", "frame",
                "deb/main");
    for (int row : {most, least}) {
        for (Layout layout : {Layout::Corner, Layout::Spread, Layout::Away}) {
            Row r = run(row, layout);
            const double debris = r.ms["sim"] + r.ms["atlas"] + r.ms["tiles"] + r.ms["render"];
            std::printf("%-11s %-7s %8.1f %8.1f %8.1f %8.1f %8.2f\n", zt::debris::kMaterialNames[row],
                        kLayoutNames[static_cast<int>(layout)], r.ms["tiles"], r.ms["render"], r.ms["main"], r.frame,
                        debris / std::max(r.ms["main"], 1e-6));
            std::fflush(stdout);
        }
    }
    std::printf("\nbench wall time %.1f s\n", std::chrono::duration<double>(Clock::now() - begin).count());
    session.deinstantiate(instance);
    for (const std::string& v : session.contractViolations()) std::printf("contract: %s\n", v.c_str());
    return 0;
}
