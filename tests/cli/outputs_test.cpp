// What a run leaves in the output folder: nothing when it is interrupted.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cli_support.h"

namespace {

namespace fs = std::filesystem;
using zt::clitest::ScratchFolder;

// Whether any file below `folder` has bytes in it.
bool somethingWritten(const ScratchFolder& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        std::error_code ec;
        if (entry.is_regular_file(ec) && entry.file_size(ec) > 0) return true;
    }
    return false;
}

// Ctrl-C while frames are being written: the status a shell gives a program
// that SIGINT ended, and no file, whole or partial, nor the folder made.
TEST(Outputs, InterruptedRunExits130AndLeavesNothing) {
    for (const char* output : {"out/%04d.png", "out/clip.mkv"}) {
        SCOPED_TRACE(output);
        ScratchFolder folder;
        zt::clitest::RunningTool zt({"render", "--plugin", ZT_PASSTHROUGH_PATH, "--size", "16x16", "--frames",
                                     "100000000", "-o", folder / output});
        // Only a guard against a run that never starts writing.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!somethingWritten(folder) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(somethingWritten(folder));
        zt.signal(SIGINT);
        const zt::cli::RunResult r = zt.wait();
        EXPECT_EQ(r.status, 130) << r.err;
        EXPECT_NE(r.err.find("zt: interrupted; nothing was written"), std::string::npos) << r.err;
        EXPECT_TRUE(folder.contents().empty());
    }
}

}  // namespace
