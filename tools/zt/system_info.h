// What a report says about the computer it was made on.
#pragma once

#include <string>

namespace zt::cli {

// The operating system in one line, such as
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64".
std::string operatingSystem();

}  // namespace zt::cli
