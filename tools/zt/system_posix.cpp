/*
 * Answers each request with direct POSIX calls and turns errno into text where the caller wants a
 * reason. The functions keep no results between calls, but two change the whole process:
 * writeStandardOutput its handling of SIGPIPE, setEnvironment its variables.
 */
#include "tools/zt/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace zt::cli {

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

bool createNewFile(const std::string& path, std::string& why) {
    // O_EXCL makes the check and the creation one step, so of two runs racing for a name only one
    // succeeds. The umask may narrow 0644.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool canWriteIn(const std::string& folder, std::string& why) {
    if (::access(folder.c_str(), W_OK) == 0) return true;
    why = std::strerror(errno);
    return false;
}

std::string whyNotReadable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    // A folder can pass the R_OK test below, so it is ruled out first.
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

long readStandardInput(uint8_t* data, size_t size) {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, data, size);
        // A signal that arrives before any data is no error, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool writeStandardOutput(const uint8_t* data, size_t size) {
    // A reader that goes away must show as a write error, not end zt.
    static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)ignored;
    // One write may take only part: with 10 bytes and 4 taken, data moves on 4 and 6 remain. Size
    // 0 succeeds without writing.
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void setEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

std::string operatingSystem() {
    // The distribution's own name, where it gives one.
    std::string distribution;
    std::ifstream release("/etc/os-release");
    // A file that can't be opened ends the loop at once and leaves the name empty; with several
    // PRETTY_NAME lines the last one counts.
    for (std::string line; std::getline(release, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        distribution = line.substr(12);
        if (distribution.size() >= 2 && distribution.front() == '"' && distribution.back() == '"') {
            distribution = distribution.substr(1, distribution.size() - 2);
        }
    }
    utsname system{};
    std::string kernel = "unknown system";
    if (::uname(&system) == 0) kernel = std::string(system.sysname) + " " + system.release + " " + system.machine;
    return distribution.empty() ? kernel : distribution + ", " + kernel;
}

}  // namespace zt::cli
