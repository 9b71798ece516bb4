#include "cli_support.h"

#include <stdlib.h>

#include <stdexcept>

namespace zt::clitest {

zt::cli::RunResult runTool(const std::vector<std::string>& args, const std::string* path) {
    return runToolWith(path != nullptr ? std::vector<std::string>{"PATH=" + *path} : std::vector<std::string>{}, args);
}

zt::cli::RunResult runToolWith(const std::vector<std::string>& environment, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(ZT_TOOL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return zt::cli::runCapture(argv);
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::set<std::string> ScratchFolder::contents() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        names.insert(std::filesystem::relative(entry.path(), path_).string());
    }
    return names;
}

}  // namespace zt::clitest
