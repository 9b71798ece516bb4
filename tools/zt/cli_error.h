// A failure the user caused or can fix. The message is what they read on
// standard error; the code is the process's exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace zt::cli {

// 2 for arguments the tool or the plugin cannot take, 1 for everything that
// went wrong while running (library, input, output, ffmpeg, the plugin);
// 128 + the signal for a run interrupted (progress.h).
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

class CliError : public std::runtime_error {
public:
    CliError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

inline CliError usageError(const std::string& message) { return CliError(kExitUsage, message); }
inline CliError failure(const std::string& message) { return CliError(kExitFailure, message); }

}  // namespace zt::cli
