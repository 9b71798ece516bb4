/*
 * Makes blank pictures and resamples pictures with a box filter. resizeBox() has boxSpans() work
 * out the source pixels and weights for each axis once, then applies them in two passes, first
 * along rows into a buffer of doubles, then down columns into the result. Colours are averaged as
 * they stand, which is right for premultiplied alpha.
 */
#include "ztmedia/image.h"

#include <algorithm>
#include <cmath>

namespace ztmedia {

Image Image::blank(int width, int height) {
    Image img;
    // Width and height stay 0 here, so empty() holds and rgba has no elements.
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0.0f);
    return img;
}

namespace {

// For each destination index, the source indices it covers and their weights.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// Destination index d covers the source stretch from d * scale to (d + 1) * scale. From 5 to 2 the
// scale is 2.5: index 0 weighs sources 0 to 2 by 1, 1, 0.5, and index 1 weighs sources 2 to 4 by
// 0.5, 1, 1.
std::vector<Span> boxSpans(int srcSize, int dstSize) {
    std::vector<Span> spans(dstSize);
    const double scale = static_cast<double>(srcSize) / dstSize;
    for (int d = 0; d < dstSize; ++d) {
        const double lo = d * scale;
        const double hi = (d + 1) * scale;
        Span& s = spans[d];
        s.first = std::min(static_cast<int>(std::floor(lo)), srcSize - 1);
        // The clamps keep the span inside the source and at least one pixel long when rounding
        // shifts an edge.
        const int last = std::max(s.first, std::min(static_cast<int>(std::ceil(hi)) - 1, srcSize - 1));
        double total = 0.0;
        for (int i = s.first; i <= last; ++i) {
            const double w = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
            s.weights.push_back(std::max(w, 0.0));
            total += s.weights.back();
        }
        // Weights now sum to 1, so a flat colour keeps its value.
        for (double& w : s.weights) w /= total;
    }
    return spans;
}

}  // namespace

Image resizeBox(const Image& src, int width, int height) {
    if (src.empty() || width <= 0 || height <= 0) return Image{};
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
                const float* p = src.at(s.first + static_cast<int>(k), y);
                for (int c = 0; c < 4; ++c) out[c] += s.weights[k] * p[c];
            }
        }
    }

    Image dst = Image::blank(width, height);
    for (int y = 0; y < height; ++y) {
        const Span& s = ys[y];
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < s.weights.size(); ++k) {
                // rowPass already has the new width but still the source's rows, which ys indexes.
                const double* p = &rowPass[((s.first + k) * width + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s.weights[k] * p[c];
            }
            float* out = dst.at(x, y);
            for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(acc[c]);
        }
    }
    return dst;
}

}  // namespace ztmedia
