// What zt check lets through as another GPU's rounding and what it refuses
// as a different picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "tools/zt/check_cases.h"
#include "tools/zt/picture_compare.h"

namespace {

using zt::cli::Frame;

// Checks two measures of likeness on synthetic 100x100 frames, where 1% is 100 pixels.
// comparePictures judges pictures that should match in place, while pieceStatistics judges
// scattered pieces whose places may differ. The pictures under test are mostly altered copies of a
// reference, and within() gives the verdict against the shared tolerances. The cases lie on both
// sides of those tolerances, so changing a tolerance can turn a verdict here.
constexpr int kWidth = 100;
constexpr int kHeight = 100;

// An opaque, textured frame.
Frame textured() {
    // Red spans 40 to 136, green 60 to 112 and blue 80 to 110, which leaves room for small shifts
    // without clamping. Even +120 clamps only the reddest pixels, 256 to 255.
    Frame f(kWidth, kHeight);
    for (size_t i = 0; i < f.rgba.size(); i += 4) {
        const size_t pixel = i / 4;
        f.rgba[i] = static_cast<uint8_t>(40 + pixel % 97);
        f.rgba[i + 1] = static_cast<uint8_t>(60 + pixel % 53);
        f.rgba[i + 2] = static_cast<uint8_t>(80 + pixel % 31);
        f.rgba[i + 3] = 255;
    }
    return f;
}

// Adds `levels` to channel `channel` (4: every colour channel) of every
// `every`-th pixel, clamped.
Frame shifted(Frame f, int levels, size_t every, size_t channel = 4) {
    for (size_t i = 0; i < f.rgba.size(); i += 4 * every) {
        for (size_t c = 0; c < 3; ++c) {
            // The sum is an int and is clamped before it is narrowed; narrowing first would wrap a
            // bright value round to a dark one.
            if (channel == 4 || channel == c) f.rgba[i + c] = static_cast<uint8_t>(std::clamp(f.rgba[i + c] + levels, 0, 255));
        }
    }
    return f;
}

Frame noisy(Frame f) {
    // The fixed seed repeats the same noise on each run with a given standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-1, 1);
    for (size_t i = 0; i < f.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) f.rgba[i + c] = static_cast<uint8_t>(std::clamp(f.rgba[i + c] + step(random), 0, 255));
    }
    return f;
}

TEST(PictureCompare, RoundingPassesAndChangesOfThePictureFail) {
    const Frame reference = textured();
    struct Case {
        const char* what;
        Frame result;
        bool within;
    };
    // Of the 10,000 pixels, 20 flipped pass and 100 flipped fail; 400 that are five levels off
    // fail too, though half the picture one level darker passes.
    const std::vector<Case> cases = {
        {"the same picture", reference, true},
        {"every value a level up or down at random", noisy(reference), true},
        {"a few pixels flipped, as at a threshold", shifted(reference, 120, 500), true},
        {"red two levels brighter everywhere", shifted(reference, 2, 1, 0), false},
        {"every other pixel a level darker", shifted(reference, -1, 2), true},
        {"every pixel three levels brighter", shifted(reference, 3, 1), false},
        {"one pixel in 25 five levels off", shifted(reference, 5, 25), false},
        {"one pixel in 100 flipped", shifted(reference, 120, 100), false},
    };
    for (const Case& c : cases) {
        const zt::cli::PictureDifference d =
            zt::cli::comparePictures(c.result, reference, zt::cli::kPictureTolerance);
        EXPECT_EQ(d.within(zt::cli::kPictureTolerance), c.within)
            << c.what << ": " << d.describe(zt::cli::kPictureTolerance);
    }
}

TEST(PictureCompare, PixelsUnderTheMaskAreLeftOut) {
    const Frame reference = textured();
    const Frame result = shifted(reference, 100, 2);  // every other pixel flipped
    Frame mask(kWidth, kHeight);
    // Eight bytes are two pixels, so the red of pixels 0, 2, 4 and so on is set: exactly the ones
    // shifted above.
    for (size_t i = 0; i < mask.rgba.size(); i += 8) mask.rgba[i] = 255;
    const zt::cli::PictureDifference d =
        zt::cli::comparePictures(result, reference, zt::cli::kPictureTolerance, &mask);
    EXPECT_EQ(d.pixels, kWidth * kHeight / 2);
    // The 5,000 pixels left are untouched; a single shifted one among them would raise this to
    // 100.
    EXPECT_EQ(d.maxLevels, 0);
}

// A base picture with `count` 4x4 pieces of `colour` on it, laid out from
// `seed`.
Frame withPieces(const Frame& base, int count, std::array<uint8_t, 3> colour, int seed = 0) {
    Frame f = base;
    for (int k = seed; k < seed + count; ++k) {
        // Places repeat after 96 values of k, and within those no two pieces overlap, so 40 pieces
        // cover exactly 640 pixels. Seed 1000 starts where k = 40 would, clear of the first 40
        // places.
        const int x0 = (k * 37) % (kWidth - 4);
        const int y0 = (k * 53) % (kHeight - 4);
        for (int y = y0; y < y0 + 4; ++y) {
            for (int x = x0; x < x0 + 4; ++x) {
                uint8_t* p = &f.rgba[4 * (static_cast<size_t>(y) * kWidth + x)];
                for (size_t c = 0; c < 3; ++c) p[c] = colour[c];
                p[3] = 255;
            }
        }
    }
    return f;
}

TEST(PictureCompare, PiecesAreJudgedByHowMuchTheyCoverAndTheirColour) {
    Frame base(kWidth, kHeight);  // transparent around the subject, as the debris cases are
    const Frame reference = withPieces(base, 40, {230, 120, 30});
    struct Case {
        const char* what;
        Frame result;
        bool within;
    };
    // Against the reference's 640 pixels, 46 pieces cover 736 and pass, while 20 cover 320 and
    // fail. The blue case covers the same 640, so only colour can refuse it.
    const std::vector<Case> cases = {
        {"the same pieces", reference, true},
        {"as many pieces elsewhere", withPieces(base, 40, {230, 120, 30}, 1000), true},
        {"a few pieces more", withPieces(base, 46, {230, 120, 30}), true},
        {"half the pieces", withPieces(base, 20, {230, 120, 30}), false},
        {"no pieces", base, false},
        {"the same pieces in blue", withPieces(base, 40, {30, 120, 230}), false},
    };
    for (const Case& c : cases) {
        // The result comes first and the reference second, both measured against the same empty
        // base so that only the pieces count.
        const zt::cli::PieceDifference d{zt::cli::pieceStatistics(c.result, base),
                                         zt::cli::pieceStatistics(reference, base)};
        EXPECT_EQ(d.within(zt::cli::kPieceTolerance), c.within) << c.what << ": " << d.describe();
    }
}

}  // namespace
