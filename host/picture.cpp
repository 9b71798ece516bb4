/*
 * Holds float pictures in memory, cuts rectangles out of them, generates a test picture and
 * compares two pictures. Pixels go through at() and set(), which share one index formula, while
 * maxDifference() walks the raw floats. The two comparisons treat NaN as a difference, so a broken
 * result cannot pass as a match.
 */
#include "host/picture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace zthost {

Picture::Picture(int w, int h, const RGBA& fill) : width(w), height(h) {
    if (w < 0 || h < 0) throw std::invalid_argument("picture size must not be negative");
    // Widening before multiplying keeps the product out of int range limits.
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i + 0] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

RGBA Picture::at(int x, int y) const {
    // The check is on the flat index, not on each coordinate, so callers keep x within the row.
    const float* p = &rgba.at((static_cast<size_t>(y) * width + x) * 4);
    return {p[0], p[1], p[2], p[3]};
}

void Picture::set(int x, int y, const RGBA& value) {
    float* p = &rgba.at((static_cast<size_t>(y) * width + x) * 4);
    p[0] = value.r;
    p[1] = value.g;
    p[2] = value.b;
    p[3] = value.a;
}

// Zero width or height is allowed and gives an empty picture. Row 0 of the result is row y of this
// one, so the bottom-up order is kept.
Picture Picture::crop(int x, int y, int w, int h) const {
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width || y + h > height) {
        throw std::out_of_range("crop rectangle outside the picture");
    }
    Picture out(w, h);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) out.set(col, row, at(x + col, y + row));
    }
    return out;
}

Picture testPattern(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha runs from 128 to 255. Pixel (1, 0) has alpha 135 and colours 29, 16, 24, all
            // taken modulo 136. One step sideways moves alpha by 7 modulo 128 and one step up by
            // 13, so adjacent pixels differ.
            const int a = 128 + (x * 7 + y * 13) % 128;
            // Colour channels never exceed alpha: the picture is premultiplied.
            const int r = (x * 29 + y * 3) % (a + 1);
            const int g = (x * 5 + y * 31 + 11) % (a + 1);
            const int b = (x * 17 + y * 19 + 7) % (a + 1);
            p.set(x, y, {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f});
        }
    }
    return p;
}

float maxDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) {
        return std::numeric_limits<float>::infinity();
    }
    float worst = 0.0f;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        const float d = std::fabs(a.rgba[i] - b.rgba[i]);
        // NaN compares false with everything, so the test below would pass over it.
        if (std::isnan(d)) return std::numeric_limits<float>::infinity();
        if (d > worst) worst = d;
    }
    return worst;
}

std::string firstDifference(const Picture& got, const Picture& expected, float tolerance) {
    char buf[256];
    if (got.width != expected.width || got.height != expected.height) {
        std::snprintf(buf, sizeof buf, "size %dx%d, expected %dx%d", got.width, got.height, expected.width,
                      expected.height);
        return buf;
    }
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const RGBA g = got.at(x, y);
            const RGBA e = expected.at(x, y);
            const float d[] = {g.r - e.r, g.g - e.g, g.b - e.b, g.a - e.a};
            for (float c : d) {
                // Negated so that NaN, which fails the comparison, is reported too.
                if (!(std::fabs(c) <= tolerance)) {
                    std::snprintf(buf, sizeof buf, "(%d, %d): got (%g, %g, %g, %g), expected (%g, %g, %g, %g)", x,
                                  y, g.r, g.g, g.b, g.a, e.r, e.g, e.b, e.a);
                    return buf;
                }
            }
        }
    }
    return {};
}

}  // namespace zthost
