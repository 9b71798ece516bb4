#include "host/plugin_location.h"

#include <windows.h>

#include <string>

namespace zt::host {

std::filesystem::path runningProgram() {
    // The module that started the process; the buffer grows until the whole
    // path fits, however deep the folder.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace zt::host
