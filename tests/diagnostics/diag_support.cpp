/*
 * Backs the diagnostics tests with replaceable inputs and with guards that undo their changes to
 * the process. FakeGetEnv and FakeNow read two process-wide globals that outlive a single test, so
 * a test must set what it relies on. The guards change a folder, the working directory or the
 * output descriptors in the constructor and put things back in the destructor. The file readers
 * and FindAll report a missing path as an empty result instead of throwing.
 */
#include "diag_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "ffgl/plugin_info.h"

namespace zt::diagtest {

namespace {

// The log takes the plugin name from the library's identity record, as it
// does inside the plugin.
const zt::ffgl::PluginInfo kIdentity([]() -> zt::ffgl::CFFGLPlugin* { return nullptr; },
                                 zt::ffgl::PluginIdentity{"ZTDG", kPluginName, 2, 1, 1, 0, zt::ffgl::kSource, "", ""});

}  // namespace

std::map<std::string, std::string> gEnv;
double gNow = 0.0;

// A variable set to nothing answers an empty string, an unset one a null pointer. The pointer
// leads into gEnv and goes stale when that entry is changed or erased.
const char* FakeGetEnv(const char* name) {
    auto found = gEnv.find(name);
    return found == gEnv.end() ? nullptr : found->second.c_str();
}

double FakeNow() { return gNow; }

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zt-diag-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is taken from the pattern only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

WorkingDir::WorkingDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }

WorkingDir::~WorkingDir() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

OutputCapture::OutputCapture() {
    std::string pattern = (fs::temp_directory_path() / "zt-diag-out-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    file_ = pattern;
    // Text still buffered from before the capture must go to the real streams, not into the file.
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    // Both descriptors share one file offset, so output and error text follow each other instead
    // of overwriting.
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
}

OutputCapture::~OutputCapture() {
    restore();
    std::error_code ignored;
    fs::remove(file_, ignored);
}

void OutputCapture::restore() {
    // A second call does nothing, so the destructor may follow text().
    if (savedOut_ < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    close(savedOut_);
    close(savedErr_);
    savedOut_ = savedErr_ = -1;
}

std::string OutputCapture::text() {
    restore();
    return readFile(file_);
}

void touch(const fs::path& file) { std::ofstream(file, std::ios::app).flush(); }

std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> FindAll(const fs::path& root, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code error;
    // An unreadable or missing root ends the walk quietly, with whatever was found so far.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == name) found.push_back(it->path());
    }
    return found;
}

}  // namespace zt::diagtest
