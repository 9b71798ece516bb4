// The sizing rules every frame starts from: the rows of the analysis grid
// and the render scale with the render size it gives.
#include <gtest/gtest.h>

#include "framework/framework_params.h"
#include "pipeline/field_grid.h"
#include "pipeline/render_scale.h"

namespace {

TEST(FieldGrid, RowsFollowTheViewportAspectWithAFloorOf16) {
    struct Case {
        uint32_t width, height;
        int rows;
    };
    for (const Case& c : {Case{1920, 1080, 270}, Case{1080, 1920, 853}, Case{100, 10, 48}, Case{10, 1, 48},
                          Case{1000, 10, 16}, Case{100, 1, 16}, Case{0, 0, 480}}) {
        const zt::pipeline::FieldGrid grid = zt::pipeline::FieldGrid::forViewport(c.width, c.height);
        EXPECT_EQ(grid.columns, 480) << c.width << "x" << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(grid.texelV(), 1.0f / static_cast<float>(c.rows));
    }
}

// Render_Scale options: 0 "Auto", 1 "Full", 2 "75%", 3 "50%".
TEST(RenderScale, FactorAndSizePerOption) {
    struct Case {
        int width, height, option;
        float scale;
        int renderWidth, renderHeight;
    };
    for (const Case& c : {
             Case{3840, 2160, 0, 1.0f, 3840, 2160},   // at the pixel budget
             Case{5120, 2880, 0, 0.75f, 3840, 2160},  // root of the budget share
             Case{4096, 2160, 0, 1.0f, 4096, 2160},   // root 0.968 stays at full size
             Case{1, 1, 0, 1.0f, 16, 16},
             Case{1920, 1080, 3, 0.5f, 960, 540},
             Case{20, 20, 3, 0.5f, 16, 16},  // floor of 16, not 10
             Case{1001, 3, 2, 0.75f, 751, 16},  // 750.75 rounds up
             Case{96, 54, 1, 1.0f, 96, 54},
             Case{5120, 2880, 7, 0.75f, 3840, 2160},  // unknown option means Auto
         }) {
        const float s = zt::pipeline::renderScale(c.width, c.height, zt::framework::renderScaleChoice(c.option));
        EXPECT_FLOAT_EQ(s, c.scale) << c.width << "x" << c.height << " option " << c.option;
        const zt::pipeline::RenderSize size = zt::pipeline::renderSize(c.width, c.height, s);
        EXPECT_EQ(size.width, c.renderWidth) << c.width << "x" << c.height << " option " << c.option;
        EXPECT_EQ(size.height, c.renderHeight) << c.width << "x" << c.height << " option " << c.option;
    }
}

TEST(RenderScale, UnclampedHeightIsKeptBesideTheFloor) {
    EXPECT_EQ(zt::pipeline::renderSize(20, 20, 0.5f).unclampedHeight, 10);
    EXPECT_EQ(zt::pipeline::renderSize(1001, 3, 0.75f).unclampedHeight, 2);
}

}  // namespace
