// Sizes of the echo ring, the state memory and the pre target, in process:
// scaled, rounded half away from zero, at least 8 a side and within their
// pixel budgets.
#include <gtest/gtest.h>

#include <cmath>

#include "pipeline/render_scale.h"

namespace {

constexpr double kHistoryBudget = 1920.0 * 1080.0;
constexpr double kPreBudget = 1440.0 * 720.0;

TEST(ServiceSizes, HistoryAndStateSizes) {
    struct Case {
        int width, height;
        float scale;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1920, 1080, 0.5f, 960, 540},
        {1920, 1080, 1.0f, 1920, 1080},   // exactly the budget: no reduction
        {3840, 2160, 1.0f, 1920, 1080},   // four times the budget: halved
        {2000, 1100, 1.0f, 1941, 1067},   // reduced, then truncated
        {33, 17, 0.5f, 17, 9},            // 16.5 and 8.5 round away from zero
        {32, 16, 0.5f, 16, 8},
        {1, 1, 0.5f, 8, 8},
        {16384, 1, 1.0f, 16384, 8},       // only the short side is floored
        {16384, 16384, 1.0f, 1440, 1440},
        {16384, 16384, 0.5f, 1440, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.scale);
        const zt::pipeline::Size size = zt::pipeline::budgetedSize(c.width, c.height, c.scale);
        EXPECT_EQ(size.width, c.expectedWidth);
        EXPECT_EQ(size.height, c.expectedHeight);
        EXPECT_LE(static_cast<double>(size.width) * size.height, kHistoryBudget);
    }
}

TEST(ServiceSizes, PreSizes) {
    struct Case {
        int width, height;
        float renderScale, preScale;
        double budget;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1920, 1080, 1.0f, 0.5f, kPreBudget, 1280, 720},  // never below 720 rows
        {3840, 2160, 1.0f, 0.5f, kPreBudget, 1357, 763},  // 1920 x 1080 is over the budget
        {1280, 720, 1.0f, 0.5f, kPreBudget, 1280, 720},   // 720 rows or fewer: full size
        {1920, 1080, 0.5f, 0.5f, kPreBudget, 960, 540},   // follows the render size
        {2560, 1440, 0.5f, 0.5f, kPreBudget, 1280, 720},  // 720 rendered rows are not above 720
        {2560, 1440, 1.0f, 0.5f, kPreBudget, 1280, 720},
        {1920, 1200, 1.0f, 0.5f, kPreBudget, 1152, 720},
        {1920, 1080, 1.0f, 2.0f, kPreBudget, 1357, 763},  // a large pre scale still meets the budget
        {1, 1, 1.0f, 0.5f, kPreBudget, 16, 16},           // the render size's own floor of 16
        {16384, 16384, 1.0f, 0.5f, kPreBudget, 1018, 1018},
        {128, 64, 1.0f, 0.5f, 100.0, 90, 45},             // budgets below 4096 pixels count as 4096
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " render scale " << c.renderScale
                                        << " pre scale " << c.preScale << " budget " << c.budget);
        const zt::pipeline::RenderSize render = zt::pipeline::renderSize(c.width, c.height, c.renderScale);
        const zt::pipeline::Size size = zt::pipeline::preSize(render, c.preScale, c.budget, 0, 0);
        EXPECT_EQ(size.width, c.expectedWidth);
        EXPECT_EQ(size.height, c.expectedHeight);
        EXPECT_LE(static_cast<double>(size.width) * size.height, std::fmax(c.budget, 4096.0));
    }
}

TEST(ServiceSizes, FixedPreSizeOverridesScaleAndBudget) {
    for (const int side : {1, 1080, 16384}) {
        const zt::pipeline::RenderSize render = zt::pipeline::renderSize(side, side, 1.0f);
        const zt::pipeline::Size size = zt::pipeline::preSize(render, 0.5f, 100.0, 3000, 2000);
        EXPECT_EQ(size.width, 3000) << side;
        EXPECT_EQ(size.height, 2000) << side;
    }
}

}  // namespace
