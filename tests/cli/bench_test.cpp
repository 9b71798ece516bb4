// zt bench's GPU memory and start-up figures, as a user reads them in its
// JSON: the memory a plugin holds counted from its objects' sizes and
// formats, without the tool's own, and the start-up of two instances.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tools/zt/cli_error.h"

namespace {

using nlohmann::json;
using zt::clitest::ScratchFolder;

constexpr double kMegabyte = 1e6;

json bench(const ScratchFolder& folder, const std::string& plugin, const std::string& size,
           const std::string& scenario = "default") {
    const std::string file = folder / "bench.json";
    const auto r = zt::clitest::runTool({"bench", "--plugin", plugin, "--baseline", ZT_PASSTHROUGH_PATH, "--size", size,
                                         "--frames", "2", "--warmup", "1", "--scenario", scenario, "--quiet", "--json",
                                         file});
    EXPECT_EQ(r.status, zt::cli::kExitSuccess) << r.out << r.err;
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

double memoryOf(const json& figures, bool baseline) {
    for (const json& r : figures.at("results")) {
        if (r.at("baseline").get<bool>() == baseline) return r.at("gpu_memory_mb").get<double>() * kMegabyte;
    }
    ADD_FAILURE() << "no " << (baseline ? "baseline" : "plugin") << " result";
    return 0.0;
}

// The fixture holds a 48x20 RGBA16F texture with its 24x10 second level
// (8 bytes a texel) and a 3000-byte buffer beyond the pass-through's quad.
TEST(Bench, CountsWhatThePluginHoldsAndNotTheToolsOwn) {
    ScratchFolder folder;
    const json figures = bench(folder, ZT_HOARD_PATH, "64x32");
    ASSERT_FALSE(figures.is_discarded());
    const double held = (48 * 20 + 24 * 10) * 8 + 3000;
    EXPECT_NEAR(memoryOf(figures, false) - memoryOf(figures, true), held, 1.0);
    // The tool's input and output textures alone would be 2 x 64 x 32 x 4.
    EXPECT_LT(memoryOf(figures, true), 64 * 32 * 4);
}

TEST(Bench, JsonHoldsTheMemoryAndTheStartUpOfTwoInstances) {
    ScratchFolder folder;
    const json figures = bench(folder, ZT_PLUGIN_PATH, "96x8");
    ASSERT_FALSE(figures.is_discarded());
    // At least one full-size 16-bit float target, and above the pass-through.
    EXPECT_GE(memoryOf(figures, false), 96 * 8 * 8);
    EXPECT_GT(memoryOf(figures, false), memoryOf(figures, true));
    const json& startup = figures.at("startup");
    EXPECT_EQ(startup.at("width"), 96);
    EXPECT_EQ(startup.at("height"), 8);
    for (const char* key : {"first_instantiate_ms", "first_frame_ms", "second_instantiate_ms", "second_first_frame_ms",
                            "steady_frame_ms"}) {
        ASSERT_TRUE(startup.contains(key)) << key;
        EXPECT_GT(startup.at(key).get<double>(), 0.0) << key;
    }
}

// Each setting the switches scenario turns off gives its memory back after
// two seconds of frames (51 at the bench's 25 per second), and comes back
// when it is switched on again; a second instance adds less than the first
// holds.
TEST(Bench, SwitchesShowEachSettingsMemoryGivenBackAfterTwoSeconds) {
    ScratchFolder folder;
    const json figures = bench(folder, ZT_PLUGIN_PATH, "96x8", "switches");
    ASSERT_FALSE(figures.is_discarded());
    const json& switches = figures.at("switches");
    ASSERT_EQ(switches.size(), 3u);
    for (const json& s : switches) {
        SCOPED_TRACE(s.at("setting").get<std::string>());
        EXPECT_LT(s.at("off_mb").get<double>(), s.at("on_mb").get<double>());
        ASSERT_TRUE(s.at("given_back_after_s").is_number());
        EXPECT_DOUBLE_EQ(s.at("given_back_after_s").get<double>(), 51 / 25.0);
        EXPECT_GT(s.at("first_frame_back_ms").get<double>(), 0.0);
        EXPECT_GT(s.at("steady_frame_ms").get<double>(), 0.0);
    }
    EXPECT_EQ(switches.at(0).at("setting"), "Motion Mode=0");
    // A second layer shares the canvas and the entries its histories are
    // written into with the first.
    const json& second = figures.at("second_instance");
    EXPECT_GT(second.at("second_instance_adds_mb").get<double>(), 0.0);
    EXPECT_LT(second.at("second_instance_adds_mb").get<double>(), second.at("one_instance_mb").get<double>());
}

}  // namespace
