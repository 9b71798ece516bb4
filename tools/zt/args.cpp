/*
 * Turns option text into checked values (sizes, numbers, file extensions) and words the usage
 * errors for text it refuses. The small rule builders fill a NumberRule, and checkedNumber parses
 * against it, asking ruleText for the wording only when a value fails. Nothing here keeps state
 * between calls.
 */
#include "tools/zt/args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tools/zt/cli_error.h"

namespace zt::cli {
namespace {

// All digits, no sign, no spaces.
bool side(const std::string& text, int& value) {
    // At most five characters keeps atoi inside int, as its result on overflow is undefined. A
    // leading zero still passes: "01280" gives 1280, while "99999" is left to the range test.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    value = std::atoi(text.c_str());
    return value >= 1 && value <= kMaxSide;
}

std::string plain(double v) {
    std::ostringstream s;
    s.precision(12);
    s << v;
    return s.str();
}

// With low 1 and high 100 this gives "number of at least 1", or "number from 1 to 100" with the
// high bound. An excluded low of 0 gives "number above 0 and at most 100".
std::string ruleText(const NumberRule& r, bool withHigh) {
    const std::string noun = std::string(r.whole ? "whole " : "") + r.noun;
    if (!r.boundsShown && !withHigh) return noun;
    if (withHigh && r.lowIncluded) return noun + " from " + plain(r.low) + " to " + plain(r.high);
    const std::string low = r.lowIncluded ? "of at least " + plain(r.low) : "above " + plain(r.low);
    return noun + " " + low + (withHigh ? " and at most " + plain(r.high) : "");
}

}  // namespace

Size parseSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    Size s;
    // The split is at the first x, so in "1280x720x2" the height text is "720x2", which fails on
    // its x.
    if (x == std::string::npos || !side(text.substr(0, x), s.width) || !side(text.substr(x + 1), s.height)) {
        throw usageError("\"" + text + "\" is not a size: give WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxSide) +
                         ", such as 1280x720");
    }
    return s;
}

std::string lowerExtension(const std::string& path) {
    std::string e = std::filesystem::u8path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

NumberRule wholeNumberFrom(long low, long high) {
    NumberRule r;
    r.whole = true;
    r.low = static_cast<double>(low);
    r.high = static_cast<double>(high);
    return r;
}

NumberRule numberAbove(double low, double high, const char* noun) {
    NumberRule r;
    r.low = low;
    r.lowIncluded = false;
    r.high = high;
    r.noun = noun;
    return r;
}

NumberRule numberFrom(double low, double high, bool highShown, const char* noun) {
    NumberRule r;
    r.low = low;
    r.high = high;
    r.highShown = highShown;
    r.noun = noun;
    return r;
}

NumberRule anyNumber(double bound, const char* noun) {
    NumberRule r = numberFrom(-bound, bound, false, noun);
    r.boundsShown = false;
    return r;
}

double checkedNumber(const std::string& option, const std::string& text, const NumberRule& r) {
    double v = 0.0;
    bool read = false;
    // strtol and strtod skip leading white space, so it has to be refused before they run.
    if (!text.empty() && !std::isspace(static_cast<unsigned char>(text[0]))) {
        char* end = nullptr;
        errno = 0;
        if (r.whole) {
            const long n = std::strtol(text.c_str(), &end, 10);
            v = static_cast<double>(n);
        } else {
            v = std::strtod(text.c_str(), &end);
        }
        // The end test refuses trailing text such as "12px"; isfinite refuses "inf" and "nan",
        // which strtod accepts.
        read = end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(v);
    }
    // Decides whether the message names the high bound. With hidden bounds a value below the low
    // one counts as well: under a bound of 100, -200 is answered with "from -100 to 100".
    const bool beyond = read && (v > r.high || (!r.boundsShown && v < r.low));
    if (!read || beyond || v < r.low || (!r.lowIncluded && v == r.low)) {
        throw usageError(option + " must be a " + ruleText(r, r.highShown || beyond) + ", not \"" + text + "\"");
    }
    return v;
}

}  // namespace zt::cli
