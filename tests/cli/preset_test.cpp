// Presets: what zt list --save-preset writes, zt render --preset reads back
// to the same picture; what a preset holds is checked as --set checks it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tools/zt/cli_error.h"

namespace {

using zt::clitest::ScratchFolder;

// Drives the zt tool through preset files and compares what it writes, as text for presets and as
// raw bytes for pictures. The path is a round trip: --set values are saved by list, read back by
// render, and the picture must equal the one drawn from the same --set values directly. A file
// that cannot be opened reads as an empty string here, so two missing files would compare equal;
// the exit status is therefore checked before contents are compared. Hand-written presets cover
// overriding and refusal.
std::string contentsOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// tool is started.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Settings away from every default, an option by a shortened label among them.
const std::vector<std::string> kLook = {"--set", "Material=Sparks", "--set",  "Debris=1",     "--set",
                                        "Scope=Person",    "--set", "Haze=0.35", "--set",        "Hue Top=0.2",
                                        "--set",           "Mask Source=Alpha", "--set", "Edge_Smooth=0.123456"};

// The first list is a copy, so shared ones such as kLook and render can be extended again and
// again without changing.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Preset, SavedSettingsRenderTheSamePictureAsTheCommandLine) {
    ScratchFolder folder;
    const zt::cli::RunResult saved = zt::clitest::runTool(joined({"list", "--save-preset", folder / "look.json"}, kLook));
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string preset = contentsOf(folder / "look.json");
    // Names and labels, not indices: the file reads as the list does.
    EXPECT_NE(preset.find("\"Material\": \"Sparks\""), std::string::npos) << preset;
    // Given as "Alpha", saved under the option's whole label.
    EXPECT_NE(preset.find("\"Mask_Source\": \"Alpha (ZentAlpha)\""), std::string::npos) << preset;
    // As a float, 0.35 is really about 0.349999994; the file must hold the short form, not those
    // digits.
    EXPECT_NE(preset.find("\"Haze\": 0.35"), std::string::npos) << preset;

    // Pieces are out after a few frames: the whole look is in the last one.
    const std::vector<std::string> render = {"render", "--transparent", "--size", "128x72", "--frames", "12", "-q"};
    const zt::cli::RunResult fromSets = zt::clitest::runTool(joined(joined(render, kLook), {"-o", folder / "sets.png"}));
    ASSERT_EQ(fromSets.status, 0) << fromSets.err;
    const zt::cli::RunResult fromPreset =
        zt::clitest::runTool(joined(render, {"--preset", folder / "look.json", "-o", folder / "preset.png"}));
    ASSERT_EQ(fromPreset.status, 0) << fromPreset.err;
    // Equal bytes leave no tolerance: a value that lost digits on its way through the file, such
    // as Edge_Smooth's 0.123456, could show up as a different picture.
    EXPECT_EQ(contentsOf(folder / "sets.png"), contentsOf(folder / "preset.png"));
    // A control without settings. If the look changed nothing, the comparison above would hold
    // even for a preset that was ignored.
    const zt::cli::RunResult plain = zt::clitest::runTool(joined(render, {"-o", folder / "plain.png"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(contentsOf(folder / "plain.png"), contentsOf(folder / "preset.png"));
}

TEST(Preset, CommandLineSettingsGoOverThePreset) {
    ScratchFolder folder;
    // Haze is in both the preset and the --set, Material only in the preset: the saved result must
    // take 0.75 for the first and keep Water for the second.
    write(folder / "p.json", R"({"plugin": "Zenti Tintel", "parameters": {"Haze": 0.25, "Material": "Water"}})");
    const zt::cli::RunResult r =
        zt::clitest::runTool({"list", "--preset", folder / "p.json", "--set", "Haze=0.75", "--save-preset",
                              folder / "out.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = contentsOf(folder / "out.json");
    EXPECT_NE(out.find("\"Haze\": 0.75"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Material\": \"Water\""), std::string::npos) << out;
}

// A preset the plugin cannot take is refused as the same --set is, naming
// the file, and nothing is written.
TEST(Preset, WhatThePluginCannotTakeIsRefused) {
    // Bad content, whether a wrong value or text that is no preset, gives the usage status; a file
    // that is not there gives the failure status.
    const struct {
        const char* name;
        const char* text;  // null: no file
        int status;
        const char* said;
    } cases[] = {
        {"out of range", R"({"parameters": {"Haze": 7}})", zt::cli::kExitUsage, "Haze=7 is outside its range 0 to 1"},
        {"unknown name", R"({"parameters": {"Hze": 0.2}})", zt::cli::kExitUsage, "no parameter \"Hze\"; did you mean"},
        {"unknown label", R"({"parameters": {"Material": "Sprks"}})", zt::cli::kExitUsage, "Sprks"},
        {"index with a fraction", R"({"parameters": {"Material": 3.5}})", zt::cli::kExitUsage, "in whole steps"},
        {"value of no kind", R"({"parameters": {"Haze": [1]}})", zt::cli::kExitUsage,
         "\"Haze\" must be a number, an option's label or true/false"},
        {"not a preset", R"(["Haze", 1])", zt::cli::kExitUsage, "is not a preset"},
        {"not JSON", "Haze=1", zt::cli::kExitUsage, "is not a preset"},
        {"no file", nullptr, zt::cli::kExitFailure, "p.json: No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the one without a file cannot pick up a p.json
        // written by the case before it.
        ScratchFolder folder;
        if (c.text != nullptr) write(folder / "p.json", c.text);
        const zt::cli::RunResult r = zt::clitest::runTool(
            {"render", "--size", "16x16", "--preset", folder / "p.json", "-o", folder / "out.png"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Checked apart from the reason, since most of the expected texts do not contain the
        // file's name themselves.
        EXPECT_NE(r.err.find("p.json"), std::string::npos) << r.err;
        // The refusal has to leave no picture behind, not even an unfinished one.
        EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
    }
}

}  // namespace
