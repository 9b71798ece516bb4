// A randomised host: several instances in one GL context, driven by a seeded
// random sequence of everything a careless or hostile host may do between
// and instead of frames. After every call the GL context contract holds and
// glGetError is clean; after every frame the picture holds no NaN and valid
// premultiplied colour.
//
// CI runs a fixed seed. By hand: ZT_RANDOM_SEED=<n> ZT_RANDOM_STEPS=<n>
// robustness_tests --gtest_filter='RandomHost.*'; a failure names the seed,
// the step and the calls that led to it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "robust_fixture.h"

namespace zt::robustness_test {
namespace {

constexpr unsigned long long kCiSeed = 20240611;
constexpr unsigned long long kCiSteps = 300;
constexpr size_t kMostInstances = 4;
constexpr size_t kTrail = 16;
// Float rounding only: colour within alpha holds exactly, 8-bit canvases
// included.
constexpr float kTolerance = 1e-5f;

struct Instance {
    void* handle = nullptr;
    zt::ffgl::ViewportRecord viewport{};
    double time = 0.0;
    float phase = 0.0f;
    // Studio 3D's colour push may carry colour a little outside 0..alpha by
    // design: the colour check needs to know whether its stage runs.
    float studio3D = 0.0f;
};

class RandomHost : public LiveHost {
protected:
    std::mt19937_64 rng;
    std::vector<Instance> live;
    std::deque<std::string> trail;

    void note(const std::string& line) {
        trail.push_back(line);
        if (trail.size() > kTrail) trail.pop_front();
    }

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

    // Wide and low mostly, so the 480-column analysis grid stays short;
    // now and then an offset origin, a single pixel or nothing at all.
    zt::ffgl::ViewportRecord randomViewport() {
        if (chance(0.02)) return zt::ffgl::ViewportRecord{0, 0, 0, static_cast<uint32_t>(Int(0, 2))};
        if (chance(0.02)) return zt::ffgl::ViewportRecord{0, 0, 1, 1};
        const uint32_t width = static_cast<uint32_t>(Int(8, 240));
        // At most 32 grid rows.
        const uint32_t height = static_cast<uint32_t>(Int(1, std::max(1, static_cast<int>(width * 32 / 480))));
        const uint32_t x = chance(0.2) ? static_cast<uint32_t>(Int(1, 12)) : 0u;
        const uint32_t y = chance(0.2) ? static_cast<uint32_t>(Int(1, 6)) : 0u;
        return zt::ffgl::ViewportRecord{x, y, width, height};
    }

    float randomValue(float lo, float hi) {
        switch (Int(0, 11)) {
            case 0:
                return std::numeric_limits<float>::quiet_NaN();
            case 1:
                return std::numeric_limits<float>::infinity();
            case 2:
                return -std::numeric_limits<float>::infinity();
            case 3:
                return chance(0.5) ? 1e30f : -1e30f;
            case 4:
                return std::numeric_limits<float>::max();
            case 5:
                return static_cast<float>(-uniform(0.0, 10.0));
            case 6:
                return static_cast<float>(uniform(hi, hi + 10.0));
            case 7:
                return std::numeric_limits<float>::denorm_min();
            default:
                return static_cast<float>(uniform(lo, hi));
        }
    }

    Instance& pick() { return live[static_cast<size_t>(Int(0, static_cast<int>(live.size()) - 1))]; }

    static std::string Describe(const zt::ffgl::ViewportRecord& v) {
        std::ostringstream s;
        s << v.x << "," << v.y << " " << v.width << "x" << v.height;
        return s.str();
    }

    void instantiate() {
        const zt::ffgl::ViewportRecord viewport = randomViewport();
        note("instantiate " + Describe(viewport));
        session->setBinding(zt::host::HostBinding{0, viewport});
        void* handle = session->instantiate(viewport);
        ASSERT_NE(handle, nullptr) << "instantiation failed";
        Instance instance;
        instance.handle = handle;
        instance.viewport = viewport;
        live.push_back(instance);
    }

    void deinstantiate() {
        const size_t k = static_cast<size_t>(Int(0, static_cast<int>(live.size()) - 1));
        note("deinstantiate instance " + std::to_string(k));
        EXPECT_EQ(session->deinstantiate(live[k].handle), zt::ffgl::kSuccess);
        live.erase(live.begin() + static_cast<long>(k));
    }

    // A host that turns several knobs between two frames, as automation does.
    void setParameters(Instance& instance) {
        const uint32_t count = plugin->numParameters();
        for (int n = Int(1, 6); n > 0; --n) {
            // Now and then an index past the table: refused, nothing changes.
            const uint32_t index =
                chance(0.05) ? count + static_cast<uint32_t>(Int(0, 1000)) : static_cast<uint32_t>(Int(0, count - 1));
            const std::optional<zt::host::PluginLibrary::Range> range = plugin->parameterRange(index);
            // An option's range names its first and last index: every option,
            // fractions included, lies below last + 1.
            const float top = plugin->parameterType(index) == zt::ffgl::kTypeOption ? 1.0f : 0.0f;
            const float value = randomValue(range ? range->min : 0.0f, range ? range->max + top : 1.0f);
            std::ostringstream s;
            s << "set parameter " << index << " to " << value;
            note(s.str());
            const uint32_t result = setParam(instance.handle, index, value);
            if (index >= count) {
                EXPECT_EQ(result, zt::ffgl::kFailure) << s.str();
            } else {
                EXPECT_EQ(result, zt::ffgl::kSuccess) << s.str();
                if (index == param("Studio_3D")) instance.studio3D = value;
            }
        }
    }

    void stepTime(Instance& instance) {
        const int kind = Int(0, 9);
        double t = instance.time;
        if (kind <= 4) {
            t += 1.0 / 30.0;
        } else if (kind == 5) {
            // Stands still.
        } else if (kind == 6) {
            t -= uniform(0.0, 5.0);
        } else if (kind == 7) {
            t += uniform(1.0, 1e5);
        } else if (kind == 8) {
            t = -uniform(0.0, 100.0);
        } else {
            const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 1e300};
            t = odd[Int(0, 3)];
        }
        std::ostringstream s;
        s << "set time " << t;
        note(s.str());
        EXPECT_EQ(SetTime(instance.handle, t), zt::ffgl::kSuccess);
        // A host that sent nonsense carries on from a sane time afterwards.
        instance.time = std::isfinite(t) && std::fabs(t) < 1e6 ? t : 0.0;
    }

    void stepBeat(Instance& instance) {
        float bpm = static_cast<float>(uniform(60.0, 180.0));
        float phase = std::fmod(instance.phase + static_cast<float>(uniform(0.0, 0.6)), 1.0f);
        if (chance(0.15)) bpm = randomValue(0.0f, 300.0f);
        if (chance(0.15)) phase = randomValue(0.0f, 1.0f);
        std::ostringstream s;
        s << "set beat " << bpm << " bpm, phase " << phase;
        note(s.str());
        EXPECT_EQ(SetBeat(instance.handle, bpm, phase), zt::ffgl::kSuccess);
        instance.phase = std::isfinite(phase) ? std::fmod(std::fabs(phase), 1.0f) : 0.0f;
    }

    void resize(Instance& instance) {
        const zt::ffgl::ViewportRecord viewport = randomViewport();
        note("resize to " + Describe(viewport));
        EXPECT_EQ(session->resize(instance.handle, viewport), zt::ffgl::kSuccess);
        instance.viewport = viewport;
    }

    // Calls a host makes between frames that only ask or store.
    void chatter(Instance& instance) {
        const int kind = Int(0, 5);
        void* handle = instance.handle;
        if (kind == 0) {
            note("connect");
            EXPECT_EQ(call("connect", zt::ffgl::kConnect, zt::ffgl::mixedUInt(0), handle), zt::ffgl::kSuccess);
        } else if (kind == 1) {
            note("disconnect");
            EXPECT_EQ(call("disconnect", zt::ffgl::kDisconnect, zt::ffgl::mixedUInt(0), handle), zt::ffgl::kSuccess);
        } else if (kind == 2) {
            const uint32_t index = static_cast<uint32_t>(Int(0, 25));
            note("get parameter and display " + std::to_string(index));
            call("get parameter", zt::ffgl::kGetParameter, zt::ffgl::mixedUInt(index), handle);
            call("parameter display", zt::ffgl::kGetParameterDisplay, zt::ffgl::mixedUInt(index), handle);
        } else if (kind == 3) {
            const zt::ffgl::HostInfoRecord info{chance(0.5) ? "Random Host" : nullptr, chance(0.5) ? "0.1" : nullptr};
            note("set host info");
            EXPECT_EQ(call("host info", zt::ffgl::kSetHostInfo, zt::ffgl::mixedPointer(&info), handle), zt::ffgl::kSuccess);
        } else if (kind == 4) {
            note("input status");
            call("input status", zt::ffgl::kGetInputStatus, zt::ffgl::mixedUInt(static_cast<uint32_t>(Int(0, 3))), handle);
        } else {
            note("de-initialise and initialise the plugin");
            EXPECT_EQ(call("deinitialise", zt::ffgl::kDeinitialise, zt::ffgl::mixedUInt(0), nullptr), zt::ffgl::kSuccess);
            EXPECT_EQ(call("initialise", zt::ffgl::kInitialise, zt::ffgl::mixedUInt(0), nullptr), zt::ffgl::kSuccess);
        }
    }

    void drawFrame(Instance& instance) {
        // Mostly the instance's own viewport; sometimes one the host never
        // told the instance about.
        const zt::ffgl::ViewportRecord viewport = chance(0.1) ? randomViewport() : instance.viewport;
        const int w = static_cast<int>(std::max(viewport.width, 1u));
        const int h = static_cast<int>(std::max(viewport.height, 1u));
        // The picture smaller or larger than the viewport, in a texture that
        // may be larger still.
        const double scale = chance(0.5) ? uniform(0.2, 1.0) : uniform(1.0, 2.5);
        const int pw = std::max(1, static_cast<int>(w * scale));
        const int ph = std::max(1, static_cast<int>(h * uniform(0.5, 2.0) * scale));
        const uint32_t hw = static_cast<uint32_t>(pw + (chance(0.5) ? Int(0, 40) : 0));
        const uint32_t hh = static_cast<uint32_t>(ph + (chance(0.5) ? Int(0, 20) : 0));
        const zt::host::TextureFormat formats[] = {zt::host::TextureFormat::RGBA8, zt::host::TextureFormat::RGBA16F,
                                                   zt::host::TextureFormat::RGBA32F};
        const zt::host::TextureFormat format = formats[Int(0, 2)];
        const zt::media::Picture picture =
            chance(0.7) ? footage(pw, ph, instance.time) : zt::media::testPattern(pw, ph);
        std::ostringstream s;
        s << "frame at " << Describe(viewport) << ", picture " << pw << "x" << ph << " in " << hw << "x" << hh
          << " format " << static_cast<int>(format);
        note(s.str());

        const zt::host::Texture texture = zt::host::uploadPicture(picture, format, hw, hh);
        // The host's framebuffer need not hold its whole viewport.
        zt::host::RenderTarget out(std::min(viewport.x + viewport.width, 256u) + 1,
                                   std::min(viewport.y + viewport.height, 64u) + 1);
        out.clear({0.0f, 0.0f, 0.0f, 0.0f});
        EXPECT_EQ(session->process(instance.handle, out, viewport, {texture.record()}), zt::ffgl::kSuccess) << s.str();
        const zt::media::Picture result = out.read();
        session->setBinding(zt::host::HostBinding{0, instance.viewport});
        const bool studio = instance.studio3D > 0.001f;
        const std::string bad = firstInvalidPixel(result, !studio, kTolerance);
        EXPECT_EQ(bad, "") << "after " << s.str() << (studio ? " (Studio 3D on)" : "");
    }
};

TEST_F(RandomHost, NoSequenceOfCallsBreaksTheHost) {
    const unsigned long long seed = envNumber("ZT_RANDOM_SEED", kCiSeed);
    const unsigned long long steps = envNumber("ZT_RANDOM_STEPS", kCiSteps);
    rng.seed(seed);
    int frames = 0;
    for (unsigned long long step = 0; step < steps; ++step) {
        const int roll = Int(0, 99);
        if (live.empty() || (roll < 4 && live.size() < kMostInstances)) {
            instantiate();
        } else if (roll < 7) {
            deinstantiate();
        } else if (roll < 22) {
            setParameters(pick());
        } else if (roll < 32) {
            stepTime(pick());
        } else if (roll < 38) {
            stepBeat(pick());
        } else if (roll < 43) {
            resize(pick());
        } else if (roll < 50) {
            chatter(pick());
        } else {
            drawFrame(pick());
            ++frames;
        }
        contractIntact("step " + std::to_string(step));
        if (HasFailure()) {
            std::ostringstream s;
            s << "seed " << seed << ", step " << step << "; the calls before it:";
            for (const std::string& line : trail) s << "\n  " << line;
            ADD_FAILURE() << s.str();
            return;
        }
    }
    // Whatever is left goes in a random order too.
    while (!live.empty()) deinstantiate();
    contractIntact("tear-down");
    std::printf("random host: seed %llu, %llu steps, %d frames\n", seed, steps, frames);
}

}  // namespace
}  // namespace zt::robustness_test
