// The working resolution of the effect: a factor of the host viewport, so
// very large outputs render at about 8.3 million pixels and are stretched.
#pragma once

#include <algorithm>
#include <cmath>

namespace zt::pipeline {

// The render-scale choices a host can make; Auto picks a factor from the
// viewport's size.
enum class RenderScaleChoice { Auto, Full, ThreeQuarters, Half };

inline float renderScale(int viewportWidth, int viewportHeight, RenderScaleChoice choice) {
    switch (choice) {
        case RenderScaleChoice::Full:
            return 1.0f;
        case RenderScaleChoice::ThreeQuarters:
            return 0.75f;
        case RenderScaleChoice::Half:
            return 0.5f;
        case RenderScaleChoice::Auto:
            break;
    }
    double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
    if (pixels > 1.0) {
        double s = std::sqrt(8294400.0 / pixels);
        if (s < 0.92) return static_cast<float>(s);
    }
    return 1.0f;
}

struct RenderSize {
    int width;
    int height;
    long unclampedHeight;  // round(H x s) before the floor of 16
};

inline RenderSize renderSize(int viewportWidth, int viewportHeight, float scale) {
    // Products in single precision, rounded half away from zero.
    long w = std::lround(static_cast<float>(viewportWidth) * scale);
    long h = std::lround(static_cast<float>(viewportHeight) * scale);
    return RenderSize{static_cast<int>(w < 16 ? 16 : w), static_cast<int>(h < 16 ? 16 : h), h};
}

struct Size {
    int width;
    int height;
};

// Shrinks w x h to at most budget pixels keeping its proportions; each side
// at least 8.
inline Size fitBudget(long w, long h, double budget) {
    w = w < 8 ? 8 : w;
    h = h < 8 ? 8 : h;
    double ratio = static_cast<double>(w) * static_cast<double>(h) / budget;
    if (ratio > 1.0) {
        double k = 1.0 / std::sqrt(ratio);
        w = static_cast<long>(static_cast<double>(w) * k);
        h = static_cast<long>(static_cast<double>(h) * k);
        w = w < 8 ? 8 : w;
        h = h < 8 ? 8 : h;
    }
    return Size{static_cast<int>(w), static_cast<int>(h)};
}

// Scaled sizes of the histories: never above 1920 x 1080 pixels, so they stay
// affordable at any output size.
inline Size budgetedSize(int viewportWidth, int viewportHeight, float scale) {
    return fitBudget(std::lround(static_cast<float>(viewportWidth) * scale),
                     std::lround(static_cast<float>(viewportHeight) * scale), 2073600.0);
}

// The pre-pass target: never lower than the render picture up to 720 rows,
// never lower than 720 rows above that, within its pixel budget; a fixed
// size overrides all of it.
inline Size preSize(const RenderSize& render, float preScale, double pixelBudget, int fixedWidth, int fixedHeight) {
    if (fixedWidth > 0) return Size{fixedWidth, fixedHeight};
    float e = render.unclampedHeight > 720 ? std::max(preScale, 720.0f / static_cast<float>(render.height))
                                           : std::max(preScale, 1.0f);
    return fitBudget(std::lround(e * static_cast<float>(render.width)),
                     std::lround(static_cast<float>(render.height) * e), std::max(4096.0, pixelBudget));
}

}  // namespace zt::pipeline
