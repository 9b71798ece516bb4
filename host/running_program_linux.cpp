#include "host/plugin_location.h"

#include <system_error>

namespace zt::host {

std::filesystem::path runningProgram() {
    // Linux names the running executable here, symbolic links resolved: a
    // link to zt elsewhere still finds the plugins beside the real one.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program;
}

}  // namespace zt::host
