#include "tools/zt/sequence_pattern.h"

#include <cctype>

#include "tools/zt/cli_error.h"

namespace zt::cli {

bool SequencePattern::isPattern(const std::string& path) { return path.find('%') != std::string::npos; }

SequencePattern::SequencePattern(const std::string& text) : text_(text) {
    const auto bad = [&](const std::string& why) {
        return usageError("\"" + text + "\": " + why + " (a numbered file name looks like frames/%04d.png)");
    };
    bool converted = false;
    std::string* part = &prefix_;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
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
        if (j >= text.size() || text[j] != 'd' || digits.size() > 2) throw bad("the conversion must be %d or %0Nd");
        width_ = digits.empty() ? 0 : std::stoi(digits);
        converted = true;
        part = &suffix_;
        i = j;
    }
    if (!converted) throw bad("no %d conversion");
}

std::string SequencePattern::fileName(unsigned long number) const {
    std::string digits = std::to_string(number);
    const auto width = static_cast<size_t>(width_);
    if (digits.size() < width) digits.insert(0, std::string(width - digits.size(), zeros_ ? '0' : ' '));
    return prefix_ + digits + suffix_;
}

}  // namespace zt::cli
