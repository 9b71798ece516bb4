/*
 * Stores float RGBA pixels in one flat array, bottom row first, and builds the resampling, test
 * picture and checking helpers on top of it. A pixel's four floats start at (y * width + x) * 4,
 * and the loops here rely on that layout. Resampling runs in two passes that share precomputed
 * weights, horizontal into a double buffer and then vertical into the result. The comparison and
 * validity checks are written so that NaN counts as a failure instead of slipping through a
 * comparison.
 */
#include "media/picture.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace zt::media {

Picture::Picture(int w, int h, const RGBA& fill) {
    // Returning before the assignments leaves width and height at 0 and the buffer unallocated, so
    // a picture asked for as 0 x 5 ends up 0 x 0.
    if (w <= 0 || h <= 0) return;
    width = w;
    height = h;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i + 0] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

RGBA Picture::at(int x, int y) const {
    // vector::at checks the flat index, not x and y separately, so callers must keep x within
    // 0..width - 1 themselves.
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

Picture Picture::crop(int x, int y, int w, int h) const {
    // Zero-sized rectangles pass this test and give the empty picture, since neither loop then
    // reaches a pixel.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width || y + h > height) {
        throw std::out_of_range("crop rectangle outside the picture");
    }
    Picture out(w, h);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) out.set(col, row, at(x + col, y + row));
    }
    return out;
}

namespace {

// For each destination index, the source indices it covers and their weights.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// Maps destination cell d to the source interval [d * scale, (d + 1) * scale) and weights each
// source pixel by its overlap. Shrinking 5 to 2 gives scale 2.5: cell 0 covers pixels 0, 1, 2 with
// overlaps 1, 1, 0.5, normalised to 0.4, 0.4, 0.2, and cell 1 starts at pixel 2 with 0.2, 0.4,
// 0.4. Both sizes must be positive.
std::vector<Span> boxSpans(int srcSize, int dstSize) {
    std::vector<Span> spans(dstSize);
    const double scale = static_cast<double>(srcSize) / dstSize;
    for (int d = 0; d < dstSize; ++d) {
        const double lo = d * scale;
        const double hi = (d + 1) * scale;
        Span& s = spans[d];
        s.first = std::min(static_cast<int>(std::floor(lo)), srcSize - 1);
        // The inner min keeps the last index inside the source, and the outer max guarantees at
        // least one pixel per span even if rounding puts hi at or below first.
        const int last = std::max(s.first, std::min(static_cast<int>(std::ceil(hi)) - 1, srcSize - 1));
        double total = 0.0;
        for (int i = s.first; i <= last; ++i) {
            const double w = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
            // Rounding in lo and hi can make an overlap slightly negative, so it is clamped to 0.
            s.weights.push_back(std::max(w, 0.0));
            total += s.weights.back();
        }
        // Weights that sum to 1 keep a flat colour unchanged, whatever the scale.
        for (double& w : s.weights) w /= total;
    }
    return spans;
}

}  // namespace

// Channels are averaged independently, which is right because colour is premultiplied: a
// transparent pixel adds no colour of its own. Sums stay in double until the final store, so
// rounding to float happens once.
Picture resizeBox(const Picture& src, int width, int height) {
    if (src.empty() || width <= 0 || height <= 0) return Picture{};
    // An equal size returns an exact copy without going through the filter.
    if (src.width == width && src.height == height) return src;

    const std::vector<Span> xs = boxSpans(src.width, width);
    const std::vector<Span> ys = boxSpans(src.height, height);

    // Separable: filter rows horizontally first, then columns.
    std::vector<double> rowPass(static_cast<std::size_t>(width) * src.height * 4, 0.0);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < width; ++x) {
            double* out = &rowPass[(static_cast<std::size_t>(y) * width + x) * 4];
            const Span& s = xs[x];
            for (std::size_t k = 0; k < s.weights.size(); ++k) {
                const float* p = src.texel(s.first + static_cast<int>(k), y);
                for (int c = 0; c < 4; ++c) out[c] += s.weights[k] * p[c];
            }
        }
    }

    Picture dst(width, height);
    for (int y = 0; y < height; ++y) {
        const Span& s = ys[y];
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < s.weights.size(); ++k) {
                // rowPass already has the destination width but still the source height, so the
                // row index here is a source row.
                const double* p = &rowPass[((s.first + k) * width + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s.weights[k] * p[c];
            }
            float* out = dst.texel(x, y);
            for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(acc[c]);
        }
    }
    return dst;
}

Picture testPattern(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha stays in 128..255. Taking colours modulo a + 1 caps them at alpha: at (20, 0)
            // a is 140 and r is 580 % 141 = 16.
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
        // A NaN would fail the comparison below and go unnoticed, so it is caught first. Two
        // infinities of the same sign also end here, as their difference is NaN.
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
                // The negated <= also reports NaN differences, which a plain > would let pass.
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

// Scans from the bottom-left pixel, row by row. Colour must be finite even when colourWithinAlpha
// is false; the flag drops only the range test, so negative colour or colour above alpha then
// passes.
std::string firstInvalidPixel(const Picture& p, bool colourWithinAlpha, float tolerance) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const RGBA c = p.at(x, y);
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

}  // namespace zt::media
