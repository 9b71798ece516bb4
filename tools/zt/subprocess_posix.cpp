/*
 * Finds programs on PATH and runs them with posix_spawn, with pipes for the streams the caller
 * asks for. The constructor wires up the child's descriptors and keeps the parent's ends in Impl,
 * which the read, write and close calls then use. wait() reaps the child and stores its status,
 * which stop(), the destructor and later wait() calls check first. runCapture() builds on this,
 * draining both outputs before it waits.
 */
#include "tools/zt/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/zt/cli_error.h"

extern char** environ;

namespace zt::cli {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Both ends close on exec; the child's end is duplicated onto 0, 1 or 2.
bool makePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

// A child killed by SIGKILL (9) gives 137; a raw status that is neither an exit nor a signal gives
// 255.
int decodeStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return 255;
}

// False when the reader went away (EPIPE) or another write error happened.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // A pipe may take only part of the data, so the loop carries on from where the last write
        // stopped.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads until `size` bytes or end of file; the count read.
size_t readFully(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // An error ends the read just as end of file does, so a short count does not tell the two
        // apart.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace

// A descriptor of -1 is closed or was never a pipe. Once status is set the child has been reaped
// and pid must not be used again.
struct ChildProcess::Impl {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
    std::optional<int> status;
};

std::optional<std::string> findProgram(const std::string& name) {
    // A name with a slash is taken as a path and never looked up on PATH.
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name)) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // An empty entry means the current directory, and <= lets a trailing colon count as one:
    // "/bin:" has size 5, so the second pass starts at 5, finds end 5 and tries ".".
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Stream in, Stream out, Stream err)
    : impl_(std::make_unique<Impl>()) {
    // A child that dies while we write to it must show as a write error,
    // not end this process.
    static const bool ignored = (::signal(SIGPIPE, SIG_IGN), true);
    (void)ignored;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the child needs SIGPIPE set back to its
    // default.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: Ctrl-C reaches only this process, which then ends
    // the child and removes what it was writing.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    int childEnds[3] = {-1, -1, -1};
    int* parentEnds[3] = {&impl_->in, &impl_->out, &impl_->err};
    const Stream streams[3] = {in, out, err};
    int rc = 0;
    for (int fd = 0; fd < 3 && rc == 0; ++fd) {
        if (streams[fd] == Stream::Null) {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        } else if (streams[fd] == Stream::Pipe) {
            int fds[2];
            if (!makePipe(fds)) {
                rc = errno;
                break;
            }
            // Standard input: the child reads fds[0]; outputs: it writes fds[1].
            childEnds[fd] = fd == 0 ? fds[0] : fds[1];
            *parentEnds[fd] = fd == 0 ? fds[1] : fds[0];
            // The duplicate does not inherit close-on-exec, so it stays open in the child while
            // the original pipe ends close.
            posix_spawn_file_actions_adddup2(&actions, childEnds[fd], fd);
        }
    }

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn returns the error number itself, so rc can go to strerror as it is.
    if (rc == 0) rc = ::posix_spawn(&impl_->pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // If this process kept the write end of an output pipe, reading that pipe would never reach
    // end of file.
    for (int& fd : childEnds) closeFd(fd);
    if (rc != 0) {
        // The destructor does not run when a constructor throws, so the parent's ends are closed
        // here.
        impl_->pid = -1;
        closeFd(impl_->in);
        closeFd(impl_->out);
        closeFd(impl_->err);
        throw failure("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

ChildProcess::~ChildProcess() {
    if (impl_->pid > 0 && !impl_->status) stop();
    closeFd(impl_->in);
    closeFd(impl_->out);
    closeFd(impl_->err);
}

bool ChildProcess::writeIn(const uint8_t* data, size_t size) { return writeAll(impl_->in, data, size); }
size_t ChildProcess::readOut(uint8_t* data, size_t size) { return readFully(impl_->out, data, size); }
// Closing the pipe is how the child sees the end of its input.
void ChildProcess::closeIn() { closeFd(impl_->in); }
void ChildProcess::closeOut() { closeFd(impl_->out); }

int ChildProcess::wait() {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (impl_->status) return *impl_->status;
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(impl_->pid, &raw, 0);
    } while (r < 0 && errno == EINTR);
    impl_->status = r == impl_->pid ? decodeStatus(raw) : 255;
    return *impl_->status;
}

void ChildProcess::stop() {
    // After reaping, the system may give the pid to another process, which kill() would then hit.
    if (impl_->pid <= 0 || impl_->status) return;
    // Not SIGTERM: ffmpeg would then flush into a pipe nobody reads any more.
    ::kill(impl_->pid, SIGKILL);
    // Reaps the killed child so that no zombie is left, and records its status as 137 if the
    // signal ended it.
    wait();
}

RunResult runCapture(const std::vector<std::string>& argv) {
    ChildProcess child(argv, ChildProcess::Stream::Null, ChildProcess::Stream::Pipe, ChildProcess::Stream::Pipe);
    RunResult result;
    // Both at once, so a child filling one pipe never waits on the other.
    pollfd fds[2] = {{child.impl_->out, POLLIN, 0}, {child.impl_->err, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            // Any event leads to a read, a hang-up included: data still in the pipe comes out
            // first, then 0 marks the end.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll() skips negative descriptors; the pipe itself stays open until the child
                // object is destroyed.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Waiting comes after the draining, since a child blocked on a full pipe would never exit.
    result.status = child.wait();
    return result;
}

}  // namespace zt::cli
