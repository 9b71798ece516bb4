#pragma once

#include <string>

#include "media/picture.h"

namespace zt::media {

// A built-in 5x7 pixel font for ASCII 32..126; other bytes draw as '?'.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one blank column between letters

// Size in pixels of `text` drawn at integer `scale` (no trailing gap).
int textWidth(const std::string& text, int scale = 1);
int textHeight(int scale = 1);

// Whether the glyph for `c` has ink at (column, row), row 0 being the top.
bool glyphInk(char c, int column, int row);

// Draws `text` with its bottom-left corner at pixel (x, y) of `image` (y up),
// compositing the premultiplied `colour` over the pixels. Ink beyond
// `maxWidth` pixels (if >= 0) or outside the image is clipped.
void drawText(Picture& image, int x, int y, const std::string& text, const float colour[4], int scale = 1,
              int maxWidth = -1);

}  // namespace zt::media
