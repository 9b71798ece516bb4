// A numbered file name such as frames/%04d.png: exactly one integer
// conversion (%d, %Nd or %0Nd) in the file name, %% for a percent sign.
// Expanded here and never handed to printf, since the text is user input.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zt::cli {

class SequencePattern {
public:
    // Any '%' makes a path a pattern (or a mistake to report).
    static bool isPattern(const std::string& path);
    // Throws a usage CliError that says what is wrong with `text`.
    explicit SequencePattern(const std::string& text);

    std::string fileName(unsigned long number) const;
    // The number `path` stands for, when it is one of the pattern's names.
    std::optional<unsigned long> numberOf(const std::string& path) const;
    // The numbers of the files of the pattern that exist now, ascending.
    std::vector<unsigned long> existingNumbers() const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string prefix_;
    std::string suffix_;
    int width_ = 0;
    bool zeros_ = false;
};

}  // namespace zt::cli
