#include "tools/zt/system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/zt/utf16_windows.h"

namespace zt::cli {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), &text[0], size, nullptr,
                            nullptr);
    }
    return text;
}

unsigned long processId() { return GetCurrentProcessId(); }

// The C runtime's wide functions: they take any name and report through
// errno, so the messages read as on Linux.
bool createNewFile(const std::string& path, std::string& why) {
    const int fd =
        _wopen(widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    _close(fd);
    return true;
}

// A folder's permissions say nothing on Windows: a file is made there and
// removed.
bool canWriteIn(const std::string& folder, std::string& why) {
    const std::string probe = folder + "\\.zt-" + std::to_string(processId()) + ".probe";
    if (!createNewFile(probe, why)) return false;
    _wunlink(widen(probe).c_str());
    return true;
}

std::string whyNotReadable(const std::string& path) {
    const std::wstring wide = widen(path);
    struct _stat64 st {};
    if (_wstat64(wide.c_str(), &st) != 0) return std::strerror(errno);
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return "it is a folder";
    const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return std::strerror(errno);
    _close(fd);
    return {};
}

// A console, not a file or pipe (the C runtime's isatty also says yes for
// NUL). The bar's cursor controls need the console's terminal mode, on
// since Windows 10.
bool stderrIsTerminal() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

bool stdinIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

// The handles themselves, beneath the C runtime's text mode.
long readStandardInput(uint8_t* data, size_t size) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), data, ask, &n, nullptr)) return static_cast<long>(n);
    // A pipe whose writer has finished ends this way.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool writeStandardOutput(const uint8_t* data, size_t size) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        if (!WriteFile(out, data, ask, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// The C runtime's copy of the environment, which the plugin DLL's getenv
// reads (both use msvcrt.dll); _putenv updates the system's too.
void setEnvironment(const std::string& name, const std::string& value) {
    _putenv((name + "=" + value).c_str());
}

std::string operatingSystem() {
    // GetVersionEx answers what the manifest claims to support; ntdll's own
    // function answers the truth.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return "Windows";
    using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto getVersion = reinterpret_cast<GetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    std::string text = "Windows";
    if (getVersion != nullptr && getVersion(&info) == 0) {
        const std::string number = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
                                   "." + std::to_string(info.dwBuildNumber);
        // Windows 11 still calls itself 10.0; its builds start at 22000.
        const unsigned long release = info.dwMajorVersion * 10 + info.dwMinorVersion;
        if (release == 100 && info.dwBuildNumber >= 22000) text = "Windows 11";
        else if (release == 100) text = "Windows 10";
        else if (release == 63) text = "Windows 8.1";
        else if (release == 62) text = "Windows 8";
        else if (release == 61) text = "Windows 7";
        text += " (" + number + ")";
    }
    // Wine says so, where a report is made under it.
    using WineVersionFn = const char*(CDECL*)();
    auto wine = reinterpret_cast<WineVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine != nullptr) text += ", under Wine " + std::string(wine());
    return text;
}

}  // namespace zt::cli
