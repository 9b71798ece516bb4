/*
 * Joins the distribution name from /etc/os-release to the kernel name, release and machine from
 * uname, and still returns a line when either source gives nothing.
 */
#include <sys/utsname.h>

#include <fstream>

#include "tools/zt/system_info.h"

namespace zt::cli {

std::string operatingSystem() {
    // The distribution's own name, where it gives one.
    std::string distribution;
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        distribution = line.substr(12);
        // A lone quote is both front and back, so the size test leaves it alone.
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
