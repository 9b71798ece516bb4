#include "tools/zt/args.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "tools/zt/cli_error.h"

namespace zt::cli {
namespace {

// All digits, no sign, no spaces.
bool side(const std::string& text, int& value) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    value = std::atoi(text.c_str());
    return value >= 1 && value <= kMaxSide;
}

}  // namespace

Size parseSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    Size s;
    if (x == std::string::npos || !side(text.substr(0, x), s.width) || !side(text.substr(x + 1), s.height)) {
        throw usageError("\"" + text + "\" is not a size: give WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) +
                         ", such as 1280x720");
    }
    return s;
}

std::string lowerExtension(const std::string& path) {
    std::string e = std::filesystem::u8path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

}  // namespace zt::cli
