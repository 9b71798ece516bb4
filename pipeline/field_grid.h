// The analysis grid: always 480 columns, rows following the host's aspect,
// so field passes cost the same at every output size.
#pragma once

#include <cmath>
#include <cstdint>

namespace zt::pipeline {

struct FieldGrid {
    static constexpr int kColumns = 480;
    int columns = kColumns;
    int rows = 16;

    static FieldGrid forViewport(uint32_t width, uint32_t height) {
        double w = width < 1 ? 1.0 : static_cast<double>(width);
        double h = height < 1 ? 1.0 : static_cast<double>(height);
        double r = std::round(kColumns * h / w);  // halves away from zero
        FieldGrid g;
        // The upper bound only keeps the conversion defined for absurd aspect
        // ratios; a grid that tall fails allocation like any other.
        g.rows = r < 16.0 ? 16 : (r > 1073741824.0 ? 1073741824 : static_cast<int>(r));
        return g;
    }
    float texelU() const { return 1.0f / static_cast<float>(columns); }
    float texelV() const { return 1.0f / static_cast<float>(rows); }
};

}  // namespace zt::pipeline
