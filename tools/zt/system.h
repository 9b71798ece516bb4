// The few things zt asks of the operating system that the C++ library does
// not cover, one file per system: system_posix.cpp, system_windows.cpp.
// Paths are UTF-8 on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zt::cli {

// This process's id, for file names no other zt run picks at once.
unsigned long processId();

// Creates an empty file at `path`, failing when anything is there already.
// On failure says why in `why`.
bool createNewFile(const std::string& path, std::string& why);

// Whether this process may create files in `folder`; when not, why.
bool canWriteIn(const std::string& folder, std::string& why);

// Empty when `path` is a file this process may read; else why not.
std::string whyNotReadable(const std::string& path);

// Whether standard error is a terminal that takes the progress bar's
// cursor controls.
bool stderrIsTerminal();

// Standard input and output as bytes, never translated (Windows' C runtime
// would turn "\n" into "\r\n" in text mode).
bool stdinIsTerminal();
// Up to `size` bytes; 0 at the end, -1 on an error.
long readStandardInput(uint8_t* data, size_t size);
// All of `data`; false when the reader went away or another error happened.
bool writeStandardOutput(const uint8_t* data, size_t size);

// Sets a variable in this process's environment, where libraries loaded
// afterwards read it.
void setEnvironment(const std::string& name, const std::string& value);

// The operating system in one line, for reports: "Debian GNU/Linux 12
// (bookworm), Linux 6.1.0-18-amd64 x86_64", "Windows 11 (10.0.22631)".
std::string operatingSystem();

}  // namespace zt::cli
