// Child programs (ffmpeg, ffprobe) started from an argument vector, never
// through a shell: file names are user input and go through untouched.
// One implementation per system: subprocess_posix.cpp (posix_spawn, pipes),
// subprocess_windows.cpp (CreateProcessW, anonymous pipes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt::cli {

// The program's full path when `name` is found on PATH (or is a path to an
// executable itself). On Windows PATH's folders are separated by ';' and a
// program is an .exe: "ffmpeg" finds ffmpeg.exe.
std::optional<std::string> findProgram(const std::string& name);

struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
};
// Runs to the end with no input, collecting both outputs.
RunResult runCapture(const std::vector<std::string>& argv);

class ChildProcess {
public:
    enum class Stream { Null, Pipe, Inherit };

    // Starts argv[0], which must be a path. Throws a CliError when it cannot.
    // The child runs in a process group of its own: Ctrl-C reaches only zt,
    // which then ends the child and removes what it was writing.
    ChildProcess(const std::vector<std::string>& argv, Stream in, Stream out, Stream err);
    // A child still running is stopped and reaped; the pipes are closed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes all of `data` to the child's standard input (a pipe); false when
    // the child stopped reading or another write error happened.
    bool writeIn(const uint8_t* data, size_t size);
    // Reads the child's standard output (a pipe) until `size` bytes or its
    // end; the count read.
    size_t readOut(uint8_t* data, size_t size);
    void closeIn();
    void closeOut();

    // Waits for the child to end: its exit status (on Linux 128 + the
    // signal that ended it).
    int wait();
    // Ends this child at once and reaps it; what it was writing is dropped.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend RunResult runCapture(const std::vector<std::string>& argv);
};

}  // namespace zt::cli
