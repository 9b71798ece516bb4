// Where a program we ship finds the plugins shipped with it, at run time and
// never through paths of the tree it was built in: in its own folder, then in
// ../lib/zenti-tintel/ beside it. The build tree and an installed tree share
// that layout (bin/ and lib/zenti-tintel/).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zt::host {

// The shipped plugins' folder below an install prefix or build tree.
inline constexpr const char* kShippedPluginFolder = "lib/zenti-tintel";

// The running executable, symbolic links resolved; empty where the system
// does not say. One file per system: running_program_linux.cpp,
// running_program_windows.cpp.
std::filesystem::path runningProgram();
// Its folder.
std::filesystem::path runningProgramFolder();

// The folders searched, in order, for a program in `programFolder`.
std::vector<std::filesystem::path> shippedPluginFolders(const std::filesystem::path& programFolder);

// The first of those folders holding `fileName`, as a path to the file.
std::optional<std::filesystem::path> findShippedPlugin(const std::string& fileName,
                                                       const std::filesystem::path& programFolder);

}  // namespace zt::host
