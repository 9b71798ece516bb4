// Whether a frame drawn on this GPU is the picture drawn where the
// references were made. GPUs differ in filtering weights, in the last bits of
// their maths and in how they round to 8 bits, so a correct driver moves most
// pixels by a level or two and flips the few that sit on a threshold; what
// these comparisons refuse is a picture that is brighter, shifted or
// recoloured as a whole or over a region.
#pragma once

#include <array>
#include <string>

#include "tools/zt/frame.h"

namespace zt::cli {

// Channel differences are in 8-bit levels (1/255).
struct Tolerance {
    int nearLevels;      // a pixel differing by at most this in every channel is the same
    double offShare;     // at most this share of pixels may differ by more
    int flipLevels;      // a pixel beyond this has flipped, not drifted
    double flipShare;    // at most this share of pixels may flip
    double meanLevels;   // the mean of every pixel's largest channel difference
    double biasLevels;   // the mean signed difference of each channel: rounding goes both ways, a change one
};

struct PictureDifference {
    int pixels = 0;          // compared
    double offShare = 0.0;   // share beyond nearLevels
    double flipShare = 0.0;  // share beyond flipLevels
    double meanLevels = 0.0;
    double biasLevels = 0.0;  // the channel's whose mean signed difference is largest, signed
    int maxLevels = 0;

    bool within(const Tolerance& t) const;
    // What is beyond the tolerance, or the largest share when nothing is.
    std::string describe(const Tolerance& t) const;
};

// Both frames must have the same size. Pixels where `skip` is set (a frame of
// the same size whose pixels are non-zero, or null) are left out.
PictureDifference comparePictures(const Frame& result, const Frame& reference, const Tolerance& tolerance,
                                  const Frame* skip = nullptr);

// The debris drawn over a picture, told apart from the same picture drawn
// without it (`base`): the share of the frame where it changes a pixel by
// more than kPieceLevels, the colour it adds, and how that colour divides
// between red, green and blue.
constexpr int kPieceLevels = 16;
struct PieceStatistics {
    double coverage = 0.0;
    std::array<double, 4> added{};    // mean over the frame of picture - base, premultiplied RGBA, levels
    std::array<double, 3> balance{};  // each colour channel's share of the added colour
};
PieceStatistics pieceStatistics(const Frame& picture, const Frame& base);
// Non-zero where either frame has a piece over `base`.
Frame pieceMask(const Frame& a, const Frame& b, const Frame& base);

// How far the pieces of two renders of one simulation may differ: the
// simulation amplifies float differences frame after frame, so where single
// pieces land is not compared, only how much they cover, how much colour
// they add and what colour it is.
struct PieceTolerance {
    double ratio;          // larger over smaller, for the coverage and the added alpha
    double coverageSlack;  // coverages within this of each other always pass
    double balance;        // largest difference of a channel's share
};
struct PieceDifference {
    PieceStatistics result;
    PieceStatistics reference;
    bool within(const PieceTolerance& t) const;
    std::string describe() const;
};

// The result and reference side by side would hide small errors; this shows
// each pixel's difference eight times amplified, opaque.
Frame differencePicture(const Frame& result, const Frame& reference);

}  // namespace zt::cli
