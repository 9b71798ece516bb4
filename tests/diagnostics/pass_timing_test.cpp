/*
 * Checks the pass timing at two levels. PassTimingTest drives a PassTiming object with
 * FakeQueries, whose fixed results make the printed means predictable and which records calls made
 * in a wrong order. PassTimingProcess covers the process-wide passPoint() and passReport(): it
 * starts this same binary again with a chosen environment, main() hands over to
 * RunPassTimingChild(), and the parent judges the exit code and the lines in the child's output
 * file. The stages are opened in the order of kAllStages, which is also the order in the printed
 * line.
 */
#include "diagnostics/pass_timing.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "diag_support.h"
#include "host/gl_context.h"
#include "host/gl_textures.h"

extern char** environ;

namespace {

using namespace zt::diagtest;
using zt::diagnostics::PassStage;

constexpr PassStage kAllStages[] = {PassStage::Stab, PassStage::Fields, PassStage::Hist, PassStage::Pre,
                                    PassStage::State, PassStage::Main, PassStage::Blit, PassStage::Debris};
constexpr GLuint kFirstName = 101;

// Stage k's query measures (k + 1) quarter milliseconds, so every value in
// a line says which query it came from. Misuse a driver would reject is
// recorded.
class FakeQueries : public zt::diagnostics::ElapsedQueries {
public:
    // Names run upwards from 101, never 0, because `active` uses 0 for no running query.
    void create(GLuint* names, int count) override {
        ++creates;
        for (int k = 0; k < count; ++k) names[k] = kFirstName + static_cast<GLuint>(k);
    }
    void begin(GLuint name) override {
        if (active != 0) faults.push_back("began " + std::to_string(name) + " while another query ran");
        active = name;
        begun.insert(name);
        ++calls;
    }
    void end() override {
        if (active == 0) faults.push_back("ended with no query running");
        active = 0;
        ++calls;
    }
    // Name 103 is the third query and answers 3 * 250000 ns, printed as 0.750 ms. Reading takes
    // the name out of `begun`, so a second read without a new begin is recorded as a fault.
    GLuint64 resultNs(GLuint name) override {
        if (name == active) faults.push_back("read " + std::to_string(name) + " while it ran");
        if (begun.erase(name) == 0) faults.push_back("read " + std::to_string(name) + " without a new begin");
        ++calls;
        return static_cast<GLuint64>(name - kFirstName + 1) * 250000u;
    }

    int creates = 0;
    int calls = 0;
    GLuint active = 0;
    std::set<GLuint> begun;
    std::vector<std::string> faults;
};

class PassTimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        out = std::tmpfile();
        ASSERT_NE(out, nullptr);
    }
    void TearDown() override {
        if (out != nullptr) std::fclose(out);
    }

    // Answers everything printed since the test began, not just the newest text. Reading stops at
    // the end of the file, so the next line written is appended there.
    std::string printed() {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
        return text;
    }

    // The default of -1 stands for skipping no stage. Nothing here closes a stage: opening the
    // next one, or report() for the last, has to end the running query, and FakeQueries records a
    // begin that comes too early.
    static void drawFrame(zt::diagnostics::PassTiming& timing, PassStage skipped = static_cast<PassStage>(-1)) {
        for (PassStage stage : kAllStages) {
            if (stage != skipped) timing.open(stage);
        }
        timing.report();
    }

    FakeQueries gpu;
    std::FILE* out = nullptr;
};

TEST_F(PassTimingTest, LineEveryThirtyFramesWithPerFrameMeansInStageOrder) {
    zt::diagnostics::PassTiming timing(true, gpu, out);
    for (int frame = 0; frame < 29; ++frame) drawFrame(timing);
    EXPECT_EQ(printed(), "") << "a line before the 30th frame";
    drawFrame(timing);
    // Thirty equal frames have a mean equal to a single frame's value: debris, the eighth stage,
    // gives 8 * 0.25 = 2.000 ms.
    const std::string first =
        "passes ms: stab 0.250 fields 0.500 hist 0.750 pre 1.000 state 1.250 main 1.500 blit 1.750 debris 2.000\n";
    EXPECT_EQ(printed(), first);

    // A stage that is not opened is not read, and adds nothing to its mean;
    // the second line starts from zero.
    for (int frame = 0; frame < 30; ++frame) drawFrame(timing, PassStage::Pre);
    EXPECT_EQ(printed(), first +
                             "passes ms: stab 0.250 fields 0.500 hist 0.750 pre 0.000 state 1.250 main 1.500 "
                             "blit 1.750 debris 2.000\n");
    // One batch of names has to serve all 60 frames.
    EXPECT_EQ(gpu.creates, 1);
    EXPECT_EQ(gpu.active, 0u) << "a query still runs after the report";
    for (const std::string& fault : gpu.faults) ADD_FAILURE() << fault;
}

// With timing off, even creating the queries counts as a failure, not just using them.
TEST_F(PassTimingTest, OffTouchesNoQueryAndPrintsNothing) {
    zt::diagnostics::PassTiming timing(false, gpu, out);
    for (int frame = 0; frame < 60; ++frame) drawFrame(timing);
    EXPECT_EQ(gpu.creates, 0);
    EXPECT_EQ(gpu.calls, 0);
    EXPECT_EQ(printed(), "");
}

// The process's own pass timing decides once, while the library loads, so
// each case runs in a child process with the environment it needs.
TEST(PassTimingProcess, SwitchedByTheVariableAsItWasAtLoad) {
    struct Case {
        const char* what;
        bool setAtLoad;
        bool setLate;
        int frames;
        size_t lines;
    };
    const Case cases[] = {
        {"29 frames", true, false, 29, 0},
        {"30 frames", true, false, 30, 1},
        {"60 frames", true, false, 60, 2},
        {"unset at load, set before the first frame", false, true, 60, 0},
    };
    const std::regex line(
        R"(^passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist \d+\.\d{3} pre \d+\.\d{3} state \d+\.\d{3} )"
        R"(main \d+\.\d{3} blit \d+\.\d{3} debris \d+\.\d{3}$)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            // The 14 characters include the equals sign, so a variable whose name merely starts
            // the same way is kept. Dropping the inherited entry lets the case alone decide
            // whether the child sees the variable.
            if (std::strncmp(*e, "FX_PASS_TIMES=", 14) != 0) environment.push_back(*e);
        }
        if (c.setAtLoad) environment.push_back("FX_PASS_TIMES=1");
        // The pointers are taken only once `environment` is complete, since a later push_back
        // could move the strings and leave them dangling.
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        // In the new process this path still leads to the test binary, so the child runs the same
        // code without knowing where it was built.
        std::string exe = "/proc/self/exe";
        std::string flag = kPassTimingChildFlag;
        std::string frames = std::to_string(c.frames);
        std::string late = "set-late";
        std::vector<char*> argv = {exe.data(), flag.data(), frames.data()};
        if (c.setLate) argv.push_back(late.data());
        argv.push_back(nullptr);

        TempDir temp;
        const std::string outPath = (temp.path() / "child.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Runs after the open above, so descriptor 1 joins the file already on descriptor 2 and
        // both share its offset.
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself, so errno is not consulted.
        ASSERT_EQ(spawned, 0) << std::strerror(spawned);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const std::string output = readFile(outPath);
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        std::vector<std::string> reported;
        // Other output, such as messages from the GL driver, is passed over; only lines that
        // mention passes are counted and matched.
        for (const std::string& l : ReadLines(outPath)) {
            if (l.find("passes") != std::string::npos) reported.push_back(l);
        }
        ASSERT_EQ(reported.size(), c.lines) << output;
        for (const std::string& l : reported) EXPECT_TRUE(std::regex_match(l, line)) << l;
    }
}

}  // namespace

namespace zt::diagtest {

// Exit codes tell the parent what went wrong: 2 for no context, 3 for a GL error, 4 for queries
// made although the variable came too late. The setenv here runs after the library has loaded,
// which is the point of the late case.
int RunPassTimingChild(int frames, bool setLate) {
    if (setLate) setenv("FX_PASS_TIMES", "1", 1);
    int code = 0;
    {
        std::string error;
        auto context = zt::host::GLContext::create(error);
        if (!context) {
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
            code = 2;
        } else {
            auto target = std::make_unique<zt::host::RenderTarget>(64, 64);
            for (int frame = 0; frame < frames; ++frame) {
                for (PassStage stage : kAllStages) {
                    // The stage is opened before the clear, so that the clear is the GPU work its
                    // query measures.
                    zt::diagnostics::passPoint(stage);
                    target->clear({0.1f, 0.2f, 0.3f, 1.0f});
                }
                zt::diagnostics::passReport();
            }
            GLenum glError = glGetError();
            if (glError != GL_NO_ERROR) {
                std::fprintf(stderr, "GL error 0x%04X\n", glError);
                code = 3;
            }
            if (setLate) {
                // Mesa hands out the lowest free name: 1 means none was made.
                GLuint query = 0;
                glGenQueries(1, &query);
                if (query != 1) {
                    std::fprintf(stderr, "queries were created: next name %u\n", query);
                    code = 4;
                }
            }
            // The target's GL objects go while the context still exists; the context follows at
            // the end of this block, before _exit, which runs no destructors.
            target.reset();
        }
    }
    // _exit does not flush stdio buffers, so without these calls the lines printed could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // Straight out: the parent judges the output, not the exit handlers.
    _exit(code);
}

}  // namespace zt::diagtest
