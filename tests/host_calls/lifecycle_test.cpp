// Instances in a real GL context: creation, drawing, sharing, failure.

#include "host/gl_objects.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr zt::ffgl::ViewportRecord kViewport{0, 0, 64, 48};

class Passthrough : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_PASSTHROUGH_PATH); }
};

// The pass-through plugin loaded from disk and driven through plugMain alone,
// initialise to de-initialise: it copies its input exactly into the viewport
// and draws nothing beside it. A texture larger than its picture shows what
// lies outside the picture (the host fills it with a loud colour) if the
// plugin reads past the picture's share of it.
TEST_F(Passthrough, CopiesItsInputIntoTheViewportAndNothingElse) {
    const zt::ffgl::PluginInfoRecord* info = plugin->info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->apiMajor, 2u);
    EXPECT_EQ(info->pluginType, static_cast<uint32_t>(zt::ffgl::kEffect));
    struct Case {
        const char* what;
        zt::host::TextureFormat format;
        uint32_t hardwareWidth, hardwareHeight;  // 0: the picture's own size
        zt::ffgl::ViewportRecord viewport;
        uint32_t targetWidth, targetHeight;
    };
    const Case cases[] = {
        {"8-bit texture twice as large", zt::host::TextureFormat::RGBA8, 128, 64, kViewport, 64, 48},
        {"float texture of an odd larger size", zt::host::TextureFormat::RGBA32F, 100, 77, kViewport, 64, 48},
        {"viewport with an origin", zt::host::TextureFormat::RGBA32F, 0, 0, {17, 9, 64, 48}, 100, 80},
    };
    const zt::media::Picture in = zt::media::testPattern(64, 48);
    constexpr zt::media::RGBA kSentinel{0.25f, 0.25f, 0.25f, 0.25f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(session->initialise(), zt::ffgl::kSuccess);
        void* instance = session->instantiate(c.viewport);
        ASSERT_NE(instance, nullptr);
        const zt::host::Texture texture = zt::host::uploadPicture(in, c.format, c.hardwareWidth, c.hardwareHeight);
        zt::host::RenderTarget out(c.targetWidth, c.targetHeight);
        out.clear(kSentinel);
        ASSERT_EQ(session->process(instance, out, c.viewport, {texture.record()}), zt::ffgl::kSuccess);
        const zt::media::Picture whole = out.read();
        const zt::media::Picture inside = whole.crop(c.viewport.x, c.viewport.y, 64, 48);
        // Float rounding of the sampling only; a shift by a pixel or a read
        // past the picture moves a channel by 1/255 or more.
        EXPECT_LE(zt::media::maxDifference(inside, in), 1e-5f) << zt::media::firstDifference(inside, in, 1e-5f);
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                const bool within = x >= static_cast<int>(c.viewport.x) && x < static_cast<int>(c.viewport.x) + 64 &&
                                    y >= static_cast<int>(c.viewport.y) && y < static_cast<int>(c.viewport.y) + 48;
                const zt::media::RGBA p = whole.at(x, y);
                if (!within) {
                    ASSERT_TRUE(p.r == kSentinel.r && p.g == kSentinel.g && p.b == kSentinel.b && p.a == kSentinel.a)
                        << "drawn beside the viewport at " << x << ", " << y;
                }
            }
        }
        session->setBinding(zt::host::HostBinding{0, c.viewport});
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        EXPECT_EQ(session->deinitialise(), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

TEST_F(Passthrough, UnusableFramesFailAndDrawNothing) {
    void* instance = session->instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    zt::media::Picture in = zt::media::testPattern(64, 48);
    zt::host::Texture texture = zt::host::uploadPicture(in);
    zt::host::RenderTarget out(64, 48);
    out.clear({0.25f, 0.25f, 0.25f, 0.25f});
    session->setBinding(out, kViewport);

    zt::ffgl::TextureRecord zeroWidth = texture.record();
    zeroWidth.hardwareWidth = 0;
    zt::ffgl::TextureRecord zeroHeight = texture.record();
    zeroHeight.hardwareHeight = 0;
    EXPECT_EQ(session->process(instance, {}), zt::ffgl::kFailure);
    EXPECT_EQ(session->process(instance, {zeroWidth}), zt::ffgl::kFailure);
    EXPECT_EQ(session->process(instance, {zeroHeight}), zt::ffgl::kFailure);
    EXPECT_EQ(session->processRecord(instance, nullptr), zt::ffgl::kFailure);
    zt::ffgl::TextureRecord* nullInput = nullptr;
    zt::ffgl::ProcessRecord nullFirst{1, &nullInput, out.framebuffer()};
    EXPECT_EQ(session->processRecord(instance, &nullFirst), zt::ffgl::kFailure);
    zt::ffgl::ProcessRecord nullArray{1, nullptr, out.framebuffer()};
    EXPECT_EQ(session->processRecord(instance, &nullArray), zt::ffgl::kFailure);

    zt::media::Picture after = out.read();
    EXPECT_EQ(after.at(0, 0).r, 0.25f);
    EXPECT_EQ(after.at(63, 47).a, 0.25f);
    session->deinstantiate(instance);
    expectContractIntact();
}

// Wide and low: the analysis grid is 480 columns whatever the size, with
// rows following the aspect, so this keeps frames cheap on a software GPU.
constexpr zt::ffgl::ViewportRecord kWide{0, 0, 96, 8};

class Tintel : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }
};

TEST_F(Tintel, InstantiatesDrawsAndReleases) {
    const zt::host::GLObjectCounts before = zt::host::countGLObjects();
    void* instance = session->instantiate(kWide);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(plugin->setParameter(instance, 16, 0.0f), zt::ffgl::kSuccess);  // no field texture read yet
    // Half transparent, so colour drawn straight where premultiplied is due
    // stands above alpha.
    zt::media::Picture in(96, 8, {0.25f, 0.25f, 0.25f, 0.5f});
    zt::host::Texture texture = zt::host::uploadPicture(in);
    zt::host::RenderTarget out(96, 8);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(session->process(instance, out, kWide, {texture.record()}), zt::ffgl::kSuccess);
    }
    zt::media::Picture result = out.read();
    // Finite and premultiplied, within float rounding.
    EXPECT_EQ(zt::media::firstInvalidPixel(result, true, 1e-5f), "");
    EXPECT_GT(zt::media::maxDifference(result, in), 0.02f);  // the look changed the picture
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
    zt::host::GLObjectCounts after = zt::host::countGLObjects();
    // The host's own texture and target are still alive; the plugin's are not.
    after.textures -= 2;
    after.framebuffers -= 1;
    EXPECT_TRUE(after == before);
}

// The targets a frame at default settings needs are made with the instance,
// so its first frame, like a second instance's, costs what any frame costs.
TEST_F(Tintel, FirstFrameAtDefaultSettingsMakesNoTargets) {
    void* instance = session->instantiate(kWide);
    ASSERT_NE(instance, nullptr);
    zt::media::Picture in(96, 8, {0.5f, 0.5f, 0.5f, 1.0f});
    zt::host::Texture texture = zt::host::uploadPicture(in);
    zt::host::RenderTarget out(96, 8);
    const zt::host::GLObjectCounts made = zt::host::countGLObjects();
    ASSERT_EQ(session->process(instance, out, kWide, {texture.record()}), zt::ffgl::kSuccess);
    const zt::host::GLObjectCounts drawn = zt::host::countGLObjects();
    EXPECT_EQ(drawn.textures, made.textures);
    EXPECT_EQ(drawn.framebuffers, made.framebuffers);
    EXPECT_EQ(drawn.textureBytes, made.textureBytes);
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

TEST_F(Tintel, SecondInstanceSharesProgramsAndOutlivesTheFirst) {
    void* first = session->instantiate(kWide);
    ASSERT_NE(first, nullptr);
    const zt::host::GLObjectCounts one = zt::host::countGLObjects();
    void* second = session->instantiate(kWide);
    ASSERT_NE(second, nullptr);
    const zt::host::GLObjectCounts two = zt::host::countGLObjects();
    EXPECT_EQ(two.programs, one.programs);  // adopted from the cache
    EXPECT_EQ(two.shaders, one.shaders);

    plugin->setParameter(second, 16, 0.0f);
    zt::media::Picture in(96, 8, {0.5f, 0.5f, 0.5f, 1.0f});
    zt::host::Texture texture = zt::host::uploadPicture(in);
    zt::host::RenderTarget out(96, 8);
    ASSERT_EQ(session->process(second, out, kWide, {texture.record()}), zt::ffgl::kSuccess);
    const zt::media::Picture withBoth = out.read();
    EXPECT_EQ(session->deinstantiate(first), zt::ffgl::kSuccess);
    out.clear({0, 0, 0, 0});
    ASSERT_EQ(session->process(second, out, kWide, {texture.record()}), zt::ffgl::kSuccess);
    EXPECT_LT(zt::media::maxDifference(out.read(), withBoth), 1e-5f);
    EXPECT_EQ(session->deinstantiate(second), zt::ffgl::kSuccess);
    expectContractIntact();
}

class Broken : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_BROKEN_PATH); }
};

TEST_F(Broken, FailedCompileFailsInstantiationWithMessagesAndLeavesNothing) {
    const zt::host::GLObjectCounts before = zt::host::countGLObjects();
    ::testing::internal::CaptureStdout();
    void* instance = session->instantiate(kViewport);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(instance, nullptr);
    EXPECT_NE(out.find("Fragment Shader error: "), std::string::npos) << out;
    EXPECT_TRUE(zt::host::countGLObjects() == before);
    expectContractIntact();
}

}  // namespace
