// Everything about the diagnostics that differs between Windows and the
// other systems: where the diagnostics folders are, how a path reaches the
// file system, and the local time.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zt::diagnostics {

// getenv's shape, so tests can hand in an environment of their own.
using EnvLookup = const char* (*)(const char* name);

// The folders that may hold the performance log's marker, in order of
// preference, each ending in the path separator. A source that is missing
// or empty adds no folder. On Windows the first is the shell's Documents
// folder, asked once per process.
std::vector<std::string> perfCandidateFolders(EnvLookup env);

// Whether anything, file or folder, exists at `path` (a byte string, UTF-8
// or the system code page).
bool pathExists(const std::string& path);

// Opens `path` for appending without newline translation; null on failure.
std::FILE* openForAppend(const std::string& path);

// The local wall-clock time as "YYYY-MM-DD HH:MM:SS"; empty when the system
// cannot say.
std::string localTimeStamp();

}  // namespace zt::diagnostics
