/*
 * Turns the running program's folder into an ordered list of candidate folders and returns the
 * first one holding the wanted file.
 */
#include "host/plugin_location.h"

#include <system_error>

namespace zt::host {

std::filesystem::path runningProgramFolder() { return runningProgram().parent_path(); }

std::vector<std::filesystem::path> shippedPluginFolders(const std::filesystem::path& programFolder) {
    if (programFolder.empty()) return {};
    // The ".." is folded in the text alone: /opt/a/bin gives /opt/a/lib/zenti-tintel.
    return {programFolder, (programFolder / ".." / kShippedPluginFolder).lexically_normal()};
}

std::optional<std::filesystem::path> findShippedPlugin(const std::string& fileName,
                                                       const std::filesystem::path& programFolder) {
    for (const std::filesystem::path& folder : shippedPluginFolders(programFolder)) {
        std::error_code error;
        const std::filesystem::path candidate = folder / fileName;
        // With the error_code overload a missing folder counts as "not here" instead of throwing.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace zt::host
