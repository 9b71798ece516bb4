// Instances come and go: a new instance starts like the first one did,
// instances that share programs and canvases in one context never disturb
// each other, and instances in two contexts share nothing across them.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "host_fixture.h"
#include "host/gl_objects.h"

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

// Wide and low keeps the effect's 480-column analysis grid short.
constexpr zt::ffgl::ViewportRecord kWide{0, 0, 96, 24};
constexpr int kSequence = 6;

// An instance's settings and the footage it is shown. Debris needs the
// figure's outline in the mask: "Person" over a transparent background.
struct Scene {
    std::vector<std::pair<const char*, float>> settings;
    double footageStart;
    zt::media::Background background;
};

zt::media::Picture sceneInput(const Scene& scene, double seconds) {
    return zt::media::footageFrame(96, 24, scene.footageStart + seconds, scene.background);
}

void* start(HostTest& test, const Scene& scene) {
    void* instance = test.instantiate(kWide);
    if (instance == nullptr) return nullptr;
    for (const auto& [name, value] : scene.settings) test.set(instance, name, value);
    return instance;
}

zt::media::Picture drawSceneFrame(HostTest& test, void* instance, const Scene& scene, int frame) {
    const double seconds = frame / 30.0;
    return test.drawFrameAt(instance, seconds, sceneInput(scene, seconds), kWide);
}

// What one instance draws when it is the only one.
std::vector<zt::media::Picture> drawAlone(HostTest& test, const Scene& scene) {
    std::vector<zt::media::Picture> pictures;
    void* instance = start(test, scene);
    if (instance == nullptr) return pictures;
    for (int frame = 0; frame < kSequence; ++frame) pictures.push_back(drawSceneFrame(test, instance, scene, frame));
    EXPECT_EQ(test.session->deinstantiate(instance), zt::ffgl::kSuccess);
    return pictures;
}

// Two instances share every program and the half-size canvas, and differ in
// all an instance keeps of its own: parameters (uniforms of the shared
// programs), clocks, the motion field and the debris. Drawn in turn, each
// draws exactly what it draws alone.
TEST_F(Tintel, InstancesWithDifferentSettingsDrawnInTurnDrawWhatEachDrawsAlone) {
    const Scene scenes[2] = {
        {{{"Render_Scale", 3.0f}, {"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Material", 3.0f}, {"Debris", 1.0f},
          {"Hue_Top", 0.1f}},
         0.0,
         zt::media::Background::Transparent},
        {{{"Render_Scale", 3.0f}, {"Shift", 1.0f}, {"Haze", 0.9f}, {"Mix", 0.6f}, {"Inertia", 2.0f}},
         1.7,
         zt::media::Background::Textured},
    };
    const std::vector<zt::media::Picture> alone[2] = {drawAlone(*this, scenes[0]), drawAlone(*this, scenes[1])};
    ASSERT_EQ(alone[0].size(), static_cast<size_t>(kSequence));
    ASSERT_EQ(alone[1].size(), static_cast<size_t>(kSequence));
    ASSERT_GT(zt::media::maxDifference(alone[0].back(), alone[1].back()), 0.1f);

    void* instances[2] = {start(*this, scenes[0]), start(*this, scenes[1])};
    ASSERT_NE(instances[0], nullptr);
    ASSERT_NE(instances[1], nullptr);
    for (int frame = 0; frame < kSequence; ++frame) {
        for (int k = 0; k < 2; ++k) {
            const zt::media::Picture got = drawSceneFrame(*this, instances[k], scenes[k], frame);
            EXPECT_EQ(zt::media::maxDifference(got, alone[k][frame]), 0.0f)
                << "instance " << k << ", frame " << frame << ": "
                << zt::media::firstDifference(got, alone[k][frame], 0.0f);
        }
    }
    for (void* instance : instances) EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

// Instances of one size share the entry their stabilised picture and their
// reveal trail are written into each frame: a second instance adds one
// picture and one trail, not two of each, and each draws exactly what it
// draws alone. Both gone, everything is given back.
TEST_F(Tintel, InstancesShareTheEntriesTheirHistoriesAreWrittenInto) {
    const Scene scenes[2] = {
        {{{"Scope", 1.0f}, {"Motion_Mode", 1.0f}}, 0.0, zt::media::Background::Transparent},
        {{{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Hue_Top", 0.3f}}, 1.3, zt::media::Background::Transparent},
    };
    const std::vector<zt::media::Picture> alone[2] = {drawAlone(*this, scenes[0]), drawAlone(*this, scenes[1])};
    ASSERT_EQ(alone[0].size(), static_cast<size_t>(kSequence));
    ASSERT_EQ(alone[1].size(), static_cast<size_t>(kSequence));

    const uint64_t none = zt::host::countGLObjects().bytes();
    void* instances[2] = {start(*this, scenes[0]), nullptr};
    ASSERT_NE(instances[0], nullptr);
    EXPECT_EQ(zt::media::maxDifference(drawSceneFrame(*this, instances[0], scenes[0], 0), alone[0][0]), 0.0f);
    const uint64_t one = zt::host::countGLObjects().bytes();
    instances[1] = start(*this, scenes[1]);
    ASSERT_NE(instances[1], nullptr);
    for (int frame = 0; frame < kSequence; ++frame) {
        // The first instance drew frame 0 already.
        for (int k = frame == 0 ? 1 : 0; k < 2; ++k) {
            const zt::media::Picture got = drawSceneFrame(*this, instances[k], scenes[k], frame);
            EXPECT_EQ(zt::media::maxDifference(got, alone[k][frame]), 0.0f)
                << "instance " << k << ", frame " << frame << ": "
                << zt::media::firstDifference(got, alone[k][frame], 0.0f);
        }
    }
    // A 16-bit RGBA picture and a 16-bit trail at the input's size.
    const uint64_t sharedEntries = 96 * 24 * 8 + 96 * 24 * 2;
    EXPECT_EQ(zt::host::countGLObjects().bytes() - one, one - none - sharedEntries);
    for (void* instance : instances) EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    EXPECT_EQ(zt::host::countGLObjects().bytes(), none);
    expectContractIntact();
}

// The program cache and the canvas pool are kept per GL context. Instances
// in a second context, one of them adopting the other's programs, draw what
// an instance draws in the first, in turn with one there; each context gets
// back every object the plugin made in it. The second context's host owns
// programs of its own, more than the plugin's names in the first context
// reach, so a name borrowed from the first context would name one of those.
TEST_F(Tintel, InstancesInTwoContextsDrawAsInOneAndGiveBackEachContextsObjects) {
    const Scene scene{
        {{"Render_Scale", 3.0f}, {"Scope", 1.0f}, {"Material", 3.0f}, {"Debris", 1.0f}, {"Motion_Mode", 1.0f}},
        0.0,
        zt::media::Background::Transparent};
    const std::vector<zt::media::Picture> reference = drawAlone(*this, scene);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kSequence));
    const zt::host::GLObjectCounts beforeFirst = zt::host::countGLObjects();

    std::string error;
    std::unique_ptr<zt::host::GLContext> second = zt::host::GLContext::create(error);
    ASSERT_TRUE(second) << error;
    std::vector<GLuint> hostPrograms(256);
    for (GLuint& program : hostPrograms) program = glCreateProgram();
    const zt::host::GLObjectCounts beforeSecond = zt::host::countGLObjects();
    {
        zt::host::Session other(*second, *plugin);
        context->makeCurrent();
        void* first = start(*this, scene);
        ASSERT_NE(first, nullptr);
        other.setBinding(zt::host::HostBinding{0, kWide});
        void* there[2] = {other.instantiate(kWide), other.instantiate(kWide)};
        for (void* instance : there) {
            ASSERT_NE(instance, nullptr);
            for (const auto& [name, value] : scene.settings) {
                EXPECT_EQ(plugin->setParameter(instance, param(name), value), zt::ffgl::kSuccess);
            }
        }
        for (int frame = 0; frame < kSequence; ++frame) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            const double seconds = frame / 30.0;
            const zt::media::Picture input = sceneInput(scene, seconds);
            // The host makes each context current before its own objects.
            context->makeCurrent();
            const zt::media::Picture here = drawSceneFrame(*this, first, scene, frame);
            EXPECT_EQ(zt::media::maxDifference(here, reference[frame]), 0.0f) << "first context";
            for (void* instance : there) {
                second->makeCurrent();
                const zt::host::Texture texture = zt::host::uploadPicture(input);
                const zt::host::RenderTarget out(96, 24);
                plugin->setTime(instance, seconds);
                EXPECT_EQ(other.process(instance, out, kWide, {texture.record()}), zt::ffgl::kSuccess);
                other.setBinding(zt::host::HostBinding{0, kWide});
                const zt::media::Picture got = out.read();
                EXPECT_EQ(zt::media::maxDifference(got, reference[frame]), 0.0f)
                    << "second context: " << zt::media::firstDifference(got, reference[frame], 0.0f);
            }
        }
        // Gone in mixed order: one in the second context, the first
        // context's, then the second context's last.
        EXPECT_EQ(other.deinstantiate(there[0]), zt::ffgl::kSuccess);
        EXPECT_EQ(session->deinstantiate(first), zt::ffgl::kSuccess);
        EXPECT_EQ(other.deinstantiate(there[1]), zt::ffgl::kSuccess);
        for (const std::string& v : other.contractViolations()) ADD_FAILURE() << "second context: " << v;
    }
    second->makeCurrent();
    EXPECT_EQ(zt::host::countGLObjects(), beforeSecond) << "second context";
    for (GLuint program : hostPrograms) {
        EXPECT_EQ(glIsProgram(program), GL_TRUE) << "the host's own program " << program;
    }
    for (GLuint program : hostPrograms) glDeleteProgram(program);
    second.reset();
    context->makeCurrent();
    EXPECT_EQ(zt::host::countGLObjects(), beforeFirst) << "first context";
    expectContractIntact();
}

// A live resize or a new Render_Scale makes the instance draw what a new
// instance of that size and scale draws: the canvases, fields and sizes the
// old ones left must not show. The figure stands still, so what the fields
// keep from earlier frames is the same picture; the spring and the reveal
// stay out, as they would only show how the body moved. A new scale keeps
// the fields, whose smoothing then settles within a rounding step of a
// fresh start's: one 8-bit step of the output, from the fifth frame on
// (resizes start the fields again and match exactly).
TEST_F(Tintel, AfterAResizeOrANewScaleTheInstanceDrawsAsANewOne) {
    const std::vector<SizeStep> steps = {{{0, 0, 96, 8}, 1.0f},  {{0, 0, 128, 12}, 1.0f}, {{0, 0, 128, 12}, 3.0f},
                                         {{4, 2, 64, 8}, 3.0f}, {{4, 2, 64, 8}, 2.0f},    {{0, 0, 96, 8}, 1.0f}};
    constexpr int kFrames = 6;
    constexpr int kSettled = 4;
    constexpr float kTolerance = 1.0f / 255.0f + 1e-6f;
    const std::vector<std::pair<const char*, float>> settings = {
        {"Inertia", 0.0f}, {"Scope", 1.0f}, {"Shift", 1.0f}, {"Haze", 0.9f}, {"Hue_Top", 0.3f}, {"Volume_3D", 0.6f}};
    auto start = [&](const SizeStep& s) {
        void* instance = instantiate(s.viewport);
        if (instance == nullptr) return instance;
        for (const auto& [name, value] : settings) set(instance, name, value);
        set(instance, "Render_Scale", s.scale);
        return instance;
    };
    auto still = [](const SizeStep& s, int) {
        return zt::media::footageFrame(static_cast<int>(s.viewport.width), static_cast<int>(s.viewport.height), 0.8,
                                       zt::media::Background::Textured);
    };
    compareWithNewInstances(steps, kFrames, start, still,
                            [&](int k, const zt::media::Picture& got, const zt::media::Picture& expected) {
                                if (k < kSettled) return;
                                EXPECT_LE(zt::media::maxDifference(got, expected), kTolerance)
                                    << "frame " << k << " after the change: "
                                    << zt::media::firstDifference(got, expected, kTolerance);
                            });
    expectContractIntact();
}

// A setting switched off gives back the targets only it used once they have
// gone unused for two seconds of frames, at 15 as at 30 frames per second:
// a quick off and on keeps them (and their history). Switched on again, the
// stage makes them anew.
TEST_F(Tintel, ASettingSwitchedOffGivesItsTargetsBackAfterTwoSeconds) {
    struct Switch {
        const char* what;
        Scene scene;  // with the setting on
        const char* setting;
        float off;
        double fps;
    };
    const Switch switches[] = {
        {"the reveal", {{{"Motion_Mode", 1.0f}}, 0.0, zt::media::Background::Textured}, "Motion_Mode", 0.0f, 15.0},
        {"the stabiliser", {{{"Scope", 1.0f}}, 0.0, zt::media::Background::Transparent}, "Scope", 0.0f, 30.0},
        {"the debris", {{{"Scope", 1.0f}, {"Material", 3.0f}, {"Debris", 1.0f}}, 0.0, zt::media::Background::Transparent},
         "Debris", 0.0f, 15.0},
        {"the scaled canvas", {{{"Render_Scale", 3.0f}}, 0.0, zt::media::Background::Textured}, "Render_Scale", 1.0f, 30.0},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(::testing::Message() << s.what << " at " << s.fps << " frames per second");
        void* instance = start(*this, s.scene);
        ASSERT_NE(instance, nullptr);
        int frame = 0;
        auto drawFor = [&](double seconds) {
            for (const int last = frame + static_cast<int>(std::lround(seconds * s.fps)); frame < last; ++frame) {
                const double t = frame / s.fps;
                drawFrameAt(instance, t, sceneInput(s.scene, t), kWide);
            }
        };
        set(instance, s.setting, s.off);
        drawFor(0.1);
        const uint64_t off = zt::host::countGLObjects().bytes();
        for (const auto& [name, value] : s.scene.settings) set(instance, name, value);
        drawFor(0.1);
        const uint64_t on = zt::host::countGLObjects().bytes();
        ASSERT_GT(on, off) << "the setting makes targets of its own";

        set(instance, s.setting, s.off);
        drawFor(1.8);
        EXPECT_EQ(zt::host::countGLObjects().bytes(), on) << "kept 1.8 s after it went off";
        drawFor(0.3);
        EXPECT_EQ(zt::host::countGLObjects().bytes(), off) << "given back 2.1 s after it went off";

        for (const auto& [name, value] : s.scene.settings) set(instance, name, value);
        drawFor(0.1);
        EXPECT_EQ(zt::host::countGLObjects().bytes(), on) << "made again when it came back";
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
