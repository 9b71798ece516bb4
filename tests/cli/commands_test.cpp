// What zt answers to each way of calling it: the exit status and a text of
// the message, on standard output for help, on standard error (first line
// "zt: ...") for everything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tools/zt/cli_error.h"

namespace {

using zt::clitest::ScratchFolder;

enum class Stream { Out, Err };

// One row of the table: a command line and what must come back. The status must match exactly,
// while the text need only occur somewhere in the chosen stream.
struct CommandCase {
    std::vector<std::string> args;  // "@" starts a path inside the scratch folder
    int status;
    // Selects the stream that is searched. Err also makes the test demand the "zt: " prefix and an
    // empty standard output.
    Stream stream;
    // A piece of the message, not all of it. Where it spans a line break, as in "--output is
    // required\nRun 'zt help render'", it also pins that the hint follows directly on the next
    // line.
    const char* said;
};

constexpr int kOk = zt::cli::kExitSuccess;
constexpr int kUsage = zt::cli::kExitUsage;

// Labels a failing row. It gets the arguments before "@" is replaced, so the label reads the same
// on every run, for example "zt render --frames 0 -o @a.png"; an empty list gives just "zt".
// Arguments are joined without quotes, so this is for reading, not for pasting into a shell.
std::string shown(const std::vector<std::string>& args) {
    std::string s = "zt";
    for (const std::string& a : args) s += " " + a;
    return s;
}

TEST(Commands, EachAnswersWithItsStatusAndMessage) {
    const std::string pass = ZT_PASSTHROUGH_PATH;
    // Rows with kUsage are command lines refused for what they say; kExitFailure is expected where
    // the command line is well formed but a file is missing or standard input is empty. A new row
    // must leave the scratch folder empty, since the loop checks that for successful rows too.
    const std::vector<CommandCase> cases = {
        // Numbers out of range, in plain words.
        {{"render", "--frames", "0", "-o", "@a.png"}, kUsage, Stream::Err,
         "--frames must be a whole number of at least 1, not \"0\""},
        {{"render", "--frames", "2.5", "-o", "@a.png"}, kUsage, Stream::Err, "--frames must be a whole number"},
        {{"render", "--seconds", "0", "-o", "@a.png"}, kUsage, Stream::Err, "--seconds must be a number above 0"},
        {{"render", "--fps", "0", "-o", "@a.png"}, kUsage, Stream::Err, "--fps must be a number above 0, not \"0\""},
        {{"render", "--fps", "-5", "-o", "@a.png"}, kUsage, Stream::Err, "--fps must be a number above 0, not \"-5\""},
        {{"render", "--fps", "1e9", "-o", "@a.png"}, kUsage, Stream::Err, "above 0 and at most 1000"},
        {{"render", "--bpm", "0", "-o", "@a.png"}, kUsage, Stream::Err, "--bpm must be a number above 0"},
        {{"render", "--bar-phase", "1.5", "-o", "@a.png"}, kUsage, Stream::Err,
         "--bar-phase must be a number from 0 to 1"},
        {{"render", "--time", "nan", "-o", "@a.png"}, kUsage, Stream::Err, "--time must be a number of seconds, not"},
        {{"bench", "--frames", "0"}, kUsage, Stream::Err, "--frames must be a whole number of at least 1"},
        {{"bench", "--warmup", "-1"}, kUsage, Stream::Err, "--warmup must be a whole number of at least 0"},
        {{"check", "--frames", "0"}, kUsage, Stream::Err, "--frames must be a whole number of at least 1"},
        {{"check", "--warmup", "x"}, kUsage, Stream::Err, "--warmup must be a whole number of at least 0, not \"x\""},
        {{"render", "--size", "0x720", "-o", "@a.png"}, kUsage, Stream::Err, "\"0x720\" is not a size"},
        {{"bench", "--size", "8193x8"}, kUsage, Stream::Err, "each 1 to 8192"},
        {{"check", "--size", "1280"}, kUsage, Stream::Err, "\"1280\" is not a size"},
        {{"bench", "--scenario", "nope"}, kUsage, Stream::Err, "unknown scenario 'nope'"},
        // The parser's own errors, as zt's, pointing to help.
        {{"render"}, kUsage, Stream::Err, "--output is required\nRun 'zt help render'"},
        {{"render", "-o", "@a.png", "--frames"}, kUsage, Stream::Err, "--frames needs a value"},
        {{"render", "--fram", "3", "-o", "@a.png"}, kUsage, Stream::Err, "unknown option --fram; did you mean --frames"},
        {{"render", "-o", "@a.png", "extra"}, kUsage, Stream::Err, "unexpected argument \"extra\""},
        {{"render", "--frames", "2", "--seconds", "1", "-o", "@a.png"}, kUsage, Stream::Err,
         "--frames and --seconds cannot be given together"},
        {{"check", "--write-references", "@r", "--case", "x"}, kUsage, Stream::Err, "cannot be given together"},
        {{"list", "--frames", "2"}, kUsage, Stream::Err, "unknown option --frames\nRun 'zt help list'"},
        {{}, kUsage, Stream::Err, "check or help\nRun 'zt help'"},
        {{"list", "--plugin", "@none.so"}, zt::cli::kExitFailure, Stream::Err, "none.so: no such file"},
        {{"bench", "--baseline", "@none.so"}, zt::cli::kExitFailure, Stream::Err, "none.so: no such file"},
        {{"list", "--plugin", pass}, kOk, Stream::Out, "ZT Passthrough"},
        {{"list", "--set", "Material=3.5"}, kUsage, Stream::Err, "in whole steps"},
        {{"render", "--start", "-1", "-o", "@a.png"}, kUsage, Stream::Err,
         "--start must be a number of seconds of at least 0, not \"-1\""},
        // Standard input and output.
        {{"render", "--plugin", pass, "-o", "-"}, kUsage, Stream::Err, "say in what form with --format mov, mkv"},
        {{"render", "--plugin", pass, "-o", "-", "--format", "avi"}, kUsage, Stream::Err,
         "--format avi is not one zt writes"},
        {{"render", "--plugin", pass, "-o", "@a.png", "--format", "png"}, kUsage, Stream::Err,
         "--format is for -o -"},
        {{"render", "--plugin", pass, "-i", "-", "-o", "@a.png"}, zt::cli::kExitFailure, Stream::Err,
         "standard input is empty"},
        {{"render", "--plugin", pass, "-o", "@a.gif"}, kUsage, Stream::Err, "or - for standard output"},
        {{"render", "--plugin", pass, "-o", "@out/%02d.bmp"}, kUsage, Stream::Err, "numbered frames are written as PNG or JPEG"},
        // Commands and help.
        {{"rendr", "-o", "@a.png"}, kUsage, Stream::Err, "no command \"rendr\"; did you mean render?"},
        {{"lst"}, kUsage, Stream::Err, "did you mean list?"},
        {{"help", "rendr"}, kUsage, Stream::Err, "no command \"rendr\"; did you mean render?"},
        {{"help"}, kOk, Stream::Out, "Usage: zt [OPTIONS] SUBCOMMAND"},
        {{"help", "render"}, kOk, Stream::Out, "Usage: zt render [OPTIONS]"},
        {{"help", "check"}, kOk, Stream::Out, "--write-references"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(shown(c.args));
        // A new folder for each row keeps one row's leftovers from affecting the next, and lets
        // the check at the end simply ask for an empty folder.
        ScratchFolder folder;
        std::vector<std::string> args;
        // "@a.png" becomes the path of a.png in this row's folder, and "@out/%02d.bmp" keeps its
        // number conversion for zt to interpret. Everything else, such as "-1" or an empty
        // argument, goes through unchanged.
        for (const std::string& a : c.args) args.push_back(!a.empty() && a[0] == '@' ? folder / a.substr(1) : a);
        const zt::cli::RunResult r = zt::clitest::runTool(args);
        // EXPECT rather than ASSERT, so one failing row does not hide the results of the rows
        // after it. The error text is attached because it usually explains an unexpected status.
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string& text = c.stream == Stream::Out ? r.out : r.err;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        if (c.stream == Stream::Err) {
            // With position 0, rfind can match only at the very start, so a "zt: " further into
            // the text does not count.
            EXPECT_EQ(r.err.rfind("zt: ", 0), 0u) << r.err;
            // Someone piping the output must not receive error text as data.
            EXPECT_EQ(r.out, "");
        }
        // The listing includes folders, so a refused "@out/%02d.bmp" may not leave even an empty
        // "out" behind.
        EXPECT_TRUE(folder.contents().empty());
    }
}

// Help is the same however it is asked for.
TEST(Commands, HelpCommandSaysWhatHelpOptionSays) {
    // Each entry holds two argument lists: the help command first, then the option form that must
    // print the same.
    const std::vector<std::vector<std::string>> pairs[] = {
        {{"help"}, {"--help"}},
        {{"help", "render"}, {"render", "--help"}},
        {{"help", "bench"}, {"bench", "-h"}},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(shown(pair[0]));
        const zt::cli::RunResult a = zt::clitest::runTool(pair[0]);
        const zt::cli::RunResult b = zt::clitest::runTool(pair[1]);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
        // This compares the two forms only with each other; the wording for "help" and "help
        // render" is pinned by the rows of the table above.
        EXPECT_EQ(a.out, b.out);
    }
}

// zt-showcase answers --help and --version, and takes no mistyped option
// for the folder to write into.
TEST(Commands, ShowcaseAnswersHelpAndVersion) {
    const struct {
        const char* argument;
        int status;
        Stream stream;
        const char* said;
    } cases[] = {
        {"--help", kOk, Stream::Out, "usage: zt-showcase [--plugin PATH] OUT_DIR"},
        {"-h", kOk, Stream::Out, "--parameters"},
        {"--version", kOk, Stream::Out, "zt-showcase "},
        {"--hepl", kUsage, Stream::Err, "zt-showcase: unknown option --hepl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // Calls runCapture directly, because the runTool helpers put the zt program into the
        // argument list.
        const zt::cli::RunResult r = zt::cli::runCapture({ZT_SHOWCASE_PATH, c.argument});
        EXPECT_EQ(r.status, c.status) << r.err;
        // Both streams are printed on failure, so text that went to the wrong one is easy to spot.
        EXPECT_NE((c.stream == Stream::Out ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
        // The argument is a relative name, looked up in the test's working directory. Had "--hepl"
        // been taken for OUT_DIR, a folder of that name could appear there; one left from before
        // would fail this check as well.
        EXPECT_FALSE(std::filesystem::exists(c.argument));
    }
}

}  // namespace
