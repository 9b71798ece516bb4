// zt finds the plugin and the pass-through baseline it ships with at run
// time, never through the tree it was built in: next to the program, else in
// ../lib/zenti-tintel/; --plugin and --baseline name others.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/subprocess.h"

namespace {

namespace fs = std::filesystem;
using zt::clitest::ScratchFolder;

// Runs copies of the zt program in a scratch install tree and reads from its output which
// libraries it loaded. The fixture puts only the program in bin; a test then places libraries
// where it wants them found and starts zt as a separate process. File names come from the built
// libraries, so the copies keep them. What has been placed before a run decides its result, so the
// order of place() and run() calls matters.
const std::string kPluginFile = fs::path(ZT_PLUGIN_PATH).filename().string();
const std::string kBaselineFile = fs::path(ZT_PASSTHROUGH_PATH).filename().string();

// A copy, not a link: the program must not find its way back to the build tree.
void place(const std::string& from, const fs::path& to) {
    // copy_file does not create missing folders, so they have to exist first.
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Adds to the copied permissions rather than replacing them: the owner can run the program and
    // overwrite the file later.
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
}

// args is taken by value so that the program's path can go in front as the first argument while
// the caller's list stays as it was, ready for another run.
zt::cli::RunResult run(const fs::path& program, std::vector<std::string> args) {
    args.insert(args.begin(), program.string());
    return zt::cli::runCapture(args);
}

class PluginSearch : public ::testing::Test {
protected:
    // The scratch folder as the program sees itself: symbolic links resolved.
    fs::path root() const { return fs::canonical(folder_.path()); }
    fs::path program() const { return root() / "bin" / "zt"; }
    fs::path shipped() const { return root() / "lib" / "zenti-tintel"; }
    void SetUp() override { place(ZT_TOOL_PATH, program()); }

private:
    ScratchFolder folder_;
};

TEST_F(PluginSearch, InstalledLayoutLoadsThePluginFromLib) {
    place(ZT_PLUGIN_PATH, shipped() / kPluginFile);
    const zt::cli::RunResult r = run(program(), {"list"});
    EXPECT_EQ(r.status, zt::cli::kExitSuccess) << r.err;
    EXPECT_NE(r.out.find("Zenti Tintel  (" + (shipped() / kPluginFile).string() + ")"), std::string::npos) << r.out;
}

TEST_F(PluginSearch, NextToTheProgramComesFirst) {
    // With a plugin in both places, the name printed tells which was loaded: "Zenti Tintel" from
    // lib, "ZT Passthrough" from beside the program.
    place(ZT_PLUGIN_PATH, shipped() / kPluginFile);
    // Another library under the plugin's name beside zt: that one loads.
    place(ZT_PASSTHROUGH_PATH, program().parent_path() / kPluginFile);
    const zt::cli::RunResult r = run(program(), {"list"});
    EXPECT_EQ(r.status, zt::cli::kExitSuccess) << r.err;
    EXPECT_NE(r.out.find("ZT Passthrough  (" + (program().parent_path() / kPluginFile).string() + ")"),
              std::string::npos)
        << r.out;
}

TEST_F(PluginSearch, NoPluginNamesWhereItLookedAndTheOption) {
    for (const std::string& command : std::vector<std::string>{"list", "render"}) {
        std::vector<std::string> args = {command};
        // render gets an output file so that the missing plugin is what stops it, and so that the
        // check below can show no picture was left behind.
        if (command == "render") args.insert(args.end(), {"-o", (root() / "out.png").string()});
        const zt::cli::RunResult r = run(program(), args);
        EXPECT_EQ(r.status, zt::cli::kExitFailure) << command;
        EXPECT_NE(r.err.find(program().parent_path().string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(shipped().string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--plugin"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(root() / "out.png"));
    }
    // Named, it needs no search.
    const zt::cli::RunResult named = run(program(), {"list", "--plugin", ZT_PASSTHROUGH_PATH});
    EXPECT_EQ(named.status, zt::cli::kExitSuccess) << named.err;
    EXPECT_NE(named.out.find("ZT Passthrough"), std::string::npos) << named.out;
}

TEST_F(PluginSearch, BenchBaselineIsTheShippedPassThrough) {
    place(ZT_PLUGIN_PATH, shipped() / kPluginFile);
    // One tiny frame without warm-up keeps the three runs short; only the choice of baseline
    // matters here, not the timing.
    const std::vector<std::string> bench = {"bench", "--size", "96x8", "--frames", "1", "--warmup", "0", "--quiet"};
    // The plugin is in place and the baseline is not, so this run has to come before the baseline
    // is placed further down.
    const zt::cli::RunResult missing = run(program(), bench);
    EXPECT_EQ(missing.status, zt::cli::kExitFailure);
    EXPECT_NE(missing.err.find(kBaselineFile), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("--baseline"), std::string::npos) << missing.err;

    // Still nothing shipped as a baseline: success here can come only from the option.
    std::vector<std::string> named = bench;
    named.insert(named.end(), {"--baseline", ZT_PASSTHROUGH_PATH});
    const zt::cli::RunResult overridden = run(program(), named);
    EXPECT_EQ(overridden.status, zt::cli::kExitSuccess) << overridden.err;
    EXPECT_NE(overridden.out.find("baseline ZT Passthrough (" + std::string(ZT_PASSTHROUGH_PATH) + ")"),
              std::string::npos)
        << overridden.out;

    place(ZT_PASSTHROUGH_PATH, shipped() / kBaselineFile);
    // The same arguments that failed at first now succeed, the placed file being the only
    // difference.
    const zt::cli::RunResult found = run(program(), bench);
    EXPECT_EQ(found.status, zt::cli::kExitSuccess) << found.err;
    EXPECT_NE(found.out.find("baseline ZT Passthrough (" + (shipped() / kBaselineFile).string() + ")"),
              std::string::npos)
        << found.out;
}

}  // namespace
