// The smallest and the largest viewport a host can give, for every service:
// the targets keep their floors and budgets, and the frame either draws or
// fails cleanly, without GL errors and with the GL state restored.
#include "services_fixture.h"

namespace zt::services_test {
namespace {

struct Probe {
    const char* name;
    const char* path;
    // What each probe shows with "Show" at 1: two sizes of its texture (or a
    // size and one over its texel), at a 1x1 and a 16384x16384 viewport.
    zt::media::RGBA tiny;
    zt::media::RGBA huge;
};

void PrintTo(const Probe& p, std::ostream* os) { *os << p.name; }

class ExtremeViewports : public ServiceTest, public ::testing::WithParamInterface<Probe> {
protected:
    void SetUp() override { load(GetParam().path); }
};

TEST_P(ExtremeViewports, TargetsKeepTheirFloorsAndBudgets) {
    struct Case {
        uint32_t side;
        zt::media::RGBA expected;
    };
    for (const Case& c : {Case{1, GetParam().tiny}, Case{16384, GetParam().huge}}) {
        SCOPED_TRACE(::testing::Message() << c.side << "x" << c.side);
        const zt::ffgl::ViewportRecord viewport{0, 0, c.side, c.side};
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Show", 1.0f);
        // Full size: the largest render size, without a scaled canvas.
        if (c.side > 1) set(instance, "Render_Scale", 1.0f);
        for (int k = 0; k < 2; ++k) {
            zt::media::Picture out;
            const uint32_t result = drawFrameAt(instance, 1.0 + k / 60.0, greyFrame(k), viewport, out);
            if (result != zt::ffgl::kSuccess) {
                // Only a target GL cannot allocate may stop the frame.
                EXPECT_EQ(result, zt::ffgl::kFailure);
                EXPECT_EQ(c.side, 16384u);
                continue;
            }
            EXPECT_TRUE(allFinite(out));
            const zt::media::RGBA seen = out.at(0, 0);
            // One over a texel is exact for powers of two only (the fixed 7 x 5).
            EXPECT_EQ(seen.r, c.expected.r) << "frame " << k;
            EXPECT_EQ(seen.g, c.expected.g) << "frame " << k;
            EXPECT_FLOAT_EQ(seen.b, c.expected.b) << "frame " << k;
            EXPECT_FLOAT_EQ(seen.a, c.expected.a) << "frame " << k;
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Services, ExtremeViewports,
    ::testing::Values(
        // Echo slots at half the viewport: at least 8 a side, at most
        // 1920 x 1080 pixels.
        Probe{"Echo", ZT_ECHO_PROBE_PATH, {8, 8, 8, 8}, {1440, 1440, 1440, 1440}},
        // A 1x1 viewport renders at 16x16; at 16384 the pre target is held to
        // the probe's 4096-pixel budget.
        Probe{"Pre", ZT_PRE_PROBE_PATH, {16, 16, 16, 16}, {64, 64, 64, 64}},
        Probe{"PreFixed", ZT_PRE_FIXED_PROBE_PATH, {7, 5, 7, 5}, {7, 5, 7, 5}},
        Probe{"State", ZT_STATE_PROBE_PATH, {8, 8, 8, 8}, {1440, 1440, 1440, 1440}}),
    [](const ::testing::TestParamInfo<Probe>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zt::services_test
