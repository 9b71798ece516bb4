/*
 * Splits a numbered file name into the text before the number, the text after it and the number's
 * padding, then goes both ways between numbers and names. The constructor does all the checking,
 * so the other methods can rely on exactly one conversion. existingNumbers() lists the folder and
 * puts each name through numberOf(), which accepts only what fileName() would produce.
 */
#include "tools/zt/sequence_pattern.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/zt/cli_error.h"

namespace zt::cli {

bool SequencePattern::isPattern(const std::string& path) { return path.find('%') != std::string::npos; }

SequencePattern::SequencePattern(const std::string& text) : text_(text) {
    const auto bad = [&](const std::string& why) {
        return usageError("\"" + text + "\": " + why + " (a numbered file name looks like frames/%04d.png)");
    };
    bool converted = false;
    // Literal text goes to the prefix until the conversion is met, then to the suffix.
    std::string* part = &prefix_;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // A slash after the number would make the folder vary, while existingNumbers()
            // searches one fixed folder.
            if (text[i] == '/' && converted) throw bad("the number must be in the file name, not a folder");
            *part += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        if (converted) throw bad("only one number conversion is allowed");
        size_t j = i + 1;
        zeros_ = j < text.size() && text[j] == '0';
        std::string digits;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) digits += text[j++];
        // At most two digits, a leading 0 included, which also keeps stoi within range.
        if (j >= text.size() || text[j] != 'd' || digits.size() > 2) throw bad("the conversion must be %d or %0Nd");
        width_ = digits.empty() ? 0 : std::stoi(digits);
        converted = true;
        part = &suffix_;
        // Stops on the 'd'; the loop's ++i then steps past it.
        i = j;
    }
    if (!converted) throw bad("no %d conversion");
}

std::string SequencePattern::fileName(unsigned long number) const {
    std::string digits = std::to_string(number);
    const auto width = static_cast<size_t>(width_);
    // The width is a minimum: with %04d, 7 becomes 0007 and 12345 stays whole.
    if (digits.size() < width) digits.insert(0, std::string(width - digits.size(), zeros_ ? '0' : ' '));
    return prefix_ + digits + suffix_;
}

std::optional<unsigned long> SequencePattern::numberOf(const std::string& path) const {
    // The length test demands at least one character between prefix and suffix and keeps the two
    // from overlapping in a short path.
    if (path.size() <= prefix_.size() + suffix_.size() || path.compare(0, prefix_.size(), prefix_) != 0 ||
        path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) != 0) {
        return std::nullopt;
    }
    const std::string middle = path.substr(prefix_.size(), path.size() - prefix_.size() - suffix_.size());
    const auto digits = middle.find_first_not_of(' ');
    // Skips the spaces that %4d pads with. Nine digits at most keep the number below 2^32, so
    // stoul cannot overflow even where unsigned long has 32 bits.
    if (digits == std::string::npos || middle.size() - digits > 9) return std::nullopt;
    for (size_t i = digits; i < middle.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(middle[i]))) return std::nullopt;
    }
    const unsigned long number = std::stoul(middle.substr(digits));
    // One name per number: "7.png" is not %02d's "07.png".
    if (fileName(number) != path) return std::nullopt;
    return number;
}

std::vector<unsigned long> SequencePattern::existingNumbers() const {
    namespace fs = std::filesystem;
    // The folder part of the prefix, as typed, so names compare as typed.
    const auto slash = prefix_.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : prefix_.substr(0, slash + 1);
    std::vector<unsigned long> numbers;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets `ec`, and the result is empty rather than
    // an exception.
    for (fs::directory_iterator it(fs::u8path(folder.empty() ? "." : folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Kept apart from `ec`, so an entry whose type cannot be read is skipped without ending
        // the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (const auto n = numberOf(folder + it->path().filename().u8string())) numbers.push_back(*n);
    }
    // Directory iteration has no set order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace zt::cli
