// What zt does its own way on Windows: child programs started from an
// argument vector (the C runtime's quoting, pipes, exit status, stopping),
// programs found on PATH, outputs staged and moved into place under names
// beyond the ANSI code page, and standard input and output as bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/footage.h"
#include "media/png_io.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/frame.h"
#include "tools/zt/inputs.h"
#include "tools/zt/outputs.h"
#include "tools/zt/subprocess.h"

namespace {

namespace fs = std::filesystem;
using zt::cli::ChildProcess;

// The probe's first argument picks what it does: args, copy, spew and sleep are used below, and a
// mode it does not know ends it with status 2.
const std::string kProbe = ZT_CHILD_PROBE_PATH;
const std::string kZt = ZT_TOOL_PATH;
const std::string kPassthrough = ZT_PASSTHROUGH_PATH;

// A fresh folder with a name beyond any single-byte code page, removed with
// its contents.
class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and clearing first drops what
    // an earlier process with the same id left. Within one process the name is the same each time,
    // so a second TempFolder alive at once would empty the first.
    TempFolder()
        : path_(fs::temp_directory_path() / fs::u8path("zt-\u65e5\u672c-" + std::to_string(GetCurrentProcessId()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code to fill, a file that cannot be deleted does not throw out of the
        // destructor, which would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Takes and gives UTF-8. Going through u8path matters because a plain std::string would be
    // read in the ANSI code page.
    std::string operator/(const std::string& name) const { return (path_ / fs::u8path(name)).u8string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Two hex digits make a byte: "6869" gives "hi". An odd last character is ignored, and an empty
// text gives an empty string.
std::string unhex(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// What the child saw, as the C runtime ('c') or CommandLineToArgvW ('s')
// split its command line.
std::vector<std::string> seenBy(const std::string& out, char parser) {
    std::vector<std::string> args;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // A line is the parser's letter, one separator and the argument in hex, so an empty
        // argument still counts as one. A '\r' left at the end by text mode is an odd character,
        // which unhex drops.
        if (line.size() >= 2 && line[0] == parser) args.push_back(unhex(line.substr(2)));
    }
    return args;
}

TEST(WindowsChild, ArgumentsArriveAsGivenThroughBothParsers) {
    // Backslashes are special to both parsers only before a quote. A path with spaces that ends in
    // one is the hard case: the argument needs quotes, and a single backslash would escape the
    // closing one.
    const std::vector<std::string> args = {
        "plain",
        "two words",
        "",
        "tab\there",
        "say \"hi\"",
        "\"",
        "trailing\\",
        "C:\\folder with space\\",
        "\\\\server\\share\\\"quoted\\\\\"",
        "back\\\\slashes\\\\",
        "-i",
        "file:C:\\clips\\caf\u00e9 \u65e5\u672c.mov",
        "100%",
        "a&b|c<d>e^f",
    };
    std::vector<std::string> argv = {kProbe, "args"};
    argv.insert(argv.end(), args.begin(), args.end());
    const zt::cli::RunResult r = zt::cli::runCapture(argv);
    // Checked first, so a probe that failed shows its own error text instead of a puzzling
    // difference between lists.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(seenBy(r.out, 'c'), args);
    EXPECT_EQ(seenBy(r.out, 's'), args);
}

TEST(WindowsChild, PipesCarryEverythingBothWaysAndTheStatusComesBack) {
    // More than any pipe holds, so writing and reading must overlap.
    std::string data(3 << 20, '\0');
    // The first 256 bytes hold every byte value, so a change to line ends or an early stop at a
    // control character would show. The second term shifts the pattern by one every 4099 bytes, so
    // lost or swapped blocks show too: byte 4099 is 22, where i * 7 alone gives 21.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4099);
    ChildProcess child({kProbe, "copy", "7"}, ChildProcess::Stream::Pipe, ChildProcess::Stream::Pipe,
                       ChildProcess::Stream::Null);
    bool written = false;
    std::thread writer([&] {
        written = child.writeIn(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        // The end of input lets the copying child finish; without it both sides would wait for
        // each other.
        child.closeIn();
    });
    // The 16 spare bytes make surplus output visible as a larger count; a buffer of the exact size
    // would hide it.
    std::string back(data.size() + 16, '\0');
    const size_t got = child.readOut(reinterpret_cast<uint8_t*>(&back[0]), back.size());
    // The writer sets a plain bool, so it may be read only after the join.
    writer.join();
    EXPECT_TRUE(written);
    back.resize(got);
    EXPECT_EQ(back.size(), data.size());
    // Compared as a bool, so a failure does not print megabytes of data.
    EXPECT_TRUE(back == data);
    EXPECT_EQ(child.wait(), 7);
}

TEST(WindowsChild, WritingToAChildThatEndedFailsInsteadOfEndingZt) {
    ChildProcess child({kProbe, "no such mode"}, ChildProcess::Stream::Pipe, ChildProcess::Stream::Null,
                       ChildProcess::Stream::Null);
    // Waiting first makes sure the child is gone before the write. A write to a living child could
    // land in the pipe's buffer and succeed.
    EXPECT_EQ(child.wait(), 2);
    const std::string data(1 << 20, 'x');
    EXPECT_FALSE(child.writeIn(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

TEST(WindowsChild, CaptureReadsBothOutputsWhileTheChildFillsThem) {
    // Reading one stream to its end before the other would hang here: the child would block on the
    // full pipe nobody reads. The letters 'o' and 'e' show that the two are not swapped.
    const zt::cli::RunResult r = zt::cli::runCapture({kProbe, "spew", "400000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(400000, 'o'));
    EXPECT_EQ(r.err, std::string(400000, 'e'));
}

TEST(WindowsChild, StopEndsARunningChildAsLinuxKillDoes) {
    ChildProcess child({kProbe, "sleep"}, ChildProcess::Stream::Null, ChildProcess::Stream::Pipe,
                       ChildProcess::Stream::Inherit);
    child.stop();
    // 137 is the status a shell reports for a program ended by SIGKILL, signal 9.
    EXPECT_EQ(child.wait(), 128 + 9);
    // Its end of the pipe closed with it.
    uint8_t byte = 0;
    EXPECT_EQ(child.readOut(&byte, 1), 0u);
}

TEST(WindowsChild, AProgramThatCannotStartIsAFailureNamingIt) {
    TempFolder folder;
    const std::string missing = folder / "none.exe";
    try {
        ChildProcess child({missing}, ChildProcess::Stream::Null, ChildProcess::Stream::Null,
                           ChildProcess::Stream::Null);
        ADD_FAILURE() << "started " << missing;
    } catch (const zt::cli::CliError& e) {
        EXPECT_EQ(e.code(), zt::cli::kExitFailure);
        // The whole path must be in the message, its characters beyond ASCII still in UTF-8.
        EXPECT_NE(std::string(e.what()).find("cannot start " + missing), std::string::npos) << e.what();
    }
}

// PATH holds folders separated by ';', some quoted; a program is an .exe.
TEST(WindowsFindProgram, SearchesPathsFoldersInOrderForTheExe) {
    TempFolder folder;
    fs::create_directories(fs::u8path(folder / "first"));
    fs::create_directories(fs::u8path(folder / "second dir"));
    // A folder under the program's name is no program.
    fs::create_directories(fs::u8path(folder / "first/tool.exe"));
    fs::copy_file(fs::u8path(kProbe), fs::u8path(folder / "second dir/tool.exe"));
    std::ofstream(fs::u8path(folder / "first/script")) << "not a program\n";
    const std::string tool = folder / "second dir/tool.exe";

    // The list starts with a folder that does not exist and an empty entry; the search has to pass
    // over both. The quotes around the last folder are not part of its name.
    const std::wstring path = fs::u8path(folder / "missing").wstring() + L";;" +
                              fs::u8path(folder / "first").wstring() + L";\"" +
                              fs::u8path(folder / "second dir").wstring() + L"\"";
    // Asked without a buffer, the call returns the length with the terminating null; the second
    // call returns it without, so the resize drops that null. A PATH of 100 characters gives 101,
    // then 100.
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring saved(size, L'\0');
    saved.resize(GetEnvironmentVariableW(L"PATH", &saved[0], size));
    SetEnvironmentVariableW(L"PATH", path.c_str());

    struct Case {
        std::string name;
        std::optional<std::string> found;
    };
    // A bare name is looked up on PATH, one with a folder is taken where it points, and both may
    // leave out the .exe. The folder first/tool.exe must be refused even when named in full. The
    // last bare name is absent from this PATH, whatever the machine has installed.
    const std::vector<Case> cases = {
        {"tool", tool},
        {"tool.exe", tool},
        {"TOOL", folder / "second dir/TOOL.exe"},
        {"script", std::nullopt},
        {"tool.bat", std::nullopt},
        {"ffmpeg", std::nullopt},
        {tool, tool},
        {folder / "second dir/tool", tool},
        {folder / "first/tool.exe", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> found = zt::cli::findProgram(c.name);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << found.value_or("");
        if (found) {
            // Compares the files themselves, so letter case and the kind of slash in the answer do
            // not matter.
            EXPECT_TRUE(fs::equivalent(fs::u8path(*found), fs::u8path(*c.found))) << *found;
        }
    }
    SetEnvironmentVariableW(L"PATH", saved.c_str());
}

zt::cli::Frame footage(double seconds) {
    return zt::cli::frameFromPicture(zt::media::footageFrame(16, 8, seconds));
}

// Pictures of different sizes give 256, one more than two 8-bit values can differ by, so they fail
// any tolerance used here.
int largestDifference(const zt::cli::Frame& a, const zt::cli::Frame& b) {
    int largest = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) largest = std::max(largest, std::abs(a.rgba[i] - b.rgba[i]));
    return a.rgba.size() == b.rgba.size() ? largest : 256;
}

// Lists folders as well as files, relative to the given one and with backslashes between, so a
// staged file or an empty folder left behind shows up.
std::set<std::string> contents(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(entry.path(), folder).u8string());
    }
    return names;
}

// Written whole under a hidden name and moved into place, replacing what was
// there; left unfinished, nothing stays, the folders made for it neither.
TEST(WindowsOutputs, PicturesReplaceTheTargetOrLeaveNothing) {
    TempFolder folder;
    const std::string target = folder / "caf\u00e9/\u65e5\u672c.png";
    const zt::cli::OutputRequest request{target, 16, 8, 25.0, "", false, -1, nullptr};
    // The figure walks: the two moments differ, and each reads back as
    // written (but for 8-bit rounding on the way through straight alpha).
    ASSERT_GT(largestDifference(footage(0.0), footage(1.0)), 1);
    // The second pass finds the first picture in place. Since the two differ by more than 1,
    // reading back the old one would fail the check.
    for (double seconds : {0.0, 1.0}) {
        std::unique_ptr<zt::cli::FrameSink> sink = zt::cli::openOutput(request);
        sink->write(footage(seconds));
        sink->commit();
        EXPECT_LE(largestDifference(zt::cli::readImage(target), footage(seconds)), 1) << seconds;
    }
    EXPECT_EQ(contents(folder.path()), (std::set<std::string>{"caf\u00e9", "caf\u00e9\\\u65e5\u672c.png"}));

    {
        std::unique_ptr<zt::cli::FrameSink> sink =
            zt::cli::openOutput({folder / "new/deeper/%02d.png", 16, 8, 25.0, "", false, -1, nullptr});
        // No commit follows, so the sink's destructor at the end of the block has to remove both
        // frames and the folders new and deeper.
        sink->write(footage(0.0));
        sink->write(footage(0.5));
    }
    EXPECT_EQ(contents(folder.path()), (std::set<std::string>{"caf\u00e9", "caf\u00e9\\\u65e5\u672c.png"}));
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A PNG from standard input to standard output through zt.exe comes out as
// the file it writes: in the C runtime's text mode the "\r\n" and "\n" of
// PNG's signature would change on the way.
TEST(WindowsStreams, PicturesPassStandardInputAndOutputAsBytes) {
    TempFolder folder;
    const std::string in = folder / "in.png";
    ASSERT_TRUE(zt::media::writePng(in, zt::media::footageFrame(16, 8, 0.0, zt::media::Background::Transparent)));
    // The run through files gives the reference that the piped runs are compared with.
    const zt::cli::RunResult file =
        zt::cli::runCapture({kZt, "render", "--plugin", kPassthrough, "-i", in, "-q", "-o", folder / "file.png"});
    ASSERT_EQ(file.status, 0) << file.err;

    for (const char* frames : {"1", "3"}) {
        SCOPED_TRACE(frames);
        ChildProcess zt({kZt, "render", "--plugin", kPassthrough, "-i", "-", "-o", "-", "--format", "png", "--frames",
                         frames, "-q"},
                        ChildProcess::Stream::Pipe, ChildProcess::Stream::Pipe, ChildProcess::Stream::Inherit);
        const std::string picture = bytesOf(in);
        // Input is written on its own thread while this one reads, so neither program waits on a
        // full pipe.
        std::thread writer([&] {
            zt.writeIn(reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
            zt.closeIn();
        });
        std::string out;
        uint8_t buffer[65536];
        // A count of 0 means zt closed its output; a smaller count than the buffer holds is just a
        // piece.
        for (size_t n; (n = zt.readOut(buffer, sizeof buffer)) > 0;) out.append(reinterpret_cast<char*>(buffer), n);
        writer.join();
        EXPECT_EQ(zt.wait(), 0);
        std::string expected;
        // One input picture is repeated for the frames asked for, and the PNGs follow each other
        // with nothing between: "3" expects the file three times over.
        for (int i = 0; i < std::stoi(frames); ++i) expected += bytesOf(folder / "file.png");
        EXPECT_EQ(out.size(), expected.size());
        EXPECT_TRUE(out == expected);
    }
}

TEST(WindowsInputs, WhatCannotBeReadIsSaidAsOnLinux) {
    TempFolder folder;
    struct Case {
        std::string path;
        std::string said;
    };
    const std::vector<Case> cases = {
        {folder / "none.png", "No such file or directory"},
        {folder.path().u8string(), "it is a folder"},
        {folder / "notes.jpg", "cannot read"},
    };
    // The cases hold just paths, so it is enough that this file exists before the loop opens it.
    std::ofstream(fs::u8path(folder / "notes.jpg")) << "not a picture\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            zt::cli::openInput(zt::cli::InputRequest{c.path});
            ADD_FAILURE() << "opened";
        } catch (const zt::cli::CliError& e) {
            EXPECT_EQ(e.code(), zt::cli::kExitFailure);
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
    // The folder is what counts: out.json itself does not exist in either call.
    EXPECT_NO_THROW(zt::cli::requireWritableFolder(folder / "out.json"));
    EXPECT_THROW(zt::cli::requireWritableFolder(folder / "missing/out.json"), zt::cli::CliError);
}

}  // namespace
