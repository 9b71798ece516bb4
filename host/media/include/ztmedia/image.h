#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace ztmedia {

// Premultiplied RGBA floats, four per pixel. Rows are stored bottom-up like an
// OpenGL texture: row 0 is the bottom of the picture, so at(x, y) uses y up.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    // A width x height picture of transparent black.
    static Image blank(int width, int height);

    bool empty() const { return width <= 0 || height <= 0; }

    float* at(int x, int y) {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    const float* at(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// Area-weighted (box filter) resample to width x height. Meant for shrinking;
// enlarging repeats pixels. Returns an empty image for empty input or size.
Image resizeBox(const Image& src, int width, int height);

}  // namespace ztmedia
