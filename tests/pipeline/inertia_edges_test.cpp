// The inertial wobble moves the body as one piece: a smooth ellipse swinging
// left and right keeps smooth left and right edges in the output, row after
// row and frame after frame, while the whole of it still lags and swings on.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host_fixture.h"
#include "soft_ellipse.h"

namespace zt::pipeline_test {
namespace {

TEST_F(Tintel, InertiaMovesTheSwingingEllipseAsOnePiece) {
    const int width = 320, height = 180;
    const ffgl::ViewportRecord viewport{0, 0, width, height};
    const double frameRate = 25.0;
    const int frames = 50;  // 2 s
    for (float inertia : {1.0f, 2.0f}) {
        SCOPED_TRACE(::testing::Message() << "Inertia " << inertia);
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Scope", 1.0f);
        set(instance, "Inertia", inertia);
        int torn = 0, rows = 0;
        double worst = 0;
        int worstFrame = -1, worstRow = -1;
        double largestShift = 0;
        for (int frame = 0; frame < frames; ++frame) {
            const double t = frame / frameRate;
            const zt::media::Picture input = softEllipse(width, height, t);
            const zt::media::Picture output = drawFrameAt(instance, t, input, viewport);
            double shiftSum = 0;
            int shiftRows = 0;
            for (bool left : {true, false}) {
                // The sides, not the tips, where the outline runs across rows.
                for (int y = static_cast<int>(0.22 * height); y + 1 < static_cast<int>(0.78 * height); ++y) {
                    const double s0 = edgeCrossing(input, y, left), s1 = edgeCrossing(input, y + 1, left);
                    if (std::isnan(s0) || std::isnan(s1)) continue;
                    const double o0 = edgeCrossing(output, y, left), o1 = edgeCrossing(output, y + 1, left);
                    ++rows;
                    // A row whose edge went missing is torn as well.
                    const double excess =
                        std::isnan(o0) || std::isnan(o1) ? INFINITY : std::fabs(o1 - o0) - std::fabs(s1 - s0);
                    if (excess > 1.0) ++torn;
                    if (excess > worst) {
                        worst = excess;
                        worstFrame = frame;
                        worstRow = y;
                    }
                    if (!std::isnan(o0) && std::fabs(y + 0.5 - height / 2.0) < 0.2 * height) {
                        shiftSum += o0 - s0;
                        ++shiftRows;
                    }
                }
            }
            if (shiftRows > 0) {
                const double shift = shiftSum / shiftRows;
                largestShift = std::max(largestShift, std::fabs(shift));
            }
        }
        EXPECT_EQ(torn, 0) << "of " << rows << " row pairs; worst: " << worst << " px more than the source at frame "
                           << worstFrame << ", row " << worstRow;
        // The whole body still moves on the spring.
        EXPECT_GT(largestShift, 1.5 * inertia) << "px";
        std::printf("Inertia %.0f: %d of %d row pairs torn, worst %.2f px beyond the source; largest mean shift %.2f px\n",
                    inertia, torn, rows, worst, largestShift);
        EXPECT_EQ(session->deinstantiate(instance), ffgl::kSuccess);
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
