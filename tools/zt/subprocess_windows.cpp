#include "tools/zt/subprocess.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "tools/zt/cli_error.h"
#include "tools/zt/utf16_windows.h"

namespace zt::cli {
namespace {

// A handle closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(Handle&& o) noexcept : h_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.release();
        }
        return *this;
    }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void reset() {
        if (h_ != nullptr) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

std::string windowsError(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) return "Windows error " + std::to_string(code);
    return narrow(message);
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A program is an .exe file; a name that does not end in .exe gets it.
std::optional<std::wstring> programAt(std::wstring path) {
    const std::wstring exe = L".exe";
    if (path.size() < exe.size() || _wcsicmp(path.c_str() + path.size() - exe.size(), exe.c_str()) != 0) path += exe;
    if (isFile(path)) return path;
    return std::nullopt;
}

// One argument as the Microsoft C runtime splits a command line back into
// argv: quoted when it is empty or holds a space, tab or quote; inside the
// quotes a quote is escaped with a backslash, and backslashes are doubled
// where they come before a quote (an escaped one or the closing one).
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

std::wstring commandLine(const std::vector<std::wstring>& argv) {
    std::wstring line;
    for (const std::wstring& arg : argv) {
        if (!line.empty()) line += L' ';
        appendQuoted(line, arg);
    }
    return line;
}

// An inheritable copy of `handle` for the child; the original stays ours.
Handle inheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return Handle();
    }
    return Handle(copy);
}

Handle openNul(bool forWriting) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, OPEN_EXISTING, 0, nullptr));
}

// Reads until `size` bytes or the end of the pipe; the count read.
size_t readFully(HANDLE pipe, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        if (!ReadFile(pipe, data + done, ask, &n, nullptr) || n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

struct ChildProcess::Impl {
    Handle process;
    Handle in;
    Handle out;
    Handle err;
    std::optional<int> status;
};

std::optional<std::string> findProgram(const std::string& name) {
    const std::wstring wide = widen(name);
    if (wide.find_first_of(L"\\/:") != std::wstring::npos) {
        if (const auto found = programAt(wide)) return narrow(*found);
        return std::nullopt;
    }
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring dirs(size, L'\0');
    dirs.resize(size > 0 ? GetEnvironmentVariableW(L"PATH", &dirs[0], size) : 0);
    size_t start = 0;
    while (start < dirs.size()) {
        const size_t end = std::min(dirs.find(L';', start), dirs.size());
        std::wstring dir = dirs.substr(start, end - start);
        // A folder may be written in quotes; an empty entry names none.
        dir.erase(std::remove(dir.begin(), dir.end(), L'"'), dir.end());
        if (!dir.empty()) {
            if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
            if (const auto found = programAt(dir + wide)) return narrow(*found);
        }
        start = end + 1;
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Stream in, Stream out, Stream err)
    : impl_(std::make_unique<Impl>()) {
    auto cannotStart = [&](DWORD code) {
        return failure("cannot start " + argv[0] + ": " + windowsError(code));
    };

    // The child's ends are inheritable; ours are not, so no other child
    // holds a pipe open after we close our end.
    Handle childEnds[3];
    Handle* parentEnds[3] = {&impl_->in, &impl_->out, &impl_->err};
    const Stream streams[3] = {in, out, err};
    const DWORD standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
        if (streams[i] == Stream::Pipe) {
            HANDLE read = nullptr;
            HANDLE write = nullptr;
            if (!CreatePipe(&read, &write, nullptr, 0)) throw cannotStart(GetLastError());
            Handle readEnd(read);
            Handle writeEnd(write);
            childEnds[i] = i == 0 ? std::move(readEnd) : std::move(writeEnd);
            *parentEnds[i] = i == 0 ? std::move(writeEnd) : std::move(readEnd);
            SetHandleInformation(childEnds[i].get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        } else if (streams[i] == Stream::Inherit) {
            childEnds[i] = inheritableCopy(GetStdHandle(standard[i]));
        }
        // Null, or nothing of ours to hand on.
        if (!childEnds[i]) childEnds[i] = openNul(i != 0);
        if (!childEnds[i]) throw cannotStart(GetLastError());
    }

    // Only these three are inherited, whatever else is inheritable now.
    HANDLE inherited[3] = {childEnds[0].get(), childEnds[1].get(), childEnds[2].get()};
    SIZE_T attributeSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<unsigned char> attributeBytes(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) throw cannotStart(GetLastError());
    const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr) != FALSE;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    startup.lpAttributeList = listed ? attributes : nullptr;

    std::vector<std::wstring> wideArgs;
    for (const std::string& a : argv) wideArgs.push_back(widen(a));
    std::wstring line = commandLine(wideArgs);
    // A group of its own: Ctrl-C reaches only zt, which then ends the child
    // and removes what it was writing. A console program started from zt
    // shares zt's console; with none (zt started from a window), it gets no
    // window of its own either.
    DWORD flags = CREATE_NEW_PROCESS_GROUP;
    if (listed) flags |= EXTENDED_STARTUPINFO_PRESENT;
    if (GetConsoleWindow() == nullptr) flags |= CREATE_NO_WINDOW;
    PROCESS_INFORMATION started{};
    // The program by its path: no search, and the command line is never
    // read by a shell.
    const BOOL ok = CreateProcessW(wideArgs[0].c_str(), &line[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                   &startup.StartupInfo, &started);
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!ok) throw cannotStart(error);
    CloseHandle(started.hThread);
    impl_->process = Handle(started.hProcess);
}

ChildProcess::~ChildProcess() {
    if (impl_->process && !impl_->status) stop();
}

bool ChildProcess::writeIn(const uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        // Fails with a broken pipe once the child has closed its end.
        if (!impl_->in || !WriteFile(impl_->in.get(), data, ask, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

size_t ChildProcess::readOut(uint8_t* data, size_t size) {
    return impl_->out ? readFully(impl_->out.get(), data, size) : 0;
}

void ChildProcess::closeIn() { impl_->in.reset(); }
void ChildProcess::closeOut() { impl_->out.reset(); }

int ChildProcess::wait() {
    if (impl_->status) return *impl_->status;
    DWORD code = 255;
    if (WaitForSingleObject(impl_->process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(impl_->process.get(), &code)) {
        code = 255;
    }
    impl_->status = static_cast<int>(code);
    return *impl_->status;
}

void ChildProcess::stop() {
    if (!impl_->process || impl_->status) return;
    // At once, as Linux's SIGKILL, and with its exit status.
    TerminateProcess(impl_->process.get(), 128 + 9);
    wait();
}

RunResult runCapture(const std::vector<std::string>& argv) {
    ChildProcess child(argv, ChildProcess::Stream::Null, ChildProcess::Stream::Pipe, ChildProcess::Stream::Pipe);
    RunResult result;
    // Both at once, so a child filling one pipe never waits on the other:
    // standard error on a thread of its own.
    auto drain = [](HANDLE pipe, std::string& sink) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
    };
    std::thread errors(drain, child.impl_->err.get(), std::ref(result.err));
    drain(child.impl_->out.get(), result.out);
    errors.join();
    result.status = child.wait();
    return result;
}

}  // namespace zt::cli
