// Running the zt program from tests, and scratch folders to run it in.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/zt/subprocess.h"

namespace zt::clitest {

// Runs zt with `args`; with `path` set, ffmpeg and friends are looked up
// there instead of on the inherited PATH.
zt::cli::RunResult runTool(const std::vector<std::string>& args, const std::string* path = nullptr);
// Runs zt with `args` and these NAME=VALUE settings added to its environment.
zt::cli::RunResult runToolWith(const std::vector<std::string>& environment, const std::vector<std::string>& args);

// Runs zt with standard input read from the file `in` and standard output
// written to the file `out` (standard error is collected).
zt::cli::RunResult runToolPiped(const std::vector<std::string>& args, const std::string& in, const std::string& out);

// zt started and left running, for what happens to it meanwhile; standard
// error is collected, standard output is thrown away.
class RunningTool {
public:
    explicit RunningTool(const std::vector<std::string>& args);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    void signal(int number);
    // The exit status (128 + the signal when one ended it) and standard error.
    zt::cli::RunResult wait();

private:
    int pid_ = -1;
    int err_ = -1;
};

// A fresh folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // Every file and folder below, hidden ones too, relative to the folder.
    std::set<std::string> contents() const;

private:
    std::filesystem::path path_;
};

}  // namespace zt::clitest
