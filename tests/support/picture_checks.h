// Whether a picture holds valid premultiplied colour, for tests of any
// folder that draw through a plugin.
#pragma once

#include <cmath>
#include <string>

#include "media/picture.h"

namespace zt::testing {

// The first pixel that is not valid premultiplied colour: NaN or infinite
// anywhere, alpha outside 0..1 or (when `colourWithinAlpha`) colour outside
// 0..alpha, each with `tolerance`. Empty when there is none.
inline std::string firstInvalidPixel(const zt::media::Picture& p, bool colourWithinAlpha, float tolerance) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const zt::media::RGBA c = p.at(x, y);
            const float colour[3] = {c.r, c.g, c.b};
            bool ok = std::isfinite(c.a) && c.a >= -tolerance && c.a <= 1.0f + tolerance;
            for (float v : colour) {
                ok = ok && std::isfinite(v) && (!colourWithinAlpha || (v >= -tolerance && v <= c.a + tolerance));
            }
            if (!ok) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") = (" + std::to_string(c.r) + ", " +
                       std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ")";
            }
        }
    }
    return "";
}

}  // namespace zt::testing
