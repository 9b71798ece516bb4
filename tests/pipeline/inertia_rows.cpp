// Where the inertial wobble's row-to-row variation comes from. Runs the
// swinging soft ellipse for 2 s at 25 fps through the field probe (mask and
// physics fields) and through Tintel, at 480x270 so that a field texel is an
// output pixel, recomputes each frame's physics update with the CPU reference
// on the GPU's own inputs, and follows the body's left and right edges row by
// row. For every stage of the update it prints how much the quantity's
// horizontal component changes between adjacent rows along the edge.
//
//   inertia_rows TINTEL FIELD_PROBE [INERTIA [carried]]
//
// "carried" says the plugins were built with the variant of the update whose
// spring continues from where the content was a frame ago (the reference
// then follows them); the acceleration is printed for both variants.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "physics_reference.h"
#include "soft_ellipse.h"

namespace {

namespace ref = zt::physics_reference;
using zt::media::Picture;

int parameterIndex(const zt::host::PluginLibrary& plugin, const std::string& name) {
    for (uint32_t i = 0; i < plugin.numParameters(); ++i) {
        if (plugin.parameterName(i).value_or("") == name) return static_cast<int>(i);
    }
    std::fprintf(stderr, "no parameter %s\n", name.c_str());
    std::exit(1);
}

struct Runner {
    zt::host::Session session;
    const zt::host::PluginLibrary& plugin;
    void* instance;
    zt::ffgl::ViewportRecord viewport;

    Runner(zt::host::GLContext& context, const zt::host::PluginLibrary& library, const zt::ffgl::ViewportRecord& v)
        : session(context, library), plugin(library), viewport(v) {
        session.setBinding(zt::host::HostBinding{0, viewport});
        instance = session.instantiate(viewport);
        if (instance == nullptr) {
            std::fprintf(stderr, "instantiation failed\n");
            std::exit(1);
        }
    }
    void set(const char* name, float value) {
        plugin.setParameter(instance, static_cast<uint32_t>(parameterIndex(plugin, name)), value);
    }
    Picture frame(double t, const Picture& input) {
        plugin.setTime(instance, t);
        const zt::host::Texture texture = zt::host::uploadPicture(input);
        const zt::host::RenderTarget out(viewport.width, viewport.height);
        if (session.process(instance, out, viewport, {texture.record()}) != zt::ffgl::kSuccess) {
            std::fprintf(stderr, "frame failed\n");
            std::exit(1);
        }
        session.setBinding(zt::host::HostBinding{0, viewport});
        return out.read();
    }
};

// Row-to-row statistics of one quantity along the edges.
struct Roughness {
    const char* name;
    const char* unit;
    double scale;  // to the printed unit
    double sumStep = 0, maxStep = 0, sumValue = 0;
    long steps = 0, values = 0;
    void add(double a, double b) {
        const double step = std::fabs(b - a) * scale;
        sumStep += step;
        maxStep = std::max(maxStep, step);
        sumValue += std::fabs(a) * scale;
        ++steps;
        ++values;
    }
    void print() const {
        std::printf("%-34s mean |row step| %9.4f  max %9.4f  mean |value| %9.4f  (%s)\n", name,
                    steps ? sumStep / steps : 0.0, maxStep, values ? sumValue / values : 0.0, unit);
    }
};

// Where channel g of the mask field crosses 0.5 along row y from one side.
double maskCrossing(const Picture& mask, int y, bool left) {
    for (int k = 0; k + 1 < mask.width; ++k) {
        const int x0 = left ? k : mask.width - 1 - k, x1 = left ? k + 1 : mask.width - 2 - k;
        const float a0 = mask.at(x0, y).g, a1 = mask.at(x1, y).g;
        if (a0 < 0.5f && a1 >= 0.5f) return x0 + 0.5 + (x1 - x0) * (0.5 - a0) / (a1 - a0);
    }
    return std::nan("");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s TINTEL FIELD_PROBE [INERTIA [carried]]\n", argv[0]);
        return 2;
    }
    const float inertia = argc >= 4 ? static_cast<float>(std::atof(argv[3])) : 1.0f;
    const bool carriedPlugins = argc == 5 && std::string(argv[4]) == "carried";
    std::string error;
    auto context = zt::host::GLContext::create(error);
    auto tintel = context ? zt::host::PluginLibrary::open(argv[1], error) : nullptr;
    auto probe = tintel ? zt::host::PluginLibrary::open(argv[2], error) : nullptr;
    if (!probe) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int width = 480, height = 270;
    const zt::ffgl::ViewportRecord viewport{0, 0, width, height};
    Runner look(*context, *tintel, viewport), maskView(*context, *probe, viewport),
        physicsView(*context, *probe, viewport);
    for (Runner* r : {&look, &maskView, &physicsView}) {
        r->set("Scope", 1.0f);
        r->set("Inertia", inertia);
    }
    maskView.set("Show", 1.0f);
    physicsView.set("Show", 3.0f);

    Roughness flow{"flow f (step 4)", "uv/s", 1.0}, trusted{"trusted flow 0.6 w f (step 8)", "uv/s", 1.0},
        nbr{"neighbour velocity (step 6)", "uv/s", 1.0}, velocity{"velocity v (step 8)", "uv/s", 1.0},
        accel{"acceleration a (step 9) in place", "uv/s^2", 1.0},
        carried{"acceleration a along the content", "uv/s^2", 1.0}, disp{"displacement D (step 10)", "px", width},
        low{"low-passed Dm (field stage, before cap)", "px", width}, applied{"applied shift -Dm x Inertia", "px", width},
        edge{"output edge - source edge", "px", 1.0};
    std::vector<Roughness*> stages{&flow, &trusted, &nbr, &velocity, &accel, &carried, &disp, &low, &applied, &edge};
    long combRows = 0, rows = 0;

    const double frameRate = 25.0;
    const int frames = 50;
    Picture physics(width, height), spring(width, height);
    for (int frame = 0; frame < frames; ++frame) {
        const double t = frame / frameRate;
        const Picture input = zt::pipeline_test::softEllipse(width, height, t);
        const Picture mask = maskView.frame(t, input);
        const Picture gpu = physicsView.frame(t, input);
        const Picture output = look.frame(t, input);
        const float dt = frame == 0 ? 1.0f / 60.0f : static_cast<float>(t - (frame - 1) / frameRate);
        const ref::Step step = ref::update({mask, physics, spring, dt, frame < 2 ? 0.0f : 1.0f, inertia, false});
        const ref::Step along = ref::update({mask, physics, spring, dt, frame < 2 ? 0.0f : 1.0f, inertia, true});
        // The spring velocity of the update the plugins run.
        spring = carriedPlugins ? along.spring : step.spring;
        physics = gpu;
        if (frame < 10) continue;  // past the start-up
        const Picture lowPass = ref::lowPassed(gpu, 1.0f * height / width);

        const int cy = height / 2, reach = static_cast<int>(0.3 * height);
        for (bool left : {true, false}) {
            for (int y = cy - reach; y < cy + reach; ++y) {
                const double x0 = maskCrossing(mask, y, left), x1 = maskCrossing(mask, y + 1, left);
                if (std::isnan(x0) || std::isnan(x1)) continue;
                auto at = [&](const Picture& p, double x, int row) {
                    return ref::sample(p, static_cast<float>(x / width), (row + 0.5f) / height);
                };
                const ref::RGBA f0 = at(step.flow, x0, y), f1 = at(step.flow, x1, y + 1);
                flow.add(f0.r, f1.r);
                trusted.add(0.6 * f0.b * f0.r, 0.6 * f1.b * f1.r);
                const ref::RGBA d0 = at(step.drive, x0, y), d1 = at(step.drive, x1, y + 1);
                nbr.add(d0.r, d1.r);
                accel.add(d0.b, d1.b);
                carried.add(at(along.drive, x0, y).b, at(along.drive, x1, y + 1).b);
                const ref::RGBA p0 = at(gpu, x0, y), p1 = at(gpu, x1, y + 1);
                velocity.add(p0.r, p1.r);
                disp.add(p0.b, p1.b);
                const ref::RGBA l0 = at(lowPass, x0, y), l1 = at(lowPass, x1, y + 1);
                const float m0x = l0.r, m0y = l0.g, m1x = l1.r, m1y = l1.g;
                low.add(m0x, m1x);
                // The cap and the rest threshold, as the wrapper applies them.
                auto shaped = [](float dx, float dy) {
                    const float dl = std::hypot(dx, dy);
                    const float cap = dl > 0.02f ? 0.02f / dl : 1.0f;
                    return dx * cap * ref::smoothstep(0.0015f, 0.005f, dl);
                };
                applied.add(-shaped(m0x, m0y) * inertia, -shaped(m1x, m1y) * inertia);

                const double s0 = zt::pipeline_test::edgeCrossing(input, y, left),
                             s1 = zt::pipeline_test::edgeCrossing(input, y + 1, left);
                const double o0 = zt::pipeline_test::edgeCrossing(output, y, left),
                             o1 = zt::pipeline_test::edgeCrossing(output, y + 1, left);
                if (std::isnan(s0) || std::isnan(s1) || std::isnan(o0) || std::isnan(o1)) continue;
                edge.add(o0 - s0, o1 - s1);
                ++rows;
                if (std::fabs(o1 - o0) > std::fabs(s1 - s0) + 1.0) ++combRows;
            }
        }
    }
    std::printf("Inertia %.2f, 480x270, frames 10..%d at %.0f fps, rows within 0.3 of the height of the middle,\n"
                "horizontal components sampled where the soft mask crosses 0.5 on both edges:\n",
                inertia, frames - 1, frameRate);
    for (const Roughness* r : stages) r->print();
    std::printf("output rows whose edge steps more than the source's + 1 px: %ld of %ld\n", combRows, rows);
    return 0;
}
