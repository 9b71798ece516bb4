// A smooth, soft-coloured ellipse on a transparent ground swinging left and
// right: the simplest moving body a user tries the inertia on. Its outline
// is smooth, so any comb along its moving edges in an output comes from the
// effect, not from the picture.
#pragma once

#include <algorithm>
#include <cmath>

#include "media/picture.h"

namespace zt::pipeline_test {

constexpr double kSwingHz = 0.7;
constexpr double kSwingAmplitude = 0.25;  // of the picture width
constexpr double kPi = 3.14159265358979323846;

// Centre of the ellipse in pixels at `seconds`.
inline double ellipseCentreX(int width, double seconds) {
    return width * (0.5 + kSwingAmplitude * std::sin(2.0 * kPi * kSwingHz * seconds));
}

// Semi-axes 0.12 of the width by 0.36 of the height; the alpha ramps over
// 2 % of the height across the outline; the straight colour is a gentle
// gradient over the body.
inline zt::media::Picture softEllipse(int width, int height, double seconds) {
    zt::media::Picture p(width, height);
    const double cx = ellipseCentreX(width, seconds), cy = height / 2.0;
    const double rx = 0.12 * width, ry = 0.36 * height, feather = 0.02 * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double r = std::hypot(dx / rx, dy / ry);
            // Distance to the outline to first order: (r - 1) / |grad r|.
            const double grad = r > 1e-9 ? std::hypot(dx / (rx * rx), dy / (ry * ry)) / r : 1.0 / std::min(rx, ry);
            const double d = (r - 1.0) / grad;
            const double t = std::clamp(0.5 - d / feather, 0.0, 1.0);
            const float a = static_cast<float>(t * t * (3.0 - 2.0 * t));
            const double u = std::clamp(dx / rx, -1.0, 1.0), v = std::clamp(dy / ry, -1.0, 1.0);
            const float red = static_cast<float>(0.85 - 0.15 * v), green = static_cast<float>(0.55 + 0.15 * u),
                        blue = static_cast<float>(0.7 + 0.1 * v);
            p.set(x, y, {red * a, green * a, blue * a, a});
        }
    }
    return p;
}

// Where alpha crosses 0.5 going into the body from the left (left = true)
// or from the right along row `y`, interpolated between pixel centres, in
// pixels; NaN when the row does not reach 0.5.
inline double edgeCrossing(const zt::media::Picture& p, int y, bool left) {
    for (int k = 0; k + 1 < p.width; ++k) {
        const int x0 = left ? k : p.width - 1 - k, x1 = left ? k + 1 : p.width - 2 - k;
        const float a0 = p.at(x0, y).a, a1 = p.at(x1, y).a;
        if (a0 < 0.5f && a1 >= 0.5f) return x0 + 0.5 + (x1 - x0) * (0.5 - a0) / (a1 - a0);
    }
    return std::nan("");
}

}  // namespace zt::pipeline_test
