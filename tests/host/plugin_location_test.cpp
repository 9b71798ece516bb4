// Where a shipped program looks for its plugins: its own folder first, then
// ../lib/zenti-tintel/, the layout of the build tree and of an install.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/plugin_location.h"

namespace {

namespace fs = std::filesystem;
using zt::host::findShippedPlugin;
using zt::host::shippedPluginFolders;

// Gives each test a fresh temporary folder that holds only an empty bin, so a test creates just
// the files its case needs.
class PluginLocation : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zt-location-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and root_ can
        // be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "bin");
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a lookup runs.
        std::ofstream(path) << "x";
    }
    fs::path root_;
};

TEST_F(PluginLocation, ProgramFolderThenLibFolderBesideIt) {
    const std::vector<fs::path> folders = shippedPluginFolders(root_ / "bin");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], root_ / "bin");
    EXPECT_EQ(folders[1], root_ / "lib" / "zenti-tintel");
    EXPECT_TRUE(shippedPluginFolders({}).empty());
}

TEST_F(PluginLocation, FindsTheInstalledLayout) {
    // The lib folder does not exist yet, which must count as not found.
    EXPECT_FALSE(findShippedPlugin("Effect.so", root_ / "bin"));
    touch(root_ / "lib" / "zenti-tintel" / "Effect.so");
    EXPECT_EQ(findShippedPlugin("Effect.so", root_ / "bin"), root_ / "lib" / "zenti-tintel" / "Effect.so");
    EXPECT_FALSE(findShippedPlugin("Other.so", root_ / "bin"));
}

TEST_F(PluginLocation, NextToTheProgramComesFirst) {
    touch(root_ / "lib" / "zenti-tintel" / "Effect.so");
    touch(root_ / "bin" / "Effect.so");
    EXPECT_EQ(findShippedPlugin("Effect.so", root_ / "bin"), root_ / "bin" / "Effect.so");
}

TEST_F(PluginLocation, AFolderOfThatNameIsNoPlugin) {
    // A directory passes a bare existence check, so the lookup has to look at the kind of entry
    // too.
    fs::create_directories(root_ / "bin" / "Effect.so");
    EXPECT_FALSE(findShippedPlugin("Effect.so", root_ / "bin"));
}

TEST(RunningProgram, FolderHoldsThisTest) {
    const fs::path folder = zt::host::runningProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.is_absolute());
    // Finding this test's own executable there ties the answer to the program, whatever the
    // working directory is.
    EXPECT_TRUE(fs::exists(folder / ZT_TEST_PROGRAM_NAME)) << folder;
}

}  // namespace
