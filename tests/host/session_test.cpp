/*
 * Checks that a session hands a plugin the right records in the right GL state and notices when a
 * call leaves that state changed. standInMain plays the plugin: it compares the GL state with
 * expectedAtEntry, runs the misbehave hook, then answers the code and notes what it was given. The
 * fixture connects it to the test's own StandIn through a global pointer. Faults are therefore
 * collected on two sides: entryViolations for what the session handed over, contractViolations for
 * what the plugin left behind.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl_test.h"
#include "host/host.h"

using namespace zt::host;
using namespace zt::media;

namespace {

// Stand-in for a plugin's entry point that records what the session handed
// it, checks the state it was handed, and misbehaves on request.
struct StandIn {
    // A test that reads entryViolations must first set this to the binding the session is due to
    // make, and empty the list of entries gathered before that.
    HostBinding expectedAtEntry;
    std::vector<std::string> entryViolations;
    std::function<void()> misbehave;
    bool sawRecord = false;
    zt::ffgl::ProcessRecord record{};
    std::vector<zt::ffgl::TextureRecord> inputs;
    // Only the addresses matter: each one serves as a distinct instance handle.
    int instances[4] = {};
    int instantiated = 0;
    std::vector<void*> deinstantiated;
    int initialised = 0;
    int deinitialised = 0;
};
// The entry point is a plain function with no room for a context argument, so it finds the test's
// state here. It must be set during every call, including those made by a session's destructor.
StandIn* standIn = nullptr;

FFMixed standInMain(uint32_t code, FFMixed input, void* instance) {
    StandIn& s = *standIn;
    for (const auto& line : checkContract(s.expectedAtEntry)) s.entryViolations.push_back(line);
    if (s.misbehave) s.misbehave();
    switch (code) {
        case zt::ffgl::kInstantiateGL: {
            const auto* viewport = static_cast<const zt::ffgl::ViewportRecord*>(input.PointerValue);
            // A fifth instance is refused because instances has four slots. The busiest test here
            // takes three: one up front and two from its instantiate case.
            if (viewport->width == 0 || s.instantiated == 4) return zt::ffgl::mixedUInt(zt::ffgl::kFailure);
            return zt::ffgl::mixedPointer(&s.instances[s.instantiated++]);
        }
        case zt::ffgl::kDeinstantiateGL:
            s.deinstantiated.push_back(instance);
            break;
        case zt::ffgl::kInitialise:
            ++s.initialised;
            break;
        case zt::ffgl::kDeinitialise:
            ++s.deinitialised;
            break;
        case zt::ffgl::kProcessOpenGL: {
            s.sawRecord = input.PointerValue != nullptr;
            // Emptied on each frame, so inputs of an earlier call cannot pass for those of this
            // one.
            s.inputs.clear();
            if (s.sawRecord) {
                s.record = *static_cast<const zt::ffgl::ProcessRecord*>(input.PointerValue);
                for (uint32_t i = 0; i < s.record.numInputTextures && s.record.inputTextures; ++i) {
                    s.inputs.push_back(*s.record.inputTextures[i]);
                }
            }
            break;
        }
        default:
            break;
    }
    return zt::ffgl::mixedUInt(zt::ffgl::kSuccess);
}

class SessionTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        standIn = &state;
        plugin = PluginLibrary::fromEntryPoints(standInMain, nullptr);
    }
    // Sessions are locals of the test body, so their destructors have already made their last
    // calls when the pointer is cleared.
    void TearDown() override { standIn = nullptr; }

    StandIn state;
    std::unique_ptr<PluginLibrary> plugin;
};

bool sameRecord(const zt::ffgl::TextureRecord& a, const zt::ffgl::TextureRecord& b) {
    return a.width == b.width && a.height == b.height && a.hardwareWidth == b.hardwareWidth &&
           a.hardwareHeight == b.hardwareHeight && a.handle == b.handle;
}

}  // namespace

TEST_F(SessionTest, ProcessHandsOverTargetViewportAndInputsInTheDefaultState) {
    RenderTarget target(300, 200);
    // A 5x3 picture in an 8x4 texture keeps picture size and hardware size apart, so mixing them
    // up would show.
    const Texture first = uploadPicture(testPattern(5, 3), TextureFormat::RGBA8, 8, 4);
    const Texture second = uploadPicture(testPattern(6, 2), TextureFormat::RGBA16F);
    // An offset viewport smaller than the target: it covers x 17 to 272 of 300 and y 9 to 168 of
    // 200, so a viewport derived from the target's size would be caught.
    const zt::ffgl::ViewportRecord viewport{17, 9, 256, 160};
    Session session(*context, *plugin);

    void* instance = session.instantiate({0, 0, 256, 160});
    ASSERT_NE(instance, nullptr);
    // The previous call may leave a mess; the session must clear it first.
    state.misbehave = [] {
        glEnable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    };
    EXPECT_EQ(session.process(instance, {}), zt::ffgl::kSuccess);
    state.misbehave = nullptr;
    // The mess was deliberate and expectedAtEntry was still at its default, so what both lists
    // hold by now says nothing about the call under test.
    session.clearContractViolations();
    state.entryViolations.clear();

    state.expectedAtEntry = HostBinding{target.framebuffer(), viewport};
    EXPECT_EQ(session.process(instance, target, viewport, {first.record(), second.record()}), zt::ffgl::kSuccess);
    EXPECT_TRUE(state.entryViolations.empty()) << state.entryViolations.front();
    ASSERT_TRUE(state.sawRecord);
    EXPECT_EQ(state.record.hostFbo, target.framebuffer());
    ASSERT_EQ(state.inputs.size(), 2u);
    EXPECT_TRUE(sameRecord(state.inputs[0], first.record()));
    EXPECT_TRUE(sameRecord(state.inputs[1], second.record()));

    // Bad inputs pass through untouched.
    EXPECT_EQ(session.process(instance, {}), zt::ffgl::kSuccess);
    ASSERT_TRUE(state.sawRecord);
    EXPECT_EQ(state.record.numInputTextures, 0u);
    EXPECT_EQ(state.record.inputTextures, nullptr);
    EXPECT_EQ(session.processRecord(instance, nullptr), zt::ffgl::kSuccess);
    EXPECT_FALSE(state.sawRecord);

    EXPECT_TRUE(state.entryViolations.empty()) << state.entryViolations.front();
    EXPECT_TRUE(session.contractViolations().empty()) << session.contractViolations().front();
}

TEST_F(SessionTest, EveryGLCallIsCheckedAndNamedInTheViolation) {
    RenderTarget target(64, 48);
    Session session(*context, *plugin);
    session.setBinding(target, {0, 0, 64, 48});
    state.expectedAtEntry = session.binding();
    void* instance = session.instantiate({0, 0, 64, 48});
    ASSERT_NE(instance, nullptr);

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"initialise", [&] { session.initialise(); }},
        {"instantiate", [&] { session.instantiate({0, 0, 64, 48}); }},
        {"resize", [&] { session.resize(instance, {0, 0, 32, 24}); }},
        {"process", [&] { session.process(instance, {target.record()}); }},
        {"deinstantiate", [&] { session.deinstantiate(instance); }},
        {"deinitialise", [&] { session.deinitialise(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.clearContractViolations();
        state.misbehave = [] { glEnable(GL_SCISSOR_TEST); };
        c.call();
        ASSERT_EQ(session.contractViolations().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix
        // such as "resize: GL_SCISSOR_TEST".
        EXPECT_EQ(session.contractViolations()[0].rfind(std::string(c.name) + ": GL_SCISSOR_TEST", 0), 0u)
            << session.contractViolations()[0];

        session.clearContractViolations();
        state.misbehave = nullptr;
        state.entryViolations.clear();
        // The repeat shows that the session switched the scissor test off again before calling,
        // and that a well-behaved call adds no violation.
        c.call();
        EXPECT_TRUE(state.entryViolations.empty()) << state.entryViolations.front();
        EXPECT_TRUE(session.contractViolations().empty()) << session.contractViolations().front();
    }
}

TEST_F(SessionTest, EndingTheSessionReleasesWhatTheTestLeftAlive) {
    void* kept = nullptr;
    void* released = nullptr;
    {
        // The inner scope makes the session's destructor run before the checks below it.
        Session session(*context, *plugin);
        EXPECT_EQ(session.initialise(), zt::ffgl::kSuccess);
        kept = session.instantiate({0, 0, 64, 48});
        released = session.instantiate({0, 0, 64, 48});
        EXPECT_EQ(session.instantiate({0, 0, 0, 48}), nullptr);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(released, nullptr);
        EXPECT_EQ(session.deinstantiate(released), zt::ffgl::kSuccess);
        EXPECT_EQ(state.deinitialised, 0);
    }
    // The handle released by hand comes first, then the one the destructor released. Each appears
    // once, and the refused instantiation adds nothing.
    EXPECT_EQ(state.deinstantiated, (std::vector<void*>{released, kept}));
    EXPECT_EQ(state.deinitialised, 1);
}
