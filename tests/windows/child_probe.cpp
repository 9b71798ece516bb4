// A child program for the Windows subprocess tests, doing one thing per
// first argument:
//   args ...        prints how the C runtime and CommandLineToArgvW split its
//                   command line: one line per argument, "c " or "s " and
//                   the argument's UTF-8 bytes in hex
//   copy STATUS     copies standard input to standard output, says "copied"
//                   on standard error, exits with STATUS
//   spew BYTES      writes BYTES bytes to standard output and to standard
//                   error in turns, so neither may wait for the other
//   sleep           waits until it is ended
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) std::printf("c %s\n", hex(argv[i]).c_str());
        int count = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
        for (int i = 2; wide != nullptr && i < count; ++i) std::printf("s %s\n", hex(utf8(wide[i])).c_str());
        LocalFree(wide);
        return 0;
    }
    if (mode == "copy" && argc > 2) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) std::fwrite(buffer, 1, n, stdout);
        std::fflush(stdout);
        std::fputs("copied", stderr);
        return std::atoi(argv[2]);
    }
    if (mode == "spew" && argc > 2) {
        const long bytes = std::atol(argv[2]);
        for (long done = 0; done < bytes; done += 1000) {
            std::fwrite(std::string(1000, 'o').data(), 1, 1000, stdout);
            std::fwrite(std::string(1000, 'e').data(), 1, 1000, stderr);
        }
        return 0;
    }
    if (mode == "sleep") {
        Sleep(INFINITE);
        return 0;
    }
    return 2;
}
