// Argument forms shared by the subcommands.
#pragma once

#include <string>

namespace zt::cli {

constexpr int kMaxSide = 8192;

struct Size {
    int width = 0;
    int height = 0;
};

// "1280x720" (sides 1 to kMaxSide); throws a usage CliError.
Size parseSize(const std::string& text);

// The file name's extension in lower case, with its dot: ".png".
std::string lowerExtension(const std::string& path);

}  // namespace zt::cli
