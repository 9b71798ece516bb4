// Numbered file names and the picture conversions between files and the
// plugin's textures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zt/cli_error.h"
#include "tools/zt/frame.h"
#include "tools/zt/sequence_pattern.h"

namespace {

TEST(SequencePattern, ExpandsTheOneNumberConversion) {
    const struct {
        const char* pattern;
        unsigned long number;
        const char* name;
    } cases[] = {
        {"frames/%04d.png", 7, "frames/0007.png"},
        {"frames/%04d.png", 123456, "frames/123456.png"},
        {"%d.png", 12, "12.png"},
        {"f%3d.png", 5, "f  5.png"},
        {"100%%/%02d.png", 3, "100%/03.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zt::cli::SequencePattern(c.pattern).fileName(c.number), c.name) << c.pattern;
    }
}

// The text is user input: anything printf would read beyond one integer
// must be refused rather than passed on.
TEST(SequencePattern, RefusesEverythingButOneIntegerConversion) {
    for (const char* bad : {"%s.png", "%n.png", "%x.png", "%d%d.png", "%ld.png", "%*d.png", "%123d.png",
                            "%d/frame.png", "plain.png", "%"}) {
        EXPECT_THROW(zt::cli::SequencePattern{bad}, zt::cli::CliError) << bad;
    }
}

// Files hold straight alpha, top row first; the plugin gets premultiplied
// rows, bottom row first.
TEST(FrameConversion, PremultipliesAndFlipsOnTheWayInAndUndoesItOnTheWayOut) {
    const std::vector<uint8_t> file = {
        255, 0, 0, 255,      10, 20, 30, 0,     // top row: opaque red, transparent
        255, 255, 255, 128,  200, 100, 50, 51,  // bottom row: half white, faint orange
    };
    const zt::cli::Frame frame = zt::cli::frameFromStraight(file.data(), 2, 2);
    const std::vector<uint8_t> premultiplied = {
        128, 128, 128, 128,  40, 20, 10, 51,  // bottom row first
        255, 0, 0, 255,      0, 0, 0, 0,
    };
    EXPECT_EQ(frame.rgba, premultiplied);

    std::vector<uint8_t> back;
    zt::cli::straightFromFrame(frame, true, back);
    ASSERT_EQ(back.size(), file.size());
    // A transparent pixel has no colour left to recover.
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 128, 200, 100, 50, 51};
    EXPECT_EQ(back, expected);

    zt::cli::straightFromFrame(frame, false, back);
    const std::vector<uint8_t> overBlack = {255, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 255, 40, 20, 10, 255};
    EXPECT_EQ(back, overBlack);
}

TEST(FrameConversion, SideBySideKeepsRowsAligned) {
    zt::cli::Frame left(1, 2);
    zt::cli::Frame right(2, 2);
    left.rgba = {1, 1, 1, 1, 2, 2, 2, 2};
    right.rgba = {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
    const zt::cli::Frame both = zt::cli::sideBySide(left, right);
    ASSERT_EQ(both.width, 3);
    const std::vector<uint8_t> expected = {1, 1, 1, 1, 3, 3, 3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 5, 5, 5, 5, 6, 6, 6, 6};
    EXPECT_EQ(both.rgba, expected);
}

}  // namespace
