// The plugin library a test loads: the one it was built with, unless
// ZT_TEST_TINTEL_PATH names another copy of a library with the same file name
// (the DLL unpacked from a package), which is then loaded instead. Matching
// by file name leaves the tests' other plugins the built ones.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zt::testing {

inline const char* pluginPath(const char* builtPath) {
    // Read once, as a copy: the environment's own string may move when a test
    // changes the environment.
    static const std::string set = [] {
        const char* value = std::getenv("ZT_TEST_TINTEL_PATH");
        return std::string(value != nullptr ? value : "");
    }();
    if (set.empty() || std::filesystem::path(set).filename() != std::filesystem::path(builtPath).filename()) {
        return builtPath;
    }
    return set.c_str();
}

}  // namespace zt::testing

