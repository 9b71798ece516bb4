// The working resolution of the effect: a factor of the host viewport, so
// very large outputs render at about 8.3 million pixels and are stretched.
#pragma once

#include <cmath>

namespace zt {

// Render_Scale option: 1 "Full", 2 "75%", 3 "50%"; anything else "Auto".
inline float renderScale(int viewportWidth, int viewportHeight, int option) {
    switch (option) {
        case 1:
            return 1.0f;
        case 2:
            return 0.75f;
        case 3:
            return 0.5f;
        default: {
            double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
            if (pixels > 1.0) {
                double s = std::sqrt(8294400.0 / pixels);
                if (s < 0.92) return static_cast<float>(s);
            }
            return 1.0f;
        }
    }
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

}  // namespace zt
