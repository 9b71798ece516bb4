/*
 * Builds a labelled grid of pictures in two passes. contactSheetLayout turns picture sizes, label
 * lengths and style into rectangles; contactSheet then paints into them from back to front: sheet
 * grey, checkerboard, picture, labels. Positions are worked out from the top and flipped once,
 * because Picture rows run bottom-up. Both passes clamp the text scale in the same way, which
 * keeps the measured labels and the drawn ones in step.
 */
#include "media/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "media/text.h"

namespace zt::media {
namespace {

constexpr float kSheetGrey = 0.1f;
constexpr float kCheckerDark = 0.3f;
constexpr float kCheckerLight = 0.45f;
constexpr float kInk[4] = {0.95f, 0.95f, 0.95f, 1.0f};

bool anyText(const std::vector<std::string>& labels) {
    return std::any_of(labels.begin(), labels.end(), [](const std::string& s) { return !s.empty(); });
}

// Does no clipping: the rectangle must lie inside the picture. The same holds for the two helpers
// below.
void fill(Picture& img, const SheetRect& r, float grey) {
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            float* p = img.texel(x, y);
            p[0] = p[1] = p[2] = grey;
            p[3] = 1.0f;
        }
    }
}

void fillChecker(Picture& img, const SheetRect& r, int size) {
    // A size of 0 would divide by zero below.
    size = std::max(size, 1);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // Counted from the cell's top-left so every cell looks the same.
            const int fromTop = r.height - 1 - y;
            // With size 8, x = 9 and fromTop = 3 give 1 + 0, which is odd, so dark; the top-left
            // square is light.
            const bool light = ((x / size) + (fromTop / size)) % 2 == 0;
            float* p = img.texel(r.x + x, r.y + y);
            p[0] = p[1] = p[2] = light ? kCheckerLight : kCheckerDark;
            p[3] = 1.0f;
        }
    }
}

void compositeOver(Picture& dst, const Picture& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const float* s = src.texel(x, y);
            float* d = dst.texel(x0 + x, y0 + y);
            // Source colours are premultiplied and added unscaled. Colour 0.25 at alpha 0.5 over
            // 0.3 gives 0.25 + 0.5 * 0.3 = 0.4. The clamp keeps an alpha above 1 from subtracting
            // the backdrop.
            const float keep = 1.0f - std::min(std::max(s[3], 0.0f), 1.0f);
            for (int c = 0; c < 4; ++c) d[c] = s[c] + keep * d[c];
        }
    }
}

}  // namespace

ContactSheetLayout contactSheetLayout(const std::vector<std::vector<Picture>>& rows,
                                      const std::vector<std::string>& rowLabels,
                                      const std::vector<std::string>& columnLabels, const ContactSheetStyle& style) {
    ContactSheetLayout L;
    // Starting from the labels gives a labelled column its cells even when no row reaches it.
    std::size_t columnCount = columnLabels.size();
    int widest = 0, tallest = 0;
    for (const auto& row : rows) {
        columnCount = std::max(columnCount, row.size());
        for (const Picture& img : row) {
            widest = std::max(widest, img.width);
            tallest = std::max(tallest, img.height);
        }
    }
    const std::size_t rowCount = std::max(rows.size(), rowLabels.size());
    if (rowCount == 0 || columnCount == 0) return L;

    const int pad = std::max(style.padding, 0);
    const int scale = std::max(style.textScale, 1);
    // The floor of 1 keeps a cell from vanishing when all pictures are empty.
    L.cellWidth = style.cellWidth > 0 ? style.cellWidth : std::max(widest, 1);
    L.cellHeight = style.cellHeight > 0 ? style.cellHeight : std::max(tallest, 1);

    int labelWidth = 0;
    for (const std::string& s : rowLabels) labelWidth = std::max(labelWidth, textWidth(s, scale));
    const int left = pad + (labelWidth > 0 ? labelWidth + pad : 0);
    const int labelHeight = anyText(columnLabels) ? textHeight(scale) : 0;
    const int top = pad + (labelHeight > 0 ? labelHeight + pad : 0);

    const int cols = static_cast<int>(columnCount);
    const int nrows = static_cast<int>(rowCount);
    // Each column brings the gap to its right: padding 6 and two 100-pixel columns without row
    // labels give 6 + 2 * 106 = 218.
    L.width = left + cols * (L.cellWidth + pad);
    // Has to be set before rect() is used, which reads it for the flip: in a sheet 100 high, a
    // 20-high box 6 from the top gets y = 74.
    L.height = top + nrows * (L.cellHeight + pad);

    // Computed top-down, stored with y up.
    auto rect = [&](int x, int fromTop, int w, int h) { return SheetRect{x, L.height - fromTop - h, w, h}; };
    L.cells.assign(rowCount, std::vector<SheetRect>(columnCount));
    for (int r = 0; r < nrows; ++r) {
        const int y = top + r * (L.cellHeight + pad);
        // Added for each row, even with width 0, so that indices match the rows.
        L.rowLabels.push_back(rect(pad, y, labelWidth, L.cellHeight));
        for (int c = 0; c < cols; ++c) {
            L.cells[r][c] = rect(left + c * (L.cellWidth + pad), y, L.cellWidth, L.cellHeight);
        }
    }
    for (int c = 0; c < cols; ++c) {
        L.columnLabels.push_back(rect(left + c * (L.cellWidth + pad), pad, L.cellWidth, labelHeight));
    }
    return L;
}

Picture contactSheet(const std::vector<std::vector<Picture>>& rows, const std::vector<std::string>& rowLabels,
                     const std::vector<std::string>& columnLabels, const ContactSheetStyle& style) {
    const ContactSheetLayout L = contactSheetLayout(rows, rowLabels, columnLabels, style);
    Picture sheet(L.width, L.height);
    if (sheet.empty()) return sheet;
    fill(sheet, {0, 0, L.width, L.height}, kSheetGrey);
    const int scale = std::max(style.textScale, 1);

    for (std::size_t r = 0; r < L.cells.size(); ++r) {
        for (std::size_t c = 0; c < L.cells[r].size(); ++c) {
            const SheetRect& cell = L.cells[r][c];
            if (style.checkerboard) fillChecker(sheet, cell, style.checkerSize);
            // The index tests must precede the access, since rows may be ragged. The cell's
            // backdrop is already painted by now.
            if (r >= rows.size() || c >= rows[r].size() || rows[r][c].empty()) continue;
            const Picture& src = rows[r][c];
            // The 1.0 prevents enlarging. A 200x100 picture in a 100x100 cell gets 0.5 and becomes
            // 100x50.
            const double fit = std::min({1.0, static_cast<double>(cell.width) / src.width,
                                         static_cast<double>(cell.height) / src.height});
            // A very flat picture could round to nothing: 1000x2 in a 100x100 cell has a height of
            // 0.2, raised to 1.
            const int w = std::min(cell.width, std::max(1, static_cast<int>(std::lround(src.width * fit))));
            const int h = std::min(cell.height, std::max(1, static_cast<int>(std::lround(src.height * fit))));
            const Picture shown = resizeBox(src, w, h);
            compositeOver(sheet, shown, cell.x + (cell.width - w) / 2, cell.y + (cell.height - h) / 2);
        }
    }

    for (std::size_t r = 0; r < L.rowLabels.size() && r < rowLabels.size(); ++r) {
        const SheetRect& a = L.rowLabels[r];
        drawText(sheet, a.x, a.y + (a.height - textHeight(scale)) / 2, rowLabels[r], kInk, scale, a.width);
    }
    for (std::size_t c = 0; c < L.columnLabels.size() && c < columnLabels.size(); ++c) {
        const SheetRect& a = L.columnLabels[c];
        const int w = textWidth(columnLabels[c], scale);
        const int x = a.x + std::max(0, (a.width - w) / 2);  // centred when it fits
        // The last argument is the room from x to the cell's right edge: a 60-wide text in a
        // 100-wide cell starts at 20 and has 80.
        drawText(sheet, x, a.y, columnLabels[c], kInk, scale, a.x + a.width - x);
    }
    return sheet;
}

}  // namespace zt::media
