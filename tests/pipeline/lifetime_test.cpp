// Instances come and go: a new instance starts like the first one did, and
// instances that share a canvas in one context never disturb each other.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

constexpr zt::ffgl::ViewportRecord kViewport{0, 0, 480, 32};

// Every framework stage at once: the stabiliser and reveal (Person, edge
// smoothing, Motion_Mode), the fields and physics, the half-size canvas and
// its blit. The probe shows a different field on each frame.
std::vector<zt::media::Picture> runSequence(HostTest& test) {
    void* instance = test.instantiate(kViewport);
    if (instance == nullptr) return {};
    test.set(instance, "Scope", 1.0f);
    test.set(instance, "Motion_Mode", 1.0f);
    test.set(instance, "Render_Scale", 3.0f);
    const Show shows[] = {kMask, kMotion, kPhysics, kReveal, kInput, kMotion, kPhysics, kReveal};
    std::vector<zt::media::Picture> outputs;
    int frame = 0;
    for (Show show : shows) {
        test.set(instance, "Show", static_cast<float>(show));
        const zt::media::Picture input = softBox(480, 32, 150 + 6 * frame, 16, 30, 10);
        outputs.push_back(test.drawFrameAt(instance, frame / 30.0, input, kViewport));
        ++frame;
    }
    EXPECT_EQ(test.session->deinstantiate(instance), zt::ffgl::kSuccess);
    return outputs;
}

TEST_F(FieldProbe, InstantiatingAgainStartsLikeTheFirstTime) {
    const std::vector<zt::media::Picture> first = runSequence(*this);
    const std::vector<zt::media::Picture> again = runSequence(*this);
    ASSERT_EQ(first.size(), 8u);
    ASSERT_EQ(again.size(), first.size());
    // The sequence builds motion history and velocity, which stale state
    // from the first instance would disturb.
    float history = 0.0f, velocity = 0.0f;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 480; ++x) {
            history = std::max(history, first[5].at(x, y).r);
            velocity = std::max(velocity, std::fabs(first[6].at(x, y).r));
        }
    }
    EXPECT_GT(history, 0.1f);
    EXPECT_GT(velocity, 0.01f);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(zt::media::maxDifference(again[i], first[i]), 0.0f)
            << "frame " << i << ": " << zt::media::firstDifference(again[i], first[i], 0.0f);
    }
    expectContractIntact();
}

// Two instances at the same render size share one canvas; each clears and
// finishes with it inside its own frame, and either may go first.
TEST_F(FieldProbe, InstancesSharingACanvasSurviveEachOther) {
    const zt::media::Picture pictureA = zt::media::testPattern(480, 32);
    zt::media::Picture pictureB = softBox(480, 32, 240, 16, 100, 8);
    auto start = [&](void*& instance) {
        instance = instantiate(kViewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Show", kStill);
        set(instance, "Render_Scale", 3.0f);
    };
    void* a = nullptr;
    void* b = nullptr;
    start(a);
    const zt::media::Picture aloneA = drawFrame(a, pictureA, kViewport);
    start(b);
    const zt::media::Picture aloneB = drawFrame(b, pictureB, kViewport);
    ASSERT_GT(zt::media::maxDifference(aloneA, aloneB), 0.1f);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(zt::media::maxDifference(drawFrame(a, pictureA, kViewport), aloneA), 0.0f) << "round " << round;
        EXPECT_EQ(zt::media::maxDifference(drawFrame(b, pictureB, kViewport), aloneB), 0.0f) << "round " << round;
    }
    // The first one goes; the second draws on through the canvas.
    EXPECT_EQ(session->deinstantiate(a), zt::ffgl::kSuccess);
    EXPECT_EQ(zt::media::maxDifference(drawFrame(b, pictureB, kViewport), aloneB), 0.0f);
    // A newcomer joins, then the older one goes.
    start(a);
    EXPECT_EQ(zt::media::maxDifference(drawFrame(a, pictureA, kViewport), aloneA), 0.0f);
    EXPECT_EQ(session->deinstantiate(b), zt::ffgl::kSuccess);
    EXPECT_EQ(zt::media::maxDifference(drawFrame(a, pictureA, kViewport), aloneA), 0.0f);
    EXPECT_EQ(session->deinstantiate(a), zt::ffgl::kSuccess);
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
