/*
 * Finds the folders to search and wraps the few system calls the log needs, with one branch for
 * Windows and one for the rest. Paths travel as byte strings and become wide strings just before a
 * Windows file call. Failures are reported as an empty string, false or a null file rather than by
 * an error code, so callers test the result itself.
 */
#include "diagnostics/platform_paths.h"

#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace zt::diagnostics {

namespace {

bool Available(const char* value) { return value != nullptr && value[0] != '\0'; }

#if defined(_WIN32)

constexpr char kUnderEnvFolder[] = "\\Documents\\ZentFX\\";

std::string Utf8FromWide(const wchar_t* wide) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminator because the input length is -1: 1 means an empty string and
    // 0 a failure.
    if (size <= 1) return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], size, nullptr, nullptr) != size) return std::string();
    // Drops the terminator that the conversion wrote: for "abc" the size is 4 and the string keeps
    // 3 characters.
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

// shell32 is looked up at run time so the plugin loads in hosts that never
// pulled it in; one try per process, whatever the answer.
const std::string& ShellDocumentsFolder() {
    static const std::string folder = [] {
        using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
        HMODULE shell = LoadLibraryA("shell32.dll");
        if (shell == nullptr) return std::string();
        auto getFolderPath =
            reinterpret_cast<GetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
        if (getFolderPath == nullptr) return std::string();
        const int kPersonal = 5;         // CSIDL_PERSONAL
        const DWORD kCurrentPath = 0;    // SHGFP_TYPE_CURRENT
        wchar_t path[MAX_PATH + 1] = {};
        if (FAILED(getFolderPath(nullptr, kPersonal, nullptr, kCurrentPath, path))) return std::string();
        return Utf8FromWide(path);
    }();
    return folder;
}

// Environment values come in the ANSI code page and shell paths in UTF-8, so
// strict UTF-8 is tried first and the code page is the fallback.
std::wstring WidePath(const std::string& path) {
    // The Windows call takes the length as an int, so longer input is refused before the cast.
    if (path.empty() || path.size() > 0x7FFFFFFF) return std::wstring();
    const int length = static_cast<int>(path.size());
    const UINT codePages[2] = {CP_UTF8, CP_ACP};
    for (UINT codePage : codePages) {
        // Without this flag, malformed UTF-8 would be converted with replacement characters and
        // the fallback to the code page would not be reached.
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int size = MultiByteToWideChar(codePage, flags, path.data(), length, nullptr, 0);
        if (size <= 0) continue;
        std::wstring wide(static_cast<size_t>(size), L'\0');
        if (MultiByteToWideChar(codePage, flags, path.data(), length, &wide[0], size) == size) return wide;
    }
    return std::wstring();
}

#else

constexpr char kUnderEnvFolder[] = "/Documents/ZentFX/";

#endif

}  // namespace

std::vector<std::string> perfCandidateFolders(EnvLookup env) {
    std::vector<std::string> folders;
#if defined(_WIN32)
    const std::string& documents = ShellDocumentsFolder();
    if (!documents.empty()) folders.push_back(documents + "\\ZentFX\\");
#else
    // There is no shell to ask; the XDG name of the folder is honoured when
    // the session exports it.
    const char* xdgDocuments = env("XDG_DOCUMENTS_DIR");
    const char* home = env("HOME");
    // A set XDG folder replaces the one under HOME; the two are not both listed.
    if (Available(xdgDocuments)) {
        folders.push_back(std::string(xdgDocuments) + "/ZentFX/");
    } else if (Available(home)) {
        folders.push_back(std::string(home) + "/Documents/ZentFX/");
    }
#endif
    // Runs on every system, after the entries above. A value of "/srv" for PUBLIC gives
    // "/srv/Documents/ZentFX/" outside Windows. Two variables may lead to the same folder;
    // duplicates only cost another lookup.
    for (const char* name : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
        const char* value = env(name);
        if (Available(value)) folders.push_back(std::string(value) + kUnderEnvFolder);
    }
    return folders;
}

bool pathExists(const std::string& path) {
#if defined(_WIN32)
    std::wstring wide = WidePath(path);
    struct _stat64 status;
    // A path that could not be converted is empty and counts as not existing.
    return !wide.empty() && _wstat64(wide.c_str(), &status) == 0;
#else
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0;
#endif
}

std::FILE* openForAppend(const std::string& path) {
#if defined(_WIN32)
    std::wstring wide = WidePath(path);
    // Binary append mode: the file is created if needed and each write goes to its end.
    return wide.empty() ? nullptr : _wfopen(wide.c_str(), L"ab");
#else
    return path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
#endif
}

std::string localTimeStamp() {
    struct tm local;
#if defined(_WIN32)
    __time64_t now = _time64(nullptr);
    // The result points into a buffer owned by the C runtime, so it is copied before use.
    const struct tm* converted = _localtime64(&now);
    if (converted == nullptr) return std::string();
    local = *converted;
#else
    std::time_t now = std::time(nullptr);
    if (localtime_r(&now, &local) == nullptr) return std::string();
#endif
    // The format gives 19 characters for a four-digit year, plus the terminator.
    char text[32];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

}  // namespace zt::diagnostics
