// Child programs (ffmpeg, ffprobe) started from an argument vector, never
// through a shell: file names are user input and go through untouched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt::cli {

// The program's full path when `name` is found on PATH (or is a path to an
// executable itself).
std::optional<std::string> findProgram(const std::string& name);

class ChildProcess {
public:
    enum class Stream { Null, Pipe, Inherit };

    // Starts argv[0], which must be a path. Throws a CliError when it cannot.
    ChildProcess(const std::vector<std::string>& argv, Stream in, Stream out, Stream err);
    // A child still running is stopped and reaped; the pipes are closed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int inFd() const { return in_; }
    int outFd() const { return out_; }
    int errFd() const { return err_; }
    void closeIn();
    void closeOut();

    // Waits for the child to end: its exit status, or 128 + the signal.
    int wait();
    // Ends this child at once and reaps it; what it was writing is dropped.
    void stop();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::optional<int> status_;
};

// False when the reader went away (EPIPE) or another write error happened.
bool writeAll(int fd, const uint8_t* data, size_t size);
// Reads until `size` bytes or end of file; the count read.
size_t readFully(int fd, uint8_t* data, size_t size);

struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
};
// Runs to the end with no input, collecting both outputs.
RunResult runCapture(const std::vector<std::string>& argv);

}  // namespace zt::cli
