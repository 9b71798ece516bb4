/*
 * Renders a walking figure in front of a brick wall as a function of size and time alone, so any
 * frame can be made by itself and in any order. makeRig turns size and time into joints, radii and
 * bounding boxes; drawFigure visits the pixels inside those bounds, and shadeFigure blends the
 * parts there by signed distance and procedural colour. footagePose reads the same Rig, so the
 * positions it reports are those that were drawn. Lengths scale with the unit S, y points up, and
 * colours are premultiplied once alpha is applied.
 */
#include "media/footage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zt::media {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Cycles per second. The limbs join up at the loop point only if each rate times
// kFootageLoopSeconds is a whole number.
constexpr double kArmHz = 1.5;
constexpr double kLegHz = 1.0;
// Largest angle to either side of hanging straight down, in radians.
constexpr double kArmSwing = 50.0 * kPi / 180.0;
constexpr double kLegSwing = 30.0 * kPi / 180.0;

// libm's sin may differ in the last bit between platforms; a fixed polynomial
// built from + and * does not.
double detSin(double x) {
    // Takes off the nearest whole number of turns: x = 7 leaves about 0.717.
    double r = x - std::floor(x / kTwoPi + 0.5) * kTwoPi;  // [-pi, pi]
    // sin(pi - r) equals sin(r), so r = 3 becomes about 0.142. Folding into [-pi/2, pi/2] keeps
    // the short series below accurate.
    if (r > 0.5 * kPi) r = kPi - r;
    else if (r < -0.5 * kPi) r = -kPi - r;
    const double r2 = r * r;
    // The Taylor series up to r^15, nested so that it needs only sums and products.
    return r * (1.0 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 +
           r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0))))))));
}
double detCos(double x) { return detSin(x + 0.5 * kPi); }

struct V2 {
    double x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double length(V2 a) { return std::sqrt(dot(a, a)); }

struct Rgb {
    double r, g, b;
};
// t is not clamped: 0 gives a, 1 gives b, and values outside extrapolate, so callers clamp where
// needed.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
// An S-curve that is flat at both ends, so blends start and stop without a visible crease.
double smooth01(double t) {
    t = clamp01(t);
    return t * t * (3.0 - 2.0 * t);
}
// Coverage of a shape with signed distance d (pixels, negative inside) when
// its edge is blurred over `width` pixels. Exactly 0 for d >= width / 2.
double coverage(double d, double width) { return smooth01((0.5 * width - d) / width); }

// Mixes the bits so that neighbouring inputs give unrelated outputs. Unsigned overflow wraps by
// definition, which makes the result the same on all platforms.
std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// The row is hashed with the seed before the column is mixed in, so swapping ix and iy gives
// another value. Negative coordinates wrap to large unsigned ones.
double latticeValue(int ix, int iy, std::uint32_t seed) {
    const std::uint32_t h = hash32(static_cast<std::uint32_t>(ix) * 0x9E3779B1U ^
                                   hash32(static_cast<std::uint32_t>(iy) + seed * 0x85EBCA6BU));
    // Divides by 2^32, so the result stays below 1.
    return h * (1.0 / 4294967296.0);
}
// Smooth value noise in [0, 1) with one lattice cell per unit.
double valueNoise(double x, double y, std::uint32_t seed) {
    // floor, not truncation: x = -0.3 belongs to cell -1 at fraction 0.7, which keeps the noise
    // continuous across 0.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth01(x - fx), ty = smooth01(y - fy);
    const double a = latticeValue(ix, iy, seed), b = latticeValue(ix + 1, iy, seed);
    const double c = latticeValue(ix, iy + 1, seed), d = latticeValue(ix + 1, iy + 1, seed);
    // Blends along x on the lower and upper edge of the cell, then between the two along y.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}
// Two octaves, centred on 0, roughly in [-0.5, 0.5].
double fbm(double x, double y, std::uint32_t seed) {
    // The weights add up to 1, so the sum stays within half a unit of 0. The other seed and the
    // uneven factor 2.7 keep the two lattices from lining up.
    return 0.65 * (valueNoise(x, y, seed) - 0.5) + 0.35 * (valueNoise(2.7 * x, 2.7 * y, seed + 17) - 0.5);
}
// Soft stripes in [0, 1] with the given period.
double stripes(double u, double period) { return 0.5 + 0.5 * detSin(kTwoPi * u / period); }

// h is the position of the nearest point on the segment, 0 at a and 1 at b; clamping it makes the
// round ends. a and b must differ, as their squared distance is the divisor.
double sdCapsule(V2 p, V2 a, V2 b, double r) {
    const V2 pa = p - a, ba = b - a;
    const double h = clamp01(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - r;
}
// halfSize includes the rounded corner. For half size 10x20, corner 2 and p = (15, 0), qx is 7 and
// qy is -18, so the distance is 7 - 2 = 5.
double sdRoundBox(V2 p, V2 halfSize, double corner) {
    const double qx = std::fabs(p.x) - halfSize.x + corner;
    const double qy = std::fabs(p.y) - halfSize.y + corner;
    const V2 outside{std::max(qx, 0.0), std::max(qy, 0.0)};
    return length(outside) + std::min(std::max(qx, qy), 0.0) - corner;
}

struct Box {
    double minX, minY, maxX, maxY;
    bool contains(V2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};
Box capsuleBox(V2 a, V2 b, double r) {
    return {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r};
}
Box unite(Box a, Box b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}
Box grow(Box a, double m) { return {a.minX - m, a.minY - m, a.maxX + m, a.maxY + m}; }

// The values index Rig::partBox and do not set the drawing order, which kFrontToBack does.
// PartCount has to stay last.
enum Part { FarLeg, FarArm, Torso, Head, NearLeg, NearArm, PartCount };

// The figure's geometry at one instant, in pixels.
struct Rig {
    double S = 0.0;        // size unit in pixels
    double feather = 0.0;  // soft edge width in pixels
    V2 body{0, 0};
    double velocityX = 0.0;
    V2 torsoHalf{0, 0};
    double torsoCorner = 0.0;
    V2 neckA{0, 0}, neckB{0, 0};
    double neckR = 0.0;
    V2 head{0, 0};
    double headR = 0.0;
    // Index 0 is the far limb, index 1 the near one.
    V2 shoulder[2], hand[2], hip[2], foot[2];
    double armR = 0.0, legR = 0.0;
    Box partBox[PartCount];  // where each part's alpha may be non-zero
    Box bounds{0, 0, 0, 0};
};

Rig makeRig(int width, int height, double seconds) {
    Rig g;
    const double W = width, H = height;
    // Follows the height unless the picture is narrow: 640x360 gives 360, while 360x640 gives 270.
    g.S = std::min(H, 0.75 * W);
    const double S = g.S;
    g.feather = 2.5 + S / 480.0;

    // Wraps into one loop; thanks to floor this also holds for negative times.
    const double phase = seconds - std::floor(seconds / kFootageLoopSeconds) * kFootageLoopSeconds;
    // One loop carries the body from 0.15 W to 0.85 W; then it jumps back to the start.
    g.velocityX = 0.7 * W / kFootageLoopSeconds;
    g.body = {0.15 * W + g.velocityX * phase, 0.5 * H + 0.03 * S};
    // Takes offsets from the body centre in units of S and returns pixels.
    auto at = [&](double x, double y) { return g.body + V2{x * S, y * S}; };

    g.torsoHalf = {0.075 * S, 0.15 * S};
    g.torsoCorner = 0.05 * S;
    g.neckA = at(0.005, 0.12);
    g.neckB = at(0.012, 0.20);
    g.neckR = 0.03 * S;
    g.head = at(0.015, 0.27);
    g.headR = 0.085 * S;

    // Opposite limbs swing in antiphase; arms and legs at different rates.
    const double arm = kArmSwing * detSin(kTwoPi * kArmHz * phase);
    const double leg = kLegSwing * detSin(kTwoPi * kLegHz * phase + 0.6);
    // The far arm and the near leg share a sign, as do the near arm and the far leg, giving the
    // crossed swing of a walk.
    const double armAngle[2] = {arm, -arm};
    const double legAngle[2] = {-leg, leg};
    const double armLen = 0.24 * S, legLen = 0.26 * S;
    g.armR = 0.032 * S;
    g.legR = 0.04 * S;
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? -1.0 : 1.0;
        g.shoulder[i] = at(0.01 * side, 0.11);
        // Angle 0 points straight down and positive angles swing towards +x: at 50 degrees the
        // direction is about (0.77, -0.64).
        g.hand[i] = g.shoulder[i] + V2{detSin(armAngle[i]), -detCos(armAngle[i])} * armLen;
        g.hip[i] = at(0.015 * side, -0.12);
        g.foot[i] = g.hip[i] + V2{detSin(legAngle[i]), -detCos(legAngle[i])} * legLen;
    }

    // Coverage reaches 0 half a feather outside the outline, so a smaller margin would cut off the
    // soft edge.
    const double m = 0.5 * g.feather;
    g.partBox[FarLeg] = grow(capsuleBox(g.hip[0], g.foot[0], g.legR), m);
    g.partBox[NearLeg] = grow(capsuleBox(g.hip[1], g.foot[1], g.legR), m);
    g.partBox[FarArm] = grow(capsuleBox(g.shoulder[0], g.hand[0], g.armR), m);
    g.partBox[NearArm] = grow(capsuleBox(g.shoulder[1], g.hand[1], g.armR), m);
    const Box torso{g.body.x - g.torsoHalf.x, g.body.y - g.torsoHalf.y, g.body.x + g.torsoHalf.x,
                    g.body.y + g.torsoHalf.y};
    g.partBox[Torso] = grow(unite(torso, capsuleBox(g.neckA, g.neckB, g.neckR)), m);
    // Both ends coincide, which is fine here because capsuleBox, unlike sdCapsule, does not divide
    // by the length.
    g.partBox[Head] = grow(capsuleBox(g.head, g.head, g.headR), m);
    // Begins with a real part, since uniting with the zero box would stretch the bounds to the
    // origin.
    g.bounds = g.partBox[0];
    for (int i = 1; i < PartCount; ++i) g.bounds = unite(g.bounds, g.partBox[i]);
    return g;
}

double partDistance(const Rig& g, Part part, V2 p) {
    switch (part) {
        case FarLeg: return sdCapsule(p, g.hip[0], g.foot[0], g.legR);
        case NearLeg: return sdCapsule(p, g.hip[1], g.foot[1], g.legR);
        case FarArm: return sdCapsule(p, g.shoulder[0], g.hand[0], g.armR);
        case NearArm: return sdCapsule(p, g.shoulder[1], g.hand[1], g.armR);
        case Torso:
            // The smaller distance is the union of the two shapes, so body and neck blend as one
            // part without a seam.
            return std::min(sdRoundBox(p - g.body, g.torsoHalf, g.torsoCorner),
                            sdCapsule(p, g.neckA, g.neckB, g.neckR));
        case Head: return length(p - g.head) - g.headR;
        default: return 1e30;
    }
}

// Texture coordinates follow each part (limbs rotate with their swing), so
// the surface moves exactly with the outline and optical flow is well defined.
Rgb limbColour(const Rig& g, V2 p, V2 joint, V2 end, Rgb near, Rgb far, std::uint32_t seed) {
    const V2 axis = end - joint;
    const double len = length(axis);
    const V2 dir = axis * (1.0 / len);
    const V2 rel = p - joint;
    // Measured in units of S, so the pattern keeps its proportions at any picture size.
    const double along = dot(rel, dir) / g.S;
    const double across = (rel.x * dir.y - rel.y * dir.x) / g.S;
    // 0 at the joint and 1 at the end; the clamp covers the round caps, which reach beyond both.
    Rgb c = mix(near, far, clamp01(along / (len / g.S)));
    const double rings = stripes(along, 0.045);
    c = scale(c, 0.72 + 0.28 * rings);
    const double n = fbm(along / 0.03, across / 0.03, seed);
    return scale(c, 1.0 + 0.45 * n);
}

Rgb partColour(const Rig& g, Part part, V2 p) {
    const double S = g.S;
    switch (part) {
        case FarArm:
            // Far limbs are darkened to 0.7 so they stand apart from the near ones of the same
            // colours.
            return scale(limbColour(g, p, g.shoulder[0], g.hand[0], {0.2, 0.85, 0.9}, {0.1, 0.5, 0.6}, 11), 0.7);
        case NearArm:
            return limbColour(g, p, g.shoulder[1], g.hand[1], {0.2, 0.85, 0.9}, {0.1, 0.5, 0.6}, 12);
        case FarLeg:
            return scale(limbColour(g, p, g.hip[0], g.foot[0], {0.3, 0.35, 0.95}, {0.45, 0.15, 0.6}, 13), 0.7);
        case NearLeg:
            return limbColour(g, p, g.hip[1], g.foot[1], {0.3, 0.35, 0.95}, {0.45, 0.15, 0.6}, 14);
        case Torso: {
            const V2 q = (p - g.body) * (1.0 / S);
            // Runs from the bottom of the torso at -0.15 to the top end of the neck line at 0.20,
            // a span of 0.35.
            Rgb c = mix({1.0, 0.55, 0.12}, {0.85, 0.18, 0.6}, clamp01((q.y + 0.15) / 0.35));
            c = scale(c, 0.65 + 0.35 * stripes(q.x + q.y, 0.06));
            return scale(c, 1.0 + 0.5 * fbm(q.x / 0.025, q.y / 0.025, 21));
        }
        case Head: {
            const V2 q = (p - g.head) * (1.0 / S);
            // 0.17 is the head's diameter in units of S, so the blend goes from 0 at the top to 1
            // at the chin.
            Rgb c = mix({1.0, 0.85, 0.5}, {0.9, 0.6, 0.35}, clamp01(0.5 - q.y / 0.17));
            // Hair cap over the back and top, with a soft 1-pixel boundary.
            const double hairEdge = (q.y - 0.035 + 0.45 * q.x) * S;
            // hairEdge is positive inside the hair, whereas coverage() expects negative inside,
            // hence the sign.
            c = mix(c, {0.35, 0.18, 0.1}, coverage(-hairEdge, 1.0) * (0.8 + 0.2 * stripes(q.x - q.y, 0.02)));
            // An eye on the side the figure walks towards.
            const double eye = length(p - (g.head + V2{0.045 * S, 0.005 * S})) - 0.014 * S;
            c = mix(c, {0.05, 0.05, 0.1}, coverage(eye, 1.0));
            return scale(c, 1.0 + 0.3 * fbm(q.x / 0.02, q.y / 0.02, 22));
        }
        default: return {0, 0, 0};
    }
}

// Front to back, so the nearest opaque part ends the walk early.
constexpr Part kFrontToBack[PartCount] = {NearArm, NearLeg, Head, Torso, FarArm, FarLeg};

// Premultiplied colour and alpha of the figure at pixel position p.
void shadeFigure(const Rig& g, V2 p, bool wantColour, double out[4]) {
    double r = 0, gr = 0, b = 0, a = 0;
    for (Part part : kFrontToBack) {
        if (a >= 1.0) break;
        // A cheap test that skips the distance work; it loses nothing because the boxes include
        // the feather.
        if (!g.partBox[part].contains(p)) continue;
        const double cov = coverage(partDistance(g, part, p), g.feather);
        if (cov <= 0.0) continue;
        // Only what the nearer parts leave open is filled: an arm at 0.5 over a solid torso gives
        // both a weight of 0.5 and a total alpha of 1.
        const double w = (1.0 - a) * cov;
        // Alpha does not depend on colour, so the matte can skip this and still match the frame.
        if (wantColour) {
            const Rgb c = partColour(g, part, p);
            // Texture gain can push a channel above 1; clamping before weighting keeps
            // premultiplied colour from exceeding alpha.
            r += w * clamp01(c.r);
            gr += w * clamp01(c.g);
            b += w * clamp01(c.b);
        }
        a += w;
    }
    out[0] = r;
    out[1] = gr;
    out[2] = b;
    out[3] = a;
}

Rgb backgroundColour(double S, double H, V2 p) {
    const V2 q = p * (1.0 / S);
    const double brickW = 0.16, brickH = 0.075, mortar = 0.006 * S;
    const double rowF = std::floor(q.y / brickH);
    const int row = static_cast<int>(rowF);
    // Odd rows move by half a brick, giving the usual running bond.
    const double shift = (row & 1) ? 0.5 * brickW : 0.0;
    const double colF = std::floor((q.x + shift) / brickW);
    const int col = static_cast<int>(colF);
    // Distance to the nearest mortar line, in pixels.
    const double fx = (q.x + shift) - colF * brickW, fy = q.y - rowF * brickH;
    const double edge = std::min(std::min(fx, brickW - fx), std::min(fy, brickH - fy)) * S;
    // Each brick contributes its own side of the joint, so a full mortar line is about twice
    // `mortar` wide.
    const double inMortar = coverage(edge - mortar, 1.0);

    // Looked up by brick, not by pixel, so a whole brick shares one tint and one brightness.
    const double tint = latticeValue(col, row, 99);
    Rgb brick = mix({0.42, 0.30, 0.28}, {0.26, 0.32, 0.42}, tint);
    brick = scale(brick, 0.85 + 0.3 * latticeValue(col, row, 98));
    brick = scale(brick, 1.0 + 0.6 * fbm(q.x / 0.012, q.y / 0.012, 97));
    Rgb c = mix(brick, {0.12, 0.12, 0.14}, inMortar);
    // Darker towards the top so the gradient is visible at any size.
    return scale(c, 1.05 - 0.45 * clamp01(p.y / H));
}

void fillBackground(Picture& img) {
    // The same unit as in makeRig; the two have to agree for wall and figure to scale together.
    const double S = std::min(static_cast<double>(img.height), 0.75 * img.width);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const Rgb c = backgroundColour(S, img.height, {x + 0.5, y + 0.5});
            float* px = img.texel(x, y);
            px[0] = static_cast<float>(clamp01(c.r));
            px[1] = static_cast<float>(clamp01(c.g));
            px[2] = static_cast<float>(clamp01(c.b));
            px[3] = 1.0f;
        }
    }
}

// Draws the figure over whatever premultiplied pixels img already holds.
void drawFigure(Picture& img, double seconds, bool matteOnly) {
    const Rig g = makeRig(img.width, img.height, seconds);
    // The clipping keeps texel() in range; if the bounds miss the picture, the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(g.bounds.minX)));
    const int x1 = std::min(img.width - 1, static_cast<int>(std::ceil(g.bounds.maxX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(g.bounds.minY)));
    const int y1 = std::min(img.height - 1, static_cast<int>(std::ceil(g.bounds.maxY)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double f[4];
            // Samples at the pixel's centre, as fillBackground does.
            shadeFigure(g, {x + 0.5, y + 0.5}, !matteOnly, f);
            if (f[3] <= 0.0) continue;
            float* px = img.texel(x, y);
            if (matteOnly) {
                // Alpha goes into all four channels, so the matte is premultiplied white.
                for (int c = 0; c < 4; ++c) px[c] = static_cast<float>(f[3]);
                continue;
            }
            const double keep = 1.0 - f[3];
            for (int c = 0; c < 4; ++c) px[c] = static_cast<float>(f[c] + keep * px[c]);
        }
    }
}

FootagePoint toPoint(V2 v) { return {v.x, v.y}; }

}  // namespace

Picture footageFrame(int width, int height, double seconds, Background background) {
    Picture img(width, height);
    if (img.empty()) return img;
    if (background == Background::Textured) fillBackground(img);
    drawFigure(img, seconds, false);
    return img;
}

Picture footageMatte(int width, int height, double seconds) {
    Picture img(width, height);
    if (img.empty()) return img;
    drawFigure(img, seconds, true);
    return img;
}

Picture footageBackground(int width, int height) {
    Picture img(width, height);
    if (!img.empty()) fillBackground(img);
    return img;
}

FootagePose footagePose(int width, int height, double seconds) {
    const Rig g = makeRig(width, height, seconds);
    FootagePose pose;
    pose.bodyCentre = toPoint(g.body);
    pose.bodyVelocityX = g.velocityX;
    pose.headCentre = toPoint(g.head);
    pose.headRadius = g.headR;
    for (int i = 0; i < 2; ++i) {
        pose.shoulders[i] = toPoint(g.shoulder[i]);
        pose.hands[i] = toPoint(g.hand[i]);
        pose.hips[i] = toPoint(g.hip[i]);
        pose.feet[i] = toPoint(g.foot[i]);
    }
    pose.armRadius = g.armR;
    pose.legRadius = g.legR;
    pose.featherPixels = g.feather;
    // Includes the feather margin and is not clipped to the picture.
    pose.bounds = {g.bounds.minX, g.bounds.minY, g.bounds.maxX, g.bounds.maxY};
    return pose;
}

}  // namespace zt::media
