// What a user sees when something is wrong: a clear message, a non-zero
// exit status, and no output file, whole or partial, left behind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "media/footage.h"
#include "media/png_io.h"
#include "tools/zt/cli_error.h"

namespace {

using zt::clitest::ScratchFolder;

// The temporary stream is closed at the end of the statement, so the whole text is in the file
// before zt is started.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// One failing command line. The first member only labels the row in the trace; the message must
// contain "said" and the status must match exactly.
struct ErrorCase {
    const char* what;
    std::vector<std::string> args;  // "@" starts a path inside the scratch folder
    int status;
    const char* said;         // part of the message on standard error
    // Defaults to false so that only the rows about a missing ffmpeg need to mention it.
    bool noFfmpeg = false;    // run with a PATH that holds no ffmpeg
};

// Replaces a leading "@" with the scratch folder: "@seq/%02d.png" becomes seq/%02d.png below it,
// the conversion left for zt to fill in. Absolute paths such as /proc/zt-cli/out.png stay as they
// are, as do empty arguments.
std::vector<std::string> expand(const std::vector<std::string>& args, const ScratchFolder& folder) {
    std::vector<std::string> out;
    for (const std::string& a : args) out.push_back(!a.empty() && a[0] == '@' ? folder / a.substr(1) : a);
    return out;
}

TEST(Errors, EachFailsClearlyAndLeavesNoOutput) {
    const std::string pass = ZT_PASSTHROUGH_PATH;
    // The /proc rows rely on that file system refusing new folders even to root, where permission
    // bits on an ordinary folder would not stop the run.
    const std::vector<ErrorCase> cases = {
        {"missing library", {"list", "--plugin", "@none.so"}, zt::cli::kExitFailure, "cannot load"},
        {"text file as library", {"render", "--plugin", "@notes.txt", "-o", "@out.png"}, zt::cli::kExitFailure,
         "not an FFGL plugin library"},
        {"library without plugMain", {"render", "--plugin", ZT_NOT_A_PLUGIN_PATH, "-o", "@out.png"},
         zt::cli::kExitFailure, "does not export plugMain"},
        {"unknown parameter", {"render", "--size", "96x8", "--set", "Hue Tp=0.2", "-o", "@out.png"},
         zt::cli::kExitUsage, "did you mean \"Hue Top\""},
        {"unknown label", {"render", "--size", "96x8", "--set", "Material=Sprks", "-o", "@out/%02d.png"},
         zt::cli::kExitUsage, "did you mean \"Sparks\""},
        {"not a number", {"render", "--size", "96x8", "--ramp", "Haze=0:lots", "-o", "@out.mov"}, zt::cli::kExitUsage,
         "not a number"},
        {"missing input", {"render", "--plugin", pass, "-i", "@none.png", "-o", "@out.png"}, zt::cli::kExitFailure,
         "cannot read"},
        {"corrupt picture", {"render", "--plugin", pass, "-i", "@notes.png", "-o", "@out.png"}, zt::cli::kExitFailure,
         "cannot read"},
        {"corrupt video", {"render", "--plugin", pass, "-i", "@notes.mov", "-o", "@out.mov"}, zt::cli::kExitFailure,
         "as a picture or video"},
        {"unreadable frame mid-sequence", {"render", "--plugin", pass, "-i", "@seq/%02d.png", "-o", "@out/%02d.png"},
         zt::cli::kExitFailure, "02.png"},
        {"unreadable frame mid-sequence into video",
         {"render", "--plugin", pass, "-i", "@seq/%02d.png", "-o", "@out/clip.mkv"}, zt::cli::kExitFailure, "02.png"},
        {"no ffmpeg for video out", {"render", "--plugin", pass, "--size", "16x16", "-o", "@out.mov"},
         zt::cli::kExitFailure, "apt-get install ffmpeg", true},
        {"no ffmpeg for video in", {"render", "--plugin", pass, "-i", "@notes.mov", "-o", "@out.png"},
         zt::cli::kExitFailure, "apt-get install ffmpeg", true},
        {"output under a file", {"render", "--plugin", pass, "--size", "16x16", "-o", "@notes.txt/out.png"},
         zt::cli::kExitFailure, "not a folder"},
        {"output folder not writable", {"render", "--plugin", pass, "--size", "16x16", "-o", "/proc/zt-cli/out.png"},
         zt::cli::kExitFailure, "cannot create folder"},
        {"json folder not writable", {"bench", "--plugin", pass, "--size", "16x16", "--frames", "1", "--json",
                                      "/proc/zt-cli/b.json"},
         zt::cli::kExitFailure, "cannot write to folder"},
        {"video format we do not write", {"render", "--plugin", pass, "-o", "@out.avi"}, zt::cli::kExitUsage,
         "cannot tell what to write"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        // The same kind of plain text under three extensions sends zt down its library, picture
        // and video reading. notes.txt doubles as the plain file that "@notes.txt/out.png" wrongly
        // uses as a folder.
        writeText(folder / "notes.txt", "not a plugin\n");
        writeText(folder / "notes.png", "not a picture\n");
        writeText(folder / "notes.mov", "not a video\n");
        // Frames 00 and 01 are valid 16x16 pictures and 02 is not, so the sequence starts well and
        // breaks on its third frame. That makes the two mid-sequence rows check that output
        // already begun is removed, and that the message names 02.png.
        std::filesystem::create_directory(folder / "seq");
        for (const char* name : {"00.png", "01.png"}) {
            ASSERT_TRUE(
                zt::media::writePng(folder / ("seq/" + std::string(name)), zt::media::footageFrame(16, 16, 0.0)));
        }
        writeText(folder / "seq/02.png", "truncated\n");
        // Must come after the last fixture is written and before zt runs, or the fixtures
        // themselves would count as leftovers.
        const std::set<std::string> before = folder.contents();

        // The scratch folder holds no programs, so using it as the whole PATH makes ffmpeg
        // impossible to find. It is a named string because runTool takes a pointer; the other rows
        // pass null and keep the inherited PATH.
        const std::string emptyPath = folder.path().string();
        const zt::cli::RunResult r = zt::clitest::runTool(expand(c.args, folder), c.noFfmpeg ? &emptyPath : nullptr);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Matches only at position 0, so the message has to open with the program's name.
        EXPECT_EQ(r.err.rfind("zt: ", 0), 0u) << r.err;
        // Compares names, not file contents: any added or missing file or folder fails, including
        // an "out" folder created for the output and left empty.
        EXPECT_EQ(folder.contents(), before);
    }
}

}  // namespace
