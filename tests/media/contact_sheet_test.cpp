/*
 * Draws contact sheets from small synthetic pictures and compares their size and pixels with
 * worked-out values. The tests pass the same rows, labels and style to contactSheet and
 * contactSheetLayout, then use the layout's rectangles to find where to look in the sheet. A
 * rectangle that does not match the drawing therefore shows up as a pixel failure. Sheet rows
 * count upwards from the bottom.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "media/contact_sheet.h"
#include "media/picture.h"
#include "media/text.h"

using namespace zt::media;

namespace {

// Stores the four values as given, so a caller wanting transparency passes colour already
// multiplied by alpha.
Picture solid(int w, int h, float r, float g, float b, float a) {
    Picture img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* p = img.texel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    }
    return img;
}

// Half-open on both axes: a rectangle at x 4 with width 40 holds columns 4 to 43, and column 44 is
// outside.
bool inside(const SheetRect& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool samePixel(const float* a, const float* b, float tol = 1e-6f) {
    for (int k = 0; k < 4; ++k) {
        if (std::fabs(a[k] - b[k]) > tol) return false;
    }
    return true;
}

}  // namespace

TEST(ContactSheet, SizeFollowsCellsLabelsAndPadding) {
    const Picture pic = solid(40, 30, 0.2f, 0.3f, 0.4f, 1.0f);
    // The second row is one picture short. The longest row sets the column count, so the expected
    // sizes count three columns.
    const std::vector<std::vector<Picture>> ragged = {{pic, pic, pic}, {pic, pic}};
    ContactSheetStyle tight;
    tight.padding = 4;
    ContactSheetStyle small = tight;
    small.cellWidth = 20;
    small.cellHeight = 15;
    small.textScale = 2;

    // An expected size is one padding, a label strip with its own padding if some label has text,
    // then a cell plus padding per column or row. "labelled" gives 4 + 29 + 4 + 3 * 44 = 169 by 4
    // + 7 + 4 + 2 * 34 = 83. Labels beyond the pictures add whole cells: the last case has four
    // columns and three rows.
    struct Case {
        const char* name;
        std::vector<std::string> rowLabels, columnLabels;
        ContactSheetStyle style;
        int width, height;
    };
    // "three" is 5 glyphs: 5 * 6 - 1 = 29 pixels wide at scale 1.
    const Case cases[] = {
        {"labelled", {"one", "three"}, {"a", "b", "c"}, tight, 4 + 29 + 4 + 3 * 44, 4 + 7 + 4 + 2 * 34},
        {"bare", {}, {}, tight, 4 + 3 * 44, 4 + 2 * 34},
        {"empty labels", {"", ""}, {"", "", ""}, tight, 4 + 3 * 44, 4 + 2 * 34},
        {"fixed cells, big text", {"one", "three"}, {"a"}, small, 4 + 58 + 4 + 3 * 24, 4 + 14 + 4 + 2 * 19},
        {"extra labels add cells", {"one", "two", "three"}, {"a", "b", "c", "d"}, tight, 4 + 29 + 4 + 4 * 44,
         4 + 7 + 4 + 3 * 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture sheet = contactSheet(ragged, c.rowLabels, c.columnLabels, c.style);
        EXPECT_EQ(sheet.width, c.width);
        EXPECT_EQ(sheet.height, c.height);
        const ContactSheetLayout layout = contactSheetLayout(ragged, c.rowLabels, c.columnLabels, c.style);
        EXPECT_EQ(layout.width, sheet.width);
        EXPECT_EQ(layout.height, sheet.height);
    }
    EXPECT_TRUE(contactSheet({}, {}, {}).empty());
    EXPECT_TRUE(contactSheet({{}}, {}, {}).empty());
}

TEST(ContactSheet, CellsShowBoxFilteredPicturesOverTheBackdrop) {
    // Left half opaque red, right half half-transparent green (premultiplied).
    Picture halves(64, 48);
    // At half size each output pixel covers two black and two white texels. A box filter gives 0.5
    // there, while picking a single texel would give 0 or 1.
    Picture fineChecker(64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float red[4] = {1, 0, 0, 1}, green[4] = {0, 0.5f, 0, 0.5f};
            std::copy_n(x < 32 ? red : green, 4, halves.texel(x, y));
            const float v = (x + y) % 2 ? 1.0f : 0.0f;
            const float grey[4] = {v, v, v, 1};
            std::copy_n(grey, 4, fineChecker.texel(x, y));
        }
    }
    // Being transparent, this picture leaves its cell showing the bare backdrop, which the loop
    // reads back as the reference for the other cells.
    const Picture clear(64, 48);
    const Picture small = solid(10, 10, 0, 0, 1, 1);
    const Picture wide = solid(64, 16, 1, 1, 0, 1);

    ContactSheetStyle style;
    style.cellWidth = 32;
    style.cellHeight = 24;
    const std::vector<std::vector<Picture>> rows = {{clear, halves, fineChecker, small, wide}};
    const Picture sheet = contactSheet(rows, {}, {}, style);
    const ContactSheetLayout layout = contactSheetLayout(rows, {}, {}, style);
    ASSERT_EQ(layout.cells.size(), 1u);
    ASSERT_EQ(layout.cells[0].size(), 5u);

    const SheetRect& back = layout.cells[0][0];
    int smallCount = 0, wideCount = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float* backdrop = sheet.texel(back.x + x, back.y + y);
            ASSERT_EQ(backdrop[3], 1.0f);

            const SheetRect& h = layout.cells[0][1];
            const float* p = sheet.texel(h.x + x, h.y + y);
            const float b = backdrop[0];
            // One backdrop channel stands for all three, so the backdrop has to be grey. On the
            // right half 1 - 0.5 of it shows through: b = 0.2 would give 0.1, 0.6, 0.1.
            const float expected[4] = {x < 16 ? 1.0f : 0.5f * b, x < 16 ? 0.0f : 0.5f + 0.5f * b,
                                       x < 16 ? 0.0f : 0.5f * b, 1.0f};
            EXPECT_TRUE(samePixel(p, expected)) << "halves at " << x << "," << y;

            const SheetRect& f = layout.cells[0][2];
            const float mid[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            EXPECT_TRUE(samePixel(sheet.texel(f.x + x, f.y + y), mid)) << "box filter at " << x << "," << y;

            const float blue[4] = {0, 0, 1, 1}, yellow[4] = {1, 1, 0, 1};
            // Counting matches leaves open where in its cell a picture sits. The 64 by 16 one is
            // halved to fit 32 columns, hence 32 * 8 pixels.
            smallCount += samePixel(sheet.texel(layout.cells[0][3].x + x, layout.cells[0][3].y + y), blue);
            wideCount += samePixel(sheet.texel(layout.cells[0][4].x + x, layout.cells[0][4].y + y), yellow);
        }
    }
    EXPECT_EQ(smallCount, 10 * 10) << "smaller pictures are not enlarged";
    EXPECT_EQ(wideCount, 32 * 8) << "proportions are kept";
}

TEST(ContactSheet, LabelsAreReadableAndStayInTheirPlace) {
    const Picture pic = solid(24, 16, 0.3f, 0.6f, 0.9f, 1.0f);
    const std::vector<std::vector<Picture>> rows = {{pic, pic}, {pic}};
    // Asymmetric letters expose flips; the long label must be clipped.
    const std::vector<std::string> rowLabels = {"F", ""};
    const std::vector<std::string> columnLabels = {"L", "a label far wider than its column"};
    ContactSheetStyle style;
    style.textScale = 1;
    const Picture sheet = contactSheet(rows, rowLabels, columnLabels, style);
    const ContactSheetLayout layout = contactSheetLayout(rows, rowLabels, columnLabels, style);
    const float* background = sheet.texel(0, 0);

    // Everything outside cells and label areas is plain background.
    int stray = 0;
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            bool covered = false;
            for (const auto& row : layout.cells)
                for (const SheetRect& r : row) covered = covered || inside(r, x, y);
            for (const SheetRect& r : layout.rowLabels) covered = covered || inside(r, x, y);
            for (const SheetRect& r : layout.columnLabels) covered = covered || inside(r, x, y);
            if (!covered && !samePixel(sheet.texel(x, y), background)) ++stray;
        }
    }
    EXPECT_EQ(stray, 0);

    struct Label {
        SheetRect area;
        char letter;
    };
    const Label labels[] = {{layout.rowLabels[0], 'F'}, {layout.columnLabels[0], 'L'}};
    for (const Label& l : labels) {
        SCOPED_TRACE(std::string(1, l.letter));
        // The box starts inverted so that the first ink pixel sets all four sides. F and L both
        // touch every side of their glyph, so at scale 1 the box is exactly one glyph, wherever
        // the text sits in its area.
        int x0 = sheet.width, x1 = -1, y0 = sheet.height, y1 = -1;
        for (int y = l.area.y; y < l.area.y + l.area.height; ++y) {
            for (int x = l.area.x; x < l.area.x + l.area.width; ++x) {
                if (samePixel(sheet.texel(x, y), background)) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        ASSERT_EQ(x1 - x0 + 1, kGlyphWidth);
        ASSERT_EQ(y1 - y0 + 1, kGlyphHeight);
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                // Glyph rows count down from the top and sheet rows count up, so glyph row 0 is
                // read at y1.
                const bool ink = !samePixel(sheet.texel(x0 + col, y1 - row), background);
                EXPECT_EQ(ink, glyphInk(l.letter, col, row)) << "column " << col << " row " << row;
            }
        }
    }

    // The long label still shows, up to its column's edge.
    int inkInLong = 0;
    // The label's 33 characters would need 33 * 6 - 1 = 197 pixels over a 24-pixel picture. The
    // stray count rules out spilling; this rules out dropping the label altogether.
    const SheetRect& longArea = layout.columnLabels[1];
    for (int y = longArea.y; y < longArea.y + longArea.height; ++y) {
        for (int x = longArea.x; x < longArea.x + longArea.width; ++x) {
            inkInLong += !samePixel(sheet.texel(x, y), background);
        }
    }
    EXPECT_GT(inkInLong, 20);
}
