// Argument forms shared by the subcommands.
#pragma once

#include <string>

namespace zt::cli {

constexpr int kMaxSide = 8192;

struct Size {
    int width = 0;
    int height = 0;
};

// "1280x720" (sides 1 to kMaxSide); throws a usage CliError.
Size parseSize(const std::string& text);

// The file name's extension in lower case, with its dot: ".png".
std::string lowerExtension(const std::string& path);

// What a number option takes. The message of a value outside it says so in
// plain words: "--frames must be a whole number of at least 1, not "0"".
struct NumberRule {
    bool whole = false;
    double low = 0.0;
    bool lowIncluded = true;
    double high = 0.0;
    // Whether the high bound belongs in every message (0 to 1), or only in
    // that of a value beyond it (a sanity bound such as 1000 fps).
    bool highShown = false;
    // Whether the bounds belong in messages at all: not for a sanity bound
    // on a value that may be anything, such as a host time.
    bool boundsShown = true;
    const char* noun = "number";  // "number of seconds"
};

NumberRule wholeNumberFrom(long low, long high);
NumberRule numberAbove(double low, double high, const char* noun = "number");
NumberRule numberFrom(double low, double high, bool highShown, const char* noun = "number");
// Any number within a sanity bound, which messages name only when passed.
NumberRule anyNumber(double bound, const char* noun = "number");

// The value of `text` under `rule`; throws a usage CliError naming `option`.
double checkedNumber(const std::string& option, const std::string& text, const NumberRule& rule);

}  // namespace zt::cli
