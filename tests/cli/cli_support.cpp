/*
 * Starts zt as a child process for the tests and returns its exit status and output. The one-shot
 * runners build one argument list, led by /usr/bin/env so that settings change only the child's
 * environment, and hand it to runCapture. RunningTool spawns the child itself, holding its pid and
 * the read end of its standard error pipe until wait() or the destructor ends the run.
 * ScratchFolder ties a temporary directory to a scope.
 */
#include "cli_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace zt::clitest {

zt::cli::RunResult runTool(const std::vector<std::string>& args, const std::string* path) {
    return runToolWith(path != nullptr ? std::vector<std::string>{"PATH=" + *path} : std::vector<std::string>{}, args);
}

zt::cli::RunResult runToolWith(const std::vector<std::string>& environment, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(ZT_TOOL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return zt::cli::runCapture(argv);
}

zt::cli::RunResult runToolPiped(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
    // The shell only redirects; the arguments reach zt untouched.
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$ZT_IN\" > \"$ZT_OUT\""};
    // The file names travel as variables, so the shell never parses them as script. The tool path
    // added next becomes $0 and what follows it "$@".
    argv.insert(argv.begin(), {"/usr/bin/env", "ZT_IN=" + in, "ZT_OUT=" + out});
    argv.push_back(ZT_TOOL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return zt::cli::runCapture(argv);
}

RunningTool::RunningTool(const std::vector<std::string>& args) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on descriptor 2 loses the
    // flag and survives.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> all{ZT_TOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    err_ = fds[0];
    if (rc != 0) throw std::runtime_error("cannot start zt");
}

RunningTool::~RunningTool() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (err_ >= 0) ::close(err_);
}

void RunningTool::signal(int number) { ::kill(pid_, number); }

zt::cli::RunResult RunningTool::wait() {
    zt::cli::RunResult r;
    char buffer[4096];
    // Drain to end of file before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;) r.err.append(buffer, static_cast<size_t>(n));
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    // Tells the destructor that the child is already reaped, so it neither kills nor waits again.
    pid_ = -1;
    // A child ended by SIGINT (2) yields 130.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return r;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X characters in place, so the string then holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::set<std::string> ScratchFolder::contents() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        names.insert(std::filesystem::relative(entry.path(), path_).string());
    }
    return names;
}

}  // namespace zt::clitest
