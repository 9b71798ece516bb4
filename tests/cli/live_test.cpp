// zt live in a real window: an X server of its own (Xvfb) per run, Mesa
// drawing through GLX.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/inputs.h"

namespace {

using zt::clitest::ScratchFolder;

zt::cli::RunResult runWindowed(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", ZT_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return zt::cli::runCapture(argv);
}

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// "effect at X,Y WxH" from what the scripted run printed.
Area effectArea(const std::string& said) {
    Area a;
    const auto at = said.find("effect at ");
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at, "effect at %d,%d %dx%d", &a.x, &a.y, &a.width, &a.height) != 4) {
        ADD_FAILURE() << "no effect area in: " << said;
    }
    return a;
}

// The largest difference of any channel between the window's effect area
// and the picture, both as premultiplied colour over black.
int largestDifference(const zt::cli::Frame& window, const Area& area, const zt::cli::Frame& picture) {
    EXPECT_EQ(area.width, picture.width);
    EXPECT_EQ(area.height, picture.height);
    int largest = 0;
    for (int y = 0; y < area.height && y < picture.height; ++y) {
        // Frames keep their rows bottom-up; the area counts from the top.
        const int windowRow = window.height - 1 - (area.y + y);
        const int pictureRow = picture.height - 1 - y;
        for (int x = 0; x < area.width && x < picture.width; ++x) {
            const uint8_t* w = &window.rgba[(static_cast<size_t>(windowRow) * window.width + area.x + x) * 4];
            const uint8_t* p = &picture.rgba[(static_cast<size_t>(pictureRow) * picture.width + x) * 4];
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(w[c] - p[c]));
        }
    }
    return largest;
}

// A scripted run shows, pixel for pixel, the frame zt render writes for the
// same input, frame and settings.
TEST(Live, ScriptedRunShowsWhatRenderWrites) {
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"defaults", {}},
        {"look and debris on the figure", {"--transparent", "--set", "Scope=Person", "--set", "Material=Sparks",
                                           "--set", "Debris=1", "--set", "Haze=0.8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::vector<std::string> live = {"live", "--size", "320x180", "--frames", "12", "--screenshot",
                                         folder / "window.png"};
        live.insert(live.end(), c.args.begin(), c.args.end());
        const zt::cli::RunResult shown = runWindowed(live);
        ASSERT_EQ(shown.status, 0) << shown.err;
        std::vector<std::string> render = {"render", "--size", "320x180", "--frames", "12", "-q", "-o",
                                           folder / "render.png"};
        render.insert(render.end(), c.args.begin(), c.args.end());
        const zt::cli::RunResult written = zt::clitest::runTool(render);
        ASSERT_EQ(written.status, 0) << written.err;
        const zt::cli::Frame window = zt::cli::readImage(folder / "window.png");
        EXPECT_LE(largestDifference(window, effectArea(shown.out), zt::cli::readImage(folder / "render.png")), 1);
    }
}

// What the command line gives is refused as render refuses it, before any
// window opens.
TEST(Live, WrongSettingsAreRefused) {
    ScratchFolder folder;
    const zt::cli::RunResult r = runWindowed({"live", "--set", "Haze=7", "--frames", "1"});
    EXPECT_EQ(r.status, zt::cli::kExitUsage);
    EXPECT_NE(r.err.find("Haze=7 is outside its range 0 to 1"), std::string::npos) << r.err;
    const zt::cli::RunResult s = runWindowed({"live", "--screenshot", folder / "w.png"});
    EXPECT_EQ(s.status, zt::cli::kExitUsage);
    EXPECT_NE(s.err.find("--screenshot needs --frames"), std::string::npos) << s.err;
}

// A setting that cannot show anything with the others as they are is said,
// as render says it, and the session goes on.
TEST(Live, SettingsThatShowNothingAreSaid) {
    const zt::cli::RunResult r =
        runWindowed({"live", "--size", "64x36", "--frames", "2", "--set", "Material=Sparks"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Material Sparks shows nothing with Scope \"Full Frame\""), std::string::npos) << r.err;
}

}  // namespace
