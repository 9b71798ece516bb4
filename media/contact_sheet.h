#pragma once

#include <string>
#include <vector>

#include "media/picture.h"

namespace zt::media {

struct ContactSheetStyle {
    int cellWidth = 0;   // 0: the widest input picture
    int cellHeight = 0;  // 0: the tallest input picture
    int padding = 6;     // gap around and between cells and labels
    int textScale = 1;   // size multiplier of the 5x7 font
    // Cells show a checkerboard behind their picture so transparency is
    // visible; otherwise they show the sheet's dark background.
    bool checkerboard = true;
    int checkerSize = 8;
};

struct SheetRect {
    int x = 0, y = 0, width = 0, height = 0;  // y is the bottom row (Picture axes)
};

// Where everything goes. The sheet is, from left to right:
//   padding, [widest row label, padding], columns x (cellWidth + padding)
// and from top to bottom:
//   padding, [text height, padding], rows x (cellHeight + padding)
// where the bracketed parts exist only when some label of that kind is not
// empty. Rows run top to bottom, columns left to right; the column count is
// the longest row or the number of column labels, whichever is larger, and
// the row count likewise with row labels.
struct ContactSheetLayout {
    int width = 0, height = 0;
    int cellWidth = 0, cellHeight = 0;
    std::vector<std::vector<SheetRect>> cells;  // [row][column]
    std::vector<SheetRect> rowLabels;           // one per row
    std::vector<SheetRect> columnLabels;        // one per column
};

ContactSheetLayout contactSheetLayout(const std::vector<std::vector<Picture>>& rows,
                                      const std::vector<std::string>& rowLabels,
                                      const std::vector<std::string>& columnLabels,
                                      const ContactSheetStyle& style = {});

// An opaque grid of the pictures with their labels. Pictures larger than a
// cell are shrunk with a box filter keeping their proportions; smaller ones
// keep their size; each is centred in its cell and composited over the cell's
// backdrop. Missing pictures (ragged rows) leave the backdrop. Returns an
// empty picture when there is nothing to lay out.
Picture contactSheet(const std::vector<std::vector<Picture>>& rows, const std::vector<std::string>& rowLabels,
                     const std::vector<std::string>& columnLabels, const ContactSheetStyle& style = {});

}  // namespace zt::media
