/*
 * Exercises the performance log and the switch that turns it on, with a faked environment and
 * clock but real files and a real GL context. The switch tests call scanIfDue() with plain times
 * and look at enabled() and foundFolder(). The log tests put a marker or variable in place, let
 * drawFrame() step gNow through the frames, and then read perf.log back. Home, other candidates
 * and the working folder all lie under one TempDir, so searching that tree shows where a log was
 * written. gEnv and gNow are process-wide, so PerfLogTest resets both before each test.
 */
#include "diagnostics/perf_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "diag_support.h"
#include "host/gl_context.h"
#include "host/gl_textures.h"

namespace {

using namespace zt::diagtest;

// The default frame period, so five seconds hold about 150 frames.
constexpr double kFrame = 1.0 / 30.0;
// Matches 19 characters: ten of date, a space and eight of time. The tests that split a line cut
// it there.
constexpr char kStamp[] = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

// The switch alone: which folder wins, and how often the file system is
// looked at. No GL is needed for that.
class PerfSwitchTest : public ::testing::Test {
protected:
    // Only the path of the home is set here; the folder itself does not exist until a test makes
    // it, which lets tests cover a missing one.
    void SetUp() override {
        gEnv.clear();
        home = temp.path() / "home";
    }

    // The folder a marker in it would switch on, made on the way.
    std::string diagnostics(const fs::path& base, const char* under) {
        fs::path dir = base / under;
        fs::create_directories(dir);
        // The slash at the end lets callers append a file name directly, and matches the form
        // foundFolder() answers.
        return dir.string() + "/";
    }

    TempDir temp;
    fs::path home;
};

// Each case gets its own root and a new switch, so neither markers nor an earlier candidate list
// carry over. Where two markers exist, the expected winner is created last, so picking the first
// one made would fail.
TEST_F(PerfSwitchTest, CandidateOrderAndFxPerf) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;  // "@" stands for the temp folder
        std::vector<const char*> markersUnder;   // folders relative to the temp folder
        bool markerIsFolder;
        bool enabled;
        const char* folder;  // relative to the temp folder, "" for none
    };
    const Case cases[] = {
        {"nothing", {{"HOME", "@/home"}}, {}, false, false, ""},
        {"marker in Documents", {{"HOME", "@/home"}}, {"home/Documents/ZentFX"}, false, true,
         "home/Documents/ZentFX/"},
        {"marker that is a folder", {{"HOME", "@/home"}}, {"home/Documents/ZentFX"}, true, true,
         "home/Documents/ZentFX/"},
        {"Documents before OneDrive",
         {{"HOME", "@/home"}, {"OneDrive", "@/od"}},
         {"od/Documents/ZentFX", "home/Documents/ZentFX"}, false, true, "home/Documents/ZentFX/"},
        {"OneDrive alone", {{"HOME", "@/home"}, {"OneDrive", "@/od"}}, {"od/Documents/ZentFX"}, false, true,
         "od/Documents/ZentFX/"},
        {"USERPROFILE before PUBLIC",
         {{"USERPROFILE", "@/user"}, {"PUBLIC", "@/pub"}},
         {"pub/Documents/ZentFX", "user/Documents/ZentFX"}, false, true, "user/Documents/ZentFX/"},
        {"PUBLIC last", {{"HOME", "@/home"}, {"USERPROFILE", "@/user"}, {"PUBLIC", "@/pub"}},
         {"pub/Documents/ZentFX"}, false, true, "pub/Documents/ZentFX/"},
        {"XDG folder replaces HOME's", {{"HOME", "@/home"}, {"XDG_DOCUMENTS_DIR", "@/docs"}},
         {"home/Documents/ZentFX"}, false, false, ""},
        {"XDG folder", {{"HOME", "@/home"}, {"XDG_DOCUMENTS_DIR", "@/docs"}}, {"docs/ZentFX"}, false, true,
         "docs/ZentFX/"},
        {"FX_PERF, no marker: first candidate", {{"FX_PERF", "1"}, {"HOME", "@/home"}, {"OneDrive", "@/od"}}, {},
         false, true, "home/Documents/ZentFX/"},
        {"FX_PERF set to nothing still counts", {{"FX_PERF", ""}, {"HOME", "@/home"}}, {}, false, true,
         "home/Documents/ZentFX/"},
        {"FX_PERF, no candidate at all", {{"FX_PERF", "1"}}, {}, false, true, ""},
        {"empty HOME is no candidate", {{"FX_PERF", "1"}, {"HOME", ""}, {"PUBLIC", "@/pub"}}, {}, false, true,
         "pub/Documents/ZentFX/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const std::string base = root.path().string();
        gEnv.clear();
        for (const auto& [name, value] : c.env) {
            // With a root of /tmp/r, "@/home" becomes "/tmp/r/home". An empty value has no "@" and
            // stays empty, which the cases with empty variables need.
            gEnv[name] = value.rfind("@", 0) == 0 ? base + value.substr(1) : value;
        }
        for (const char* under : c.markersUnder) {
            fs::create_directories(root.path() / under);
            if (c.markerIsFolder) {
                fs::create_directory(root.path() / under / "perf_on");
            } else {
                touch(root.path() / under / "perf_on");
            }
        }
        zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
        // The first scan of a new switch has to happen even at time 0.
        perfSwitch.scanIfDue(0.0);
        EXPECT_EQ(perfSwitch.enabled(), c.enabled);
        // The expected folder already ends in a slash; an empty one means foundFolder() must be
        // empty, not the bare root.
        EXPECT_EQ(perfSwitch.foundFolder(), c.folder[0] ? base + "/" + c.folder : std::string());
    }
}

TEST_F(PerfSwitchTest, LooksEveryThreeSecondsAndAgainWhenTheClockGoesBack) {
    gEnv["HOME"] = home.string();
    const std::string folder = diagnostics(home, "Documents/ZentFX");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);

    // This look finds nothing and makes the next one due at 103.
    perfSwitch.scanIfDue(100.0);
    EXPECT_FALSE(perfSwitch.enabled());
    touch(folder + "perf_on");
    perfSwitch.scanIfDue(102.9);
    EXPECT_FALSE(perfSwitch.enabled()) << "looked again before 3 s";
    perfSwitch.scanIfDue(103.0);
    EXPECT_TRUE(perfSwitch.enabled());
    EXPECT_EQ(perfSwitch.foundFolder(), folder);

    // The look at 103 made the next one due at 106. Seen from 96 that is exactly 10 s ahead, so
    // the switch keeps waiting and stays on without its marker; seen from 50 it is 56 s ahead, so
    // it looks at once.
    fs::remove(folder + "perf_on");
    perfSwitch.scanIfDue(96.0);  // back a little: the next look is still 10 s or less away
    EXPECT_TRUE(perfSwitch.enabled());
    perfSwitch.scanIfDue(50.0);  // back a long way: waiting for the old time would freeze the switch
    EXPECT_FALSE(perfSwitch.enabled());
    EXPECT_EQ(perfSwitch.foundFolder(), "");
}

// A candidate list that came out empty is built again at the next scan, so
// an environment completed later is still seen.
TEST_F(PerfSwitchTest, EmptyCandidateListIsBuiltAgain) {
    // gEnv is empty here, HOME included: `home` is only a path until the test puts it into the
    // environment.
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    perfSwitch.scanIfDue(0.0);
    EXPECT_FALSE(perfSwitch.enabled());
    gEnv["HOME"] = home.string();
    touch(diagnostics(home, "Documents/ZentFX") + "perf_on");
    perfSwitch.scanIfDue(3.0);
    EXPECT_TRUE(perfSwitch.enabled());
}

// Instances in a GL context, driven frame by frame on the test's clock.
class PerfLogTest : public PerfSwitchTest {
protected:
    // The base class runs first because it clears gEnv, which would otherwise wipe the HOME set
    // below.
    void SetUp() override {
        PerfSwitchTest::SetUp();
        std::string error;
        context = zt::host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        target = std::make_unique<zt::host::RenderTarget>(128, 128);
        gEnv["HOME"] = home.string();
        gNow = 1000.0;
        cwd = temp.path() / "cwd";
        fs::create_directories(cwd);
        // Working inside the temporary folder keeps a log written to a relative path within reach
        // of FindAll and of the cleanup.
        workingDir = std::make_unique<WorkingDir>(cwd);
    }

    // The working directory is left before `temp` is removed, and the target is freed while its
    // context still exists.
    void TearDown() override {
        workingDir.reset();
        target.reset();
        context.reset();
    }

    // What one instance passes to frameEnd(): the size and scale that its line prints.
    struct View {
        zt::diagnostics::PerfLog* log;
        int width;
        int height;
        float scale;
    };

    // One frame of every instance: frame start, some GPU work, frame end
    // `cpu` seconds later; the next frame is due `period` after this one.
    void drawFrame(const std::vector<View>& views, double cpu = 0.004, double period = kFrame) {
        const double start = gNow;
        for (const View& v : views) {
            // Each instance starts at the same moment, so the time spent by one does not count in
            // the next one's frame. The clock moves on by `period` from the common start, not from
            // the last frame's end.
            gNow = start;
            v.log->frameStart();
            target->clear({0.2f, 0.4f, 0.6f, 1.0f});
            gNow = start + cpu;
            v.log->frameEnd(v.width, v.height, v.scale);
        }
        gNow = start + period;
    }

    // Starts frames as long as the clock is before `until`, so the last one may end slightly after
    // it.
    void runUntil(zt::diagnostics::PerfLog& log, double until) {
        while (gNow < until) drawFrame({{&log, 1920, 1080, 1.0f}});
    }

    fs::path LogFile() const { return home / "Documents/ZentFX/perf.log"; }

    std::unique_ptr<zt::host::GLContext> context;
    std::unique_ptr<zt::host::RenderTarget> target;
    fs::path cwd;
    std::unique_ptr<WorkingDir> workingDir;
};

// The longest wait for a first line is 3 s until the next look, 5 s for the window and one frame;
// the shortest is the window alone.
TEST_F(PerfLogTest, MarkerStartsLinesWithinEightSecondsAndRemovingItStopsThem) {
    const std::string folder = diagnostics(home, "Documents/ZentFX");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);

    runUntil(log, 1002.0);
    EXPECT_FALSE(log.on());
    const double markerAt = gNow;
    touch(folder + "perf_on");

    std::vector<double> lineTimes;  // when each line appeared
    auto runWatching = [&](double until) {
        while (gNow < until) {
            // Taken before drawFrame() moves the clock on, because a line appears at the frame's
            // end and not at the start of the next frame.
            const double frameEnd = gNow + 0.004;
            drawFrame({{&log, 1920, 1080, 1.0f}}, 0.004);
            while (ReadLines(LogFile()).size() > lineTimes.size()) lineTimes.push_back(frameEnd);
        }
    };
    runWatching(markerAt + 20.0);
    ASSERT_GE(lineTimes.size(), 2u);
    EXPECT_GE(lineTimes[0], markerAt + 5.0) << "a first line covers five seconds";
    EXPECT_LE(lineTimes[0], markerAt + 3.0 + 5.0 + kFrame);
    // A window closes at the first frame end past five seconds, so the gap between lines can vary
    // by a frame or so.
    for (size_t i = 1; i < lineTimes.size(); ++i) EXPECT_NEAR(lineTimes[i] - lineTimes[i - 1], 5.0, 2 * kFrame);

    const double removedAt = gNow;
    fs::remove(folder + "perf_on");
    // Fifteen seconds would hold three more lines if the removal went unnoticed.
    runWatching(removedAt + 15.0);
    EXPECT_FALSE(log.on());
    EXPECT_LE(lineTimes.back(), removedAt + 3.0 + kFrame) << "lines went on after the marker was removed";

    // The CPU time is exact because drawFrame() sets it to 4 ms. The GPU time is real and so
    // matched only by form, with a minus sign allowed for a window without samples.
    const std::regex line(std::string("^") + kStamp + "  " + kPluginName +
                          R"(   1920x1080  scale 100%   (29\.\d|30\.\d) fps  )"
                          R"(gpu +[-\d.]+ ms \(max +[\d.]+\)  cpu  4\.00 ms \(max  4\.00\)$)");
    for (const std::string& l : ReadLines(LogFile())) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

// The whole line, in a window whose only frame took the full five seconds:
// no GPU sample can have arrived yet.
TEST_F(PerfLogTest, WindowWithoutGpuSamplesAndHostsSlowerThanFiveSeconds) {
    touch(diagnostics(home, "Documents/ZentFX") + "perf_on");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);

    // Each frame ends at least 5 s after the one before.
    drawFrame({{&log, 1280, 720, 0.5f}}, 5.0, 11.0);
    // Waiting for the GPU makes this frame's query result available when the next frame starts.
    glFinish();
    drawFrame({{&log, 1280, 720, 0.5f}}, 0.25, 6.0);
    glFinish();
    drawFrame({{&log, 1280, 720, 0.5f}}, 0.25, 6.0);

    std::vector<std::string> lines = ReadLines(LogFile());
    ASSERT_EQ(lines.size(), 3u) << "one line per frame when frames are more than 5 s apart";
    const std::regex stamp(std::string("^") + kStamp + "$");
    EXPECT_TRUE(std::regex_match(lines[0].substr(0, 19), stamp)) << lines[0];
    // One frame in 5 s gives 0.2 fps, and -1.00 with a maximum of 0.00 is how a window without GPU
    // samples prints. The next window runs from 1005 to 1011.25 on the test's clock, 6.25 s, and
    // its 0.16 fps also rounds to 0.2.
    EXPECT_EQ(lines[0].substr(19), std::string("  ") + kPluginName +
                                       "   1280x720   scale  50%    0.2 fps  gpu  -1.00 ms (max   0.00)"
                                       "  cpu 5000.00 ms (max 5000.00)");
    // The first frame's GPU sample is collected at the next frame's start.
    const std::regex later(std::string("^") + kStamp + "  " + kPluginName +
                           R"(   1280x720   scale  50%    0\.2 fps  )"
                           R"(gpu +\d+\.\d\d ms \(max +\d+\.\d\d\)  cpu 250\.00 ms \(max 250\.00\)$)");
    EXPECT_TRUE(std::regex_match(lines[1], later)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], later)) << lines[2];
    EXPECT_EQ(readFile(LogFile()).back(), '\n');
    EXPECT_EQ(readFile(LogFile()).find('\r'), std::string::npos);
}

TEST_F(PerfLogTest, LineAveragesTheWindowsFrames) {
    gEnv["FX_PERF"] = "1";
    diagnostics(home, "Documents/ZentFX");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);

    // Frames a second apart; the sixth ends 5.003 s after the window began.
    for (double cpu : {0.002, 0.004, 0.003, 0.002, 0.004, 0.003}) {
        // The fifth frame ends at 4.004 s, too early for a line. With the sixth, the CPU mean is
        // 18 ms / 6 = 3.00 with a maximum of 4.00, and 6 frames / 5.003 s prints as 1.2 fps.
        drawFrame({{&log, 640, 360, 0.75f}}, cpu, 1.0);
        glFinish();
    }
    std::vector<std::string> lines = ReadLines(LogFile());
    ASSERT_EQ(lines.size(), 1u);
    const std::regex line(std::string("^") + kStamp + "  " + kPluginName +
                          R"(    640x360   scale  75%    1\.2 fps  )"
                          R"(gpu +(\d+\.\d\d) ms \(max +(\d+\.\d\d)\)  cpu  3\.00 ms \(max  4\.00\)$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, line)) << lines[0];
    // Real GPU times differ from run to run, so only their relation can be checked.
    EXPECT_LE(std::stod(match[1]), std::stod(match[2])) << "mean above max";
}

// Both logs share one switch but keep their own windows. Within 5.5 s each can close just one, and
// the different sizes show which instance wrote which line.
TEST_F(PerfLogTest, TwoInstancesWriteALineEachToTheSameFile) {
    touch(diagnostics(home, "Documents/ZentFX") + "perf_on");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog first(perfSwitch, FakeNow);
    zt::diagnostics::PerfLog second(perfSwitch, FakeNow);

    const double start = gNow;
    while (gNow < start + 5.5) drawFrame({{&first, 1920, 1080, 1.0f}, {&second, 800, 600, 0.5f}});
    std::vector<std::string> lines = ReadLines(LogFile());
    ASSERT_EQ(lines.size(), 2u);
    int big = 0, small = 0;
    for (const std::string& l : lines) {
        EXPECT_NE(l.find(std::string("  ") + kPluginName + "  "), std::string::npos) << l;
        big += l.find(" 1920x1080  scale 100%") != std::string::npos;
        small += l.find("  800x600   scale  50%") != std::string::npos;
    }
    EXPECT_EQ(big, 1);
    EXPECT_EQ(small, 1);
}

// Without a marker the first candidate alone counts: if its folder is missing, it is not created
// and no later candidate is tried. The working folder is used only when there is no candidate at
// all.
TEST_F(PerfLogTest, FxPerfWithoutMarkerWritesOnlyToTheFirstCandidate) {
    struct Case {
        const char* what;
        bool withHome;
        bool makeFirstFolder;
        bool withOneDrive;     // a later candidate, whose folder exists
        const char* expected;  // relative to the temp folder; "" for nowhere
    };
    const Case cases[] = {
        {"first candidate exists", true, true, true, "home/Documents/ZentFX/perf.log"},
        {"first candidate missing, a later one exists", true, false, true, ""},
        {"no candidate at all: the working folder", false, false, false, "cwd/perf.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gEnv.clear();
        gEnv["FX_PERF"] = "1";
        if (c.withOneDrive) gEnv["OneDrive"] = (temp.path() / "od").string();
        // Made in each case, so a log falling back to this folder would not fail to appear merely
        // for want of a folder.
        fs::create_directories(temp.path() / "od/Documents/ZentFX");
        if (c.withHome) gEnv["HOME"] = home.string();
        if (c.makeFirstFolder) diagnostics(home, "Documents/ZentFX");

        zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
        zt::diagnostics::PerfLog log(perfSwitch, FakeNow);
        OutputCapture output;
        runUntil(log, gNow + 11.0);
        // text() puts the real streams back before the comparison, so a failure message is not
        // captured as well.
        EXPECT_EQ(output.text(), "");
        log.release();

        std::vector<fs::path> written = FindAll(temp.path(), "perf.log");
        if (c.expected[0] == '\0') {
            // The message is only evaluated when the check fails, and then the list has a first
            // element.
            EXPECT_TRUE(written.empty()) << written.front();
        } else {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written.front(), temp.path() / c.expected);
            // Eleven seconds close two windows of five.
            EXPECT_EQ(ReadLines(written.front()).size(), 2u);
        }
        // The cases share one temporary folder, so a log left here would be found again by the
        // next search.
        fs::remove_all(home);
        fs::remove(cwd / "perf.log");
    }
}

// The folder exists and several looks fall within the 12 s, so only the missing marker keeps the
// log off.
TEST_F(PerfLogTest, OffCreatesNoQueriesAndNoFile) {
    diagnostics(home, "Documents/ZentFX");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);
    runUntil(log, gNow + 12.0);
    EXPECT_FALSE(log.on());
    EXPECT_TRUE(FindAll(temp.path(), "perf.log").empty());
    // Mesa hands out the lowest free name: 1 means no query was ever made.
    GLuint query = 0;
    glGenQueries(1, &query);
    EXPECT_EQ(query, 1u);
    glDeleteQueries(1, &query);
}

// Losing the context deletes the queries; the instance comes back on by
// itself in the next context, with queries of that context.
TEST_F(PerfLogTest, ReleaseThenNewContextResumesLogging) {
    touch(diagnostics(home, "Documents/ZentFX") + "perf_on");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);
    runUntil(log, gNow + 6.0);
    ASSERT_TRUE(log.on());
    ASSERT_EQ(ReadLines(LogFile()).size(), 1u);

    // Must come while the old context is still current, since the queries belong to it.
    log.release();
    EXPECT_FALSE(log.on());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    target.reset();
    context.reset();
    std::string error;
    context = zt::host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    target = std::make_unique<zt::host::RenderTarget>(128, 128);

    const double releasedAt = gNow;
    // Allows for the wait until the next look, 3 s, plus one frame.
    runUntil(log, releasedAt + 3.0 + kFrame);
    EXPECT_TRUE(log.on());
    // Wherever in those 3 s logging resumed, nine seconds leave time for exactly one more window:
    // the earliest second line would come after ten.
    runUntil(log, releasedAt + 9.0);
    EXPECT_EQ(ReadLines(LogFile()).size(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    log.release();
}

TEST_F(PerfLogTest, AwkwardFoldersNeitherCrashNorShowErrors) {
    struct Case {
        const char* what;
        std::string home;      // relative to the temp folder
        bool marker;           // else FX_PERF
        bool markerIsFolder;
        bool logIsFolder;      // "perf.log" cannot be opened
        bool zentFxIsFile;     // the diagnostics "folder" is a plain file
        bool makeFolder;
        bool written;
    };
    const std::string deep = [] {
        // Each added part is 201 characters with its slash, so the loop stops after 15 of them at
        // 4 + 15 * 201 = 3019. A part of 200 stays below Linux's limit of 255 for one name, and
        // the whole path below 4096.
        std::string path = "deep";
        while (path.size() < 3000) path += "/" + std::string(200, 'd');
        return path;
    }();
    const Case cases[] = {
        {"non-ASCII home", u8"h\u00f6me-\u65e5\u672c \u00e9", true, false, false, false, true, true},
        {"long home", deep, true, false, false, false, true, true},
        {"home longer than a path may be", std::string(5000, 'x'), false, false, false, false, false, false},
        {"perf_on is a folder", "h1", true, true, false, false, true, true},
        {"no Documents folder", "h2", false, false, false, false, false, false},
        {"ZentFX is a file", "h3", false, false, false, true, false, false},
        {"perf.log cannot be opened", "h4", true, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path caseHome = temp.path() / c.home;
        const fs::path folder = caseHome / "Documents/ZentFX";
        gEnv.clear();
        gEnv["HOME"] = caseHome.string();
        if (!c.marker) gEnv["FX_PERF"] = "1";
        if (c.makeFolder) fs::create_directories(folder);
        if (c.zentFxIsFile) {
            fs::create_directories(folder.parent_path());
            // Puts a plain file where the diagnostics folder is expected, so nothing can be
            // created beneath it.
            touch(folder);
        }
        if (c.marker) {
            if (c.markerIsFolder) {
                fs::create_directory(folder / "perf_on");
            } else {
                touch(folder / "perf_on");
            }
        }
        // A folder of that name makes opening the log for writing fail, even though its parent
        // folder is usable.
        if (c.logIsFolder) fs::create_directory(folder / "perf.log");

        zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
        zt::diagnostics::PerfLog log(perfSwitch, FakeNow);
        OutputCapture output;
        runUntil(log, gNow + 11.0);
        EXPECT_EQ(output.text(), "");
        log.release();

        std::vector<fs::path> logs = FindAll(temp.path(), "perf.log");
        if (c.written) {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs.front(), folder / "perf.log");
            EXPECT_EQ(ReadLines(logs.front()).size(), 2u);
        } else if (c.logIsFolder) {
            ASSERT_EQ(logs.size(), 1u);
            // FindAll reports folders too, so the one entry found must be the folder made above,
            // still in place and not replaced by a file.
            EXPECT_TRUE(fs::is_directory(logs.front()));
        } else {
            EXPECT_TRUE(logs.empty()) << logs.front();
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::error_code ignored;
        // Removes the whole tree from its first part, so "deep/ddd..." goes as "deep"; a name
        // without a slash is used whole. The error is ignored because the overlong name cannot
        // even be looked up.
        fs::remove_all(temp.path() / c.home.substr(0, c.home.find('/')), ignored);
    }
}

// A line that cannot be written still closes its window: once the file can
// be opened again, the next line comes five seconds later, not at once.
TEST_F(PerfLogTest, UnopenableLogStillClosesItsWindow) {
    const std::string folder = diagnostics(home, "Documents/ZentFX");
    touch(folder + "perf_on");
    fs::create_directory(LogFile());
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);
    const double start = gNow;
    // The first line falls due about 5 s after the start and fails because a folder is in the way,
    // so the next is due at about 10 s.
    runUntil(log, start + 7.0);
    fs::remove(LogFile());
    // Had the failed line left its window open, the file would appear with the first frame after 7
    // s.
    runUntil(log, start + 9.9);
    EXPECT_FALSE(fs::exists(LogFile())) << "the failed line's window was still open";
    runUntil(log, start + 10.1);
    EXPECT_EQ(ReadLines(LogFile()).size(), 1u);
}

// The clock is monotonic in a real host; one that jumps back anyway must not
// break the log, and removing the marker must still stop it.
TEST_F(PerfLogTest, ClockGoingBackNeitherCrashesNorKeepsLogging) {
    const std::string folder = diagnostics(home, "Documents/ZentFX");
    touch(folder + "perf_on");
    zt::diagnostics::PerfSwitch perfSwitch(FakeGetEnv);
    zt::diagnostics::PerfLog log(perfSwitch, FakeNow);
    runUntil(log, gNow + 6.0);
    ASSERT_EQ(ReadLines(LogFile()).size(), 1u);

    OutputCapture output;
    log.frameStart();
    // The frame now ends 30 s before it began, so both its CPU time and the window's length come
    // out negative.
    gNow -= 30.0;  // in the middle of a frame
    log.frameEnd(1920, 1080, 1.0f);
    fs::remove(folder + "perf_on");
    // 45 s carry the clock about 15 s past the point it jumped back from, so a look or a line
    // still waiting for the old time would also come due.
    runUntil(log, gNow + 45.0);
    EXPECT_EQ(output.text(), "");

    EXPECT_FALSE(log.on());
    // At most the one line that was already due when the marker went.
    EXPECT_LE(ReadLines(LogFile()).size(), 2u);
    EXPECT_EQ(FindAll(temp.path(), "perf.log").size(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
