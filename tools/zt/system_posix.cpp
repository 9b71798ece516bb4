#include "tools/zt/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zt::cli {

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

bool createNewFile(const std::string& path, std::string& why) {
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
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void setEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace zt::cli
