// A long show with every feature on: motion reveal, Studio 3D, inertia, each
// material in turn and the render scale changing. The GL objects alive in
// the host's context and the GPU memory they hold must stay the same and the
// process's heap flat once every configuration has been seen. The frame count
// comes from ZT_SOAK_FRAMES (a short run by default; the full soak is 20000).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "robust_fixture.h"
#include "host/gl_objects.h"
#include "tests/support/process_heap.h"

namespace zt::robustness_test {
namespace {

// Wide and low: the analysis grid keeps its floor of 16 rows (480 x 16) and
// the render canvas is 120 x 16, so every pass runs at its least cost.
constexpr zt::ffgl::ViewportRecord kViewport{0, 0, 120, 4};
constexpr double kStep = 1.0 / 30.0;
// Each material for 8 frames; the render scale steps every 2 frames, so one
// cycle shows every material at every render scale.
constexpr int kFramesPerMaterial = 8;
constexpr int kMaterials = 12;
constexpr int kScales = 4;
constexpr int kFramesPerScale = kFramesPerMaterial / kScales;
constexpr int kCycle = kFramesPerMaterial * kMaterials;
constexpr unsigned long long kDefaultFrames = 4 * kCycle;
// What may move between two measurements of the same state: the allocator's
// noise once the driver's own caches are warm. A leak of 32 bytes a frame
// exceeds it within the short run, one of a byte a frame within the full one.
constexpr long long kHeapSlack = 8 * 1024;

// The software driver keeps caches that grow and shrink in steps of up to a
// few hundred KiB now and then, so a single measurement may stand high. A
// leak raises the floor instead: the lowest heap of the later half of the
// measurements must be back within the slack of the settled heap.
void ExpectHeapFloorFlat(const std::vector<long long>& growth) {
    ASSERT_FALSE(growth.empty());
    const long long floor = *std::min_element(growth.begin() + static_cast<long>(growth.size() / 2), growth.end());
    EXPECT_LE(floor, kHeapSlack) << "the heap grew and stayed up";
}

// Instances coming and going: with rasteriser threads the software driver's
// scene memory stepped the heap up or down by 64 or 190 KiB at a different
// round each run, in two rounds of one run under load; inline it holds still
// within a few hundred bytes. Any one-off step of a driver stays allowed, but
// a residue of the plugin's raises the heap in every round: at most a third
// of the rounds (and at least two) may gain more than the allocator's noise.
constexpr long long kRoundSlack = 1024;

void ExpectNoGrowthRoundAfterRound(const std::vector<long long>& growth) {
    ASSERT_GE(growth.size(), 3u);
    size_t rising = 0;
    long long previous = 0;
    for (long long g : growth) {
        if (g - previous > kRoundSlack) ++rising;
        previous = g;
    }
    EXPECT_LE(rising, std::max<size_t>(2, growth.size() / 3))
        << "the heap grew by more than " << kRoundSlack << " bytes in " << rising << " of " << growth.size()
        << " rounds";
}

// Rounds of instances before the heap counts as settled.
constexpr int kWarmRounds = 2;

// Mesa's software driver keeps scene memory for as many frames as its
// rasteriser threads lag behind, so with threads the heap follows the load
// of the machine; rasterising in the calling thread makes it follow the
// calls alone.
bool softwareDriverRasterisesInline(const zt::host::GLContext& context) {
    if (context.renderer().find("llvmpipe") == std::string::npos) return true;
    const char* threads = std::getenv("LP_NUM_THREADS");
    return threads != nullptr && std::string(threads) == "0";
}

class Soak : public LiveHost {
protected:
    void SetUp() override {
        LiveHost::SetUp();
        ASSERT_TRUE(zt::testing::heapFigureIsExact())
            << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0 (ctest sets it), or the heap figure drifts";
        ASSERT_TRUE(softwareDriverRasterisesInline(*context))
            << "run with LP_NUM_THREADS=0 (ctest sets it), or the heap figure follows the machine's load";
    }
};

TEST_F(Soak, GLObjectsAndHeapStayFlatWithEveryFeatureOn) {
    const unsigned long long frames =
        std::max<unsigned long long>(envNumber("ZT_SOAK_FRAMES", kDefaultFrames), 2 * kCycle);
    session->setBinding(zt::host::HostBinding{0, kViewport});
    void* instance = session->instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    struct Setting {
        const char* name;
        float value;
    };
    for (const Setting& s : {Setting{"Motion_Mode", 1}, Setting{"Studio_3D", 0.6f}, Setting{"Inertia", 1.5f},
                             Setting{"Scope", 1}, Setting{"Debris", 1}, Setting{"Volume_3D", 0.5f}}) {
        ASSERT_EQ(setParam(instance, param(s.name), s.value), zt::ffgl::kSuccess) << s.name;
    }

    const zt::host::RenderTarget out(kViewport.width, kViewport.height);
    // The footage repeats every 4 s; precomputing one loop keeps the host's
    // own allocations out of the measurement.
    std::vector<zt::host::Texture> loop;
    const int loopFrames = static_cast<int>(zt::media::kFootageLoopSeconds / kStep + 0.5);
    for (int i = 0; i < loopFrames; ++i) loop.push_back(zt::host::uploadPicture(footage(160, 12, i * kStep)));

    zt::host::GLObjectCounts settled;
    size_t settledHeap = 0;
    std::vector<long long> growth;
    for (unsigned long long frame = 0; frame < frames; ++frame) {
        const int inCycle = static_cast<int>(frame % kCycle);
        if (inCycle % kFramesPerMaterial == 0) {
            ASSERT_EQ(setParam(instance, param("Material"), static_cast<float>(inCycle / kFramesPerMaterial)),
                      zt::ffgl::kSuccess);
        }
        if (inCycle % kFramesPerScale == 0) {
            const float scale = static_cast<float>((inCycle / kFramesPerScale) % kScales);
            ASSERT_EQ(setParam(instance, param("Render_Scale"), scale), zt::ffgl::kSuccess);
        }
        ASSERT_EQ(SetTime(instance, frame * kStep), zt::ffgl::kSuccess);
        ASSERT_EQ(SetBeat(instance, 128.0f, static_cast<float>(std::fmod(frame * kStep * 128.0 / 240.0, 1.0))),
                  zt::ffgl::kSuccess);
        ASSERT_EQ(session->process(instance, out, kViewport, {loop[frame % loop.size()].record()}), zt::ffgl::kSuccess)
            << "frame " << frame;
        // Reading the picture back also waits for the frame, so the driver's
        // queue cannot grow behind the measurement.
        const zt::media::Picture picture = out.read();
        // Studio 3D is on: its colour push may carry colour a little outside
        // 0..alpha, so only finite values and alpha are checked.
        const std::string bad = firstInvalidPixel(picture, false, 1e-3f);
        ASSERT_EQ(bad, "") << "frame " << frame;
        ASSERT_TRUE(contractIntact("frame " + std::to_string(frame)));

        if (inCycle != kCycle - 1) continue;
        const zt::host::GLObjectCounts counts = zt::host::countGLObjects();
        const size_t heap = zt::testing::heapBytesInUse();
        if (frame + 1 == kCycle) {
            // The first cycle created everything any configuration needs.
            settled = counts;
            settledHeap = heap;
            continue;
        }
        growth.push_back(static_cast<long long>(heap) - static_cast<long long>(settledHeap));
        std::printf("soak: frame %llu, GL objects %d holding %llu bytes, heap %+lld bytes since the first cycle\n",
                    frame + 1, counts.total(), static_cast<unsigned long long>(counts.bytes()), growth.back());
        ASSERT_EQ(counts, settled) << "after frame " << frame;
        // The same objects may still hold more: a target remade larger.
        ASSERT_EQ(counts.bytes(), settled.bytes()) << "after frame " << frame;
    }
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    EXPECT_TRUE(contractIntact("deinstantiate"));
    ExpectHeapFloorFlat(growth);
    std::printf("soak: %llu frames, largest heap growth %lld bytes\n", frames,
                *std::max_element(growth.begin(), growth.end()));
}

// Instances that come and go, as when a host reloads a composition or loses
// its context: once the last one is gone the context holds no object of the
// plugin's, and the heap stays where the warm-up rounds left it (the
// software driver sets up some of its caches only in the second round).
// The round count comes from ZT_SOAK_ROUNDS.
TEST_F(Soak, InstancesComeAndGoWithoutResidue) {
    const unsigned long long rounds =
        std::max<unsigned long long>(envNumber("ZT_SOAK_ROUNDS", kWarmRounds + 6), kWarmRounds + 3);
    const zt::ffgl::ViewportRecord viewports[2] = {kViewport, {0, 0, 96, 3}};
    const zt::host::RenderTarget out(kViewport.width, kViewport.height);
    const zt::host::Texture input = zt::host::uploadPicture(footage(160, 12, 1.0));
    const zt::host::GLObjectCounts before = zt::host::countGLObjects();
    size_t settledHeap = 0;
    std::vector<long long> growth;
    for (unsigned long long round = 0; round < rounds; ++round) {
        void* instances[2];
        for (int k = 0; k < 2; ++k) {
            session->setBinding(zt::host::HostBinding{0, viewports[k]});
            instances[k] = session->instantiate(viewports[k]);
            ASSERT_NE(instances[k], nullptr);
            // Debris and a reduced render scale: the shared canvases too.
            for (const char* name : {"Motion_Mode", "Debris", "Studio_3D"}) setParam(instances[k], param(name), 1.0f);
            setParam(instances[k], param("Material"), static_cast<float>(2 + round % 10));
            setParam(instances[k], param("Render_Scale"), 3.0f);
        }
        for (int frame = 0; frame < 3; ++frame) {
            for (int k = 0; k < 2; ++k) {
                SetTime(instances[k], frame * kStep);
                ASSERT_EQ(session->process(instances[k], out, viewports[k], {input.record()}), zt::ffgl::kSuccess);
            }
        }
        (void)out.read();
        // Gone in either order, and the plugin de-initialised in between.
        const int first = static_cast<int>(round % 2);
        EXPECT_EQ(session->deinstantiate(instances[first]), zt::ffgl::kSuccess);
        EXPECT_EQ(call("deinitialise", zt::ffgl::kDeinitialise, zt::ffgl::mixedUInt(0), nullptr), zt::ffgl::kSuccess);
        EXPECT_EQ(session->deinstantiate(instances[first ^ 1]), zt::ffgl::kSuccess);
        session->setBinding(zt::host::HostBinding{0, kViewport});
        ASSERT_TRUE(contractIntact("round " + std::to_string(round)));

        const zt::host::GLObjectCounts after = zt::host::countGLObjects();
        ASSERT_EQ(after, before) << "after round " << round;
        ASSERT_EQ(after.bytes(), before.bytes()) << "after round " << round;
        const size_t heap = zt::testing::heapBytesInUse();
        if (round + 1 <= kWarmRounds) {
            settledHeap = heap;
            continue;
        }
        growth.push_back(static_cast<long long>(heap) - static_cast<long long>(settledHeap));
        std::printf("instances: round %llu, heap %+lld bytes since round %d\n", round + 1, growth.back(), kWarmRounds);
    }
    ExpectNoGrowthRoundAfterRound(growth);
}

}  // namespace
}  // namespace zt::robustness_test
