// What the diagnostics tests share: a clock and an environment the tests
// set, throw-away folders, and a look at everything the code under test
// printed or wrote.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zt::diagtest {

namespace fs = std::filesystem;

// The plugin name the test binary registers: 16 characters, so the record
// holds it without a terminator.
constexpr char kPluginName[] = "ZentiTintel-Test";

// The environment and the clock the code under test sees.
extern std::map<std::string, std::string> gEnv;
const char* FakeGetEnv(const char* name);
extern double gNow;
double FakeNow();

// A fresh folder under the system's temporary folder, removed with its
// contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Makes `dir` the working directory until destroyed.
class WorkingDir {
public:
    explicit WorkingDir(const fs::path& dir);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    fs::path previous_;
};

// Sends standard output and standard error to a file until text() is called.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    // Restores both streams and answers what was written to them.
    std::string text();

private:
    void restore();
    fs::path file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

void touch(const fs::path& file);
// Lines of a text file, without their line feeds; empty when it is missing.
std::vector<std::string> ReadLines(const fs::path& file);
std::string readFile(const fs::path& file);
// Every file or folder called `name` under `root`.
std::vector<fs::path> FindAll(const fs::path& root, const std::string& name);

// The child process of the load-time tests: `frames` frames through the
// process's pass timing in a GL context of its own, after setting
// FX_PASS_TIMES when `setLate`. Answers the process's exit code.
constexpr char kPassTimingChildFlag[] = "--pass-timing-child";
int RunPassTimingChild(int frames, bool setLate);

}  // namespace zt::diagtest
