/*
 * Compares RGBA frames of equal size, either pixel by pixel or through totals of what was drawn
 * over a base picture. comparePictures reduces the differences to shares and means, which
 * PictureDifference::within holds against a Tolerance and describe puts into words.
 * pieceStatistics sums up one render at a time, so PieceDifference compares amounts and not
 * positions. pieceMask marks the pieces of two renders, and its frame can serve as `skip` in
 * comparePictures to judge the rest. Frames of different size throw before a pixel is read.
 */
#include "tools/zt/picture_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zt::cli {
namespace {

// The largest channel difference of pixel `i`, in levels.
int pixelDifference(const Frame& a, const Frame& b, size_t i) {
    int d = 0;
    for (size_t c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a.rgba[4 * i + c]) - int(b.rgba[4 * i + c])));
    return d;
}

void requireSameSize(const Frame& a, const Frame& b) {
    if (a.width != b.width || a.height != b.height) throw std::invalid_argument("compared frames differ in size");
}

std::string percent(double share) {
    char text[32];
    // The share is a fraction of 1, so 0.0125 gives "1.25%".
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * share);
    return text;
}

}  // namespace

// A value equal to its limit passes. The bias is signed, so its size is what counts.
bool PictureDifference::within(const Tolerance& t) const {
    return offShare <= t.offShare && flipShare <= t.flipShare && meanLevels <= t.meanLevels &&
           std::fabs(biasLevels) <= t.biasLevels;
}

// Tests the limits in the same order as within and names the first one passed, so a picture may
// exceed more than the text says. When within holds, the last branch gives a summary.
std::string PictureDifference::describe(const Tolerance& t) const {
    char text[160];
    if (offShare > t.offShare) {
        std::snprintf(text, sizeof text, "%s of pixels off by more than %d/255 (at most %s)", percent(offShare).c_str(),
                      t.nearLevels, percent(t.offShare).c_str());
    } else if (flipShare > t.flipShare) {
        std::snprintf(text, sizeof text, "%s of pixels off by more than %d/255 (at most %s)",
                      percent(flipShare).c_str(), t.flipLevels, percent(t.flipShare).c_str());
    } else if (meanLevels > t.meanLevels) {
        std::snprintf(text, sizeof text, "pixels off by %.2f/255 on average (at most %.2f)", meanLevels, t.meanLevels);
    } else if (std::fabs(biasLevels) > t.biasLevels) {
        std::snprintf(text, sizeof text, "a channel %s by %.2f/255 on average (at most %.2f either way)",
                      biasLevels > 0.0 ? "brighter" : "darker", std::fabs(biasLevels), t.biasLevels);
    } else {
        std::snprintf(text, sizeof text, "%s of pixels off by more than %d/255, mean %.2f/255, largest %d/255",
                      percent(offShare).c_str(), t.nearLevels, meanLevels, maxLevels);
    }
    return text;
}

PictureDifference comparePictures(const Frame& result, const Frame& reference, const Tolerance& tolerance,
                                  const Frame* skip) {
    requireSameSize(result, reference);
    if (skip != nullptr) requireSameSize(result, *skip);
    PictureDifference d;
    long off = 0;
    long flipped = 0;
    double sum = 0.0;
    double signedSum[4] = {0.0, 0.0, 0.0, 0.0};
    const size_t n = static_cast<size_t>(result.width) * static_cast<size_t>(result.height);
    for (size_t i = 0; i < n; ++i) {
        // The first channel alone is read, the one pieceMask sets. Skipped pixels are not counted
        // in d.pixels, so the shares and means cover just the compared ones.
        if (skip != nullptr && skip->rgba[4 * i] != 0) continue;
        const int levels = pixelDifference(result, reference, i);
        ++d.pixels;
        // Each comparison adds 0 or 1. It is strict: with nearLevels 2, a difference of 2 is the
        // same and 3 is off.
        off += levels > tolerance.nearLevels;
        flipped += levels > tolerance.flipLevels;
        sum += levels;
        d.maxLevels = std::max(d.maxLevels, levels);
        // Signs are kept so that rounding cancels out: +1 and -1 in two pixels give a bias of 0,
        // while the mean of largest differences is 1.
        for (size_t c = 0; c < 4; ++c) signedSum[c] += int(result.rgba[4 * i + c]) - int(reference.rgba[4 * i + c]);
    }
    // With no pixel compared, the figures stay at zero instead of dividing by zero.
    if (d.pixels > 0) {
        d.offShare = static_cast<double>(off) / d.pixels;
        d.flipShare = static_cast<double>(flipped) / d.pixels;
        d.meanLevels = sum / d.pixels;
        for (double channel : signedSum) {
            // Compares sizes but stores the signed value: channel means of 0.2, -0.5, 0.1 and 0
            // give -0.5.
            if (std::fabs(channel / d.pixels) > std::fabs(d.biasLevels)) d.biasLevels = channel / d.pixels;
        }
    }
    return d;
}

PieceStatistics pieceStatistics(const Frame& picture, const Frame& base) {
    requireSameSize(picture, base);
    PieceStatistics s;
    const size_t n = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    if (n == 0) return s;
    long covered = 0;
    for (size_t i = 0; i < n; ++i) {
        // A difference of exactly kPieceLevels is not covered. The sums below take in every pixel,
        // also those under this threshold.
        covered += pixelDifference(picture, base, i) > kPieceLevels;
        for (size_t c = 0; c < 4; ++c) s.added[c] += int(picture.rgba[4 * i + c]) - int(base.rgba[4 * i + c]);
    }
    for (double& c : s.added) c /= static_cast<double>(n);
    s.coverage = static_cast<double>(covered) / static_cast<double>(n);
    const double colour = s.added[0] + s.added[1] + s.added[2];
    // Added colour of 30, 15 and 5 gives shares 0.6, 0.3 and 0.1. When the pieces add nothing or
    // darken the picture overall, the shares stay zero.
    if (colour > 0.0) {
        for (size_t c = 0; c < 3; ++c) s.balance[c] = s.added[c] / colour;
    }
    return s;
}

Frame pieceMask(const Frame& a, const Frame& b, const Frame& base) {
    requireSameSize(a, base);
    requireSameSize(b, base);
    Frame mask(base.width, base.height);
    const size_t n = static_cast<size_t>(base.width) * static_cast<size_t>(base.height);
    for (size_t i = 0; i < n; ++i) {
        // Either frame is enough, so a piece that landed in different places in the two renders is
        // masked at both.
        if (pixelDifference(a, base, i) > kPieceLevels || pixelDifference(b, base, i) > kPieceLevels) {
            mask.rgba[4 * i] = 255;
        }
    }
    return mask;
}

namespace {

// Larger over smaller; infinite when only one is zero.
double ratio(double a, double b) {
    const double low = std::min(std::fabs(a), std::fabs(b));
    const double high = std::max(std::fabs(a), std::fabs(b));
    // Two zeros count as equal, where dividing would give 0/0.
    if (high == 0.0) return 1.0;
    return low > 0.0 ? high / low : INFINITY;
}

}  // namespace

bool PieceDifference::within(const PieceTolerance& t) const {
    // Passing one of the two tests is enough. Small coverages need the slack: 0.001 against 0.004
    // is a ratio of 4, yet they differ by just 0.003.
    const bool coverage = std::fabs(result.coverage - reference.coverage) <= t.coverageSlack ||
                          ratio(result.coverage, reference.coverage) <= t.ratio;
    // The added alpha is in levels and the slack is a share of 1, hence the 255: a slack of 0.01
    // allows 2.55 levels.
    const bool amount = std::fabs(result.added[3] - reference.added[3]) <= 255.0 * t.coverageSlack ||
                        ratio(result.added[3], reference.added[3]) <= t.ratio;
    bool balance = true;
    for (size_t c = 0; c < 3; ++c) balance = balance && std::fabs(result.balance[c] - reference.balance[c]) <= t.balance;
    return coverage && amount && balance;
}

std::string PieceDifference::describe() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "pieces cover %s (reference %s), add alpha %.2f/255 (reference %.2f), their colour is "
                  "%.3f red, %.3f green, %.3f blue (reference %.3f, %.3f, %.3f)",
                  percent(result.coverage).c_str(), percent(reference.coverage).c_str(), result.added[3],
                  reference.added[3], result.balance[0], result.balance[1], result.balance[2], reference.balance[0],
                  reference.balance[1], reference.balance[2]);
    return text;
}

Frame differencePicture(const Frame& result, const Frame& reference) {
    requireSameSize(result, reference);
    Frame d(result.width, result.height);
    for (size_t i = 0; i < result.rgba.size(); i += 4) {
        int alpha = std::abs(int(result.rgba[i + 3]) - int(reference.rgba[i + 3]));
        for (size_t c = 0; c < 3; ++c) {
            // A change of alpha alone shows in every channel.
            const int levels = std::max(std::abs(int(result.rgba[i + c]) - int(reference.rgba[i + c])), alpha);
            // A difference of 3 shows as 24. From 32 levels up the product passes 255, and without
            // the limit the cast would wrap 256 round to black.
            d.rgba[i + c] = static_cast<uint8_t>(std::min(255, 8 * levels));
        }
        d.rgba[i + 3] = 255;
    }
    return d;
}

}  // namespace zt::cli
