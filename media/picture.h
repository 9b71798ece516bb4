// The one picture type of the host, the tools and the tests: RGBA floats,
// premultiplied alpha, rows stored bottom-up as GL stores texture rows, so
// at(0, 0) is the bottom-left pixel. The same layout a texture upload or a
// float readback uses, so no conversion stands between GL and a file.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <vector>

namespace zt::media {

struct RGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // width * height * 4, row 0 at the bottom

    Picture() = default;
    // A width x height picture of `fill` (transparent black by default); a
    // side of 0 or less gives the empty picture.
    Picture(int width, int height, const RGBA& fill = {});

    bool empty() const { return width <= 0 || height <= 0; }

    RGBA at(int x, int y) const;
    void set(int x, int y, const RGBA& value);
    // The four channels of a pixel in place, for loops over whole pictures.
    float* texel(int x, int y) {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    const float* texel(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    // The rectangle with bottom-left corner (x, y); must lie inside.
    Picture crop(int x, int y, int w, int h) const;
};

// Area-weighted (box filter) resample to width x height. Meant for shrinking;
// enlarging repeats pixels. The empty picture for an empty input or size.
Picture resizeBox(const Picture& src, int width, int height);

// A premultiplied picture whose every channel is a multiple of 1/255, so it
// survives an RGBA8 round trip exactly, and whose neighbouring pixels differ,
// so shifts and flips show.
Picture testPattern(int width, int height);

// Largest channel difference; infinity when the sizes differ, and NaN in
// either picture counts as infinitely different.
float maxDifference(const Picture& a, const Picture& b);

// "(x, y) = (r, g, b, a)" for the first pixel that is not valid premultiplied
// colour: NaN or infinite anywhere, alpha outside 0..1 or (when
// `colourWithinAlpha`) colour outside 0..alpha, each with `tolerance`. Empty
// when there is none.
std::string firstInvalidPixel(const Picture& picture, bool colourWithinAlpha, float tolerance);

// "(x, y): got (r, g, b, a), expected (...)" for the first pixel differing by
// more than `tolerance`, or empty. For test failure messages.
std::string firstDifference(const Picture& got, const Picture& expected, float tolerance);

}  // namespace zt::media
