// The per-stage timing report as a developer sees it on standard error. The
// switch is read once when the library loads, so the test runs twice: once
// with FX_PASS_TIMES set in its environment and once without. The report's
// cadence, format and stage order are tests/diagnostics' business; here, that
// the plugin's frames feed it, one report per frame.
#include <cstdlib>

#include "tests/support/plugin_fixture.h"

namespace {

constexpr zt::ffgl::ViewportRecord kWide{0, 0, 96, 6};

class PassTimes : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }
};

TEST_F(PassTimes, LineComesWithTheThirtiethFrameOnlyWhenSwitchedOn) {
    const bool on = std::getenv("FX_PASS_TIMES") != nullptr;
    void* instance = session->instantiate(kWide);
    ASSERT_NE(instance, nullptr);
    zt::host::Texture input = zt::host::uploadPicture(zt::media::Picture(96, 6, {0.5f, 0.5f, 0.5f, 1.0f}));
    zt::host::RenderTarget out(96, 6);

    auto frames = [&](int n) {
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) session->process(instance, out, kWide, {input.record()});
        return ::testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(frames(29), "");
    const std::string thirtieth = frames(1);
    if (on) {
        // One line, and a pass-times one.
        EXPECT_EQ(thirtieth.rfind("passes ms: ", 0), 0u) << thirtieth;
        EXPECT_EQ(thirtieth.find('\n'), thirtieth.size() - 1) << thirtieth;
    } else {
        EXPECT_EQ(thirtieth, "");
    }
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

}  // namespace
