// A picture as the host hands it to a plugin and reads it back: RGBA floats,
// premultiplied alpha, rows stored bottom-up as GL stores texture rows, so
// at(0, 0) is the bottom-left pixel.
#pragma once

#include <string>
#include <vector>

namespace zthost {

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
    Picture(int width, int height, const RGBA& fill = {});

    RGBA at(int x, int y) const;
    void set(int x, int y, const RGBA& value);
    // The rectangle with bottom-left corner (x, y); must lie inside.
    Picture crop(int x, int y, int w, int h) const;
};

// A premultiplied picture whose every channel is a multiple of 1/255, so it
// survives an RGBA8 round trip exactly, and whose neighbouring pixels differ,
// so shifts and flips show.
Picture testPattern(int width, int height);

// Largest channel difference; infinity when the sizes differ, and NaN in
// either picture counts as infinitely different.
float maxDifference(const Picture& a, const Picture& b);

// "(x, y): got (r, g, b, a), expected (...)" for the first pixel differing by
// more than `tolerance`, or empty. For test failure messages.
std::string firstDifference(const Picture& got, const Picture& expected, float tolerance);

}  // namespace zthost
