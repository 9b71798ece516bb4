#pragma once

#include "media/picture.h"

namespace zt::media {

// Built-in test footage: a textured figure walking left to right.
//
// Every frame is a pure function of (width, height, seconds): no random state,
// no clock, integer hashing for noise, no libm transcendentals and no fused
// multiply-add, so the same call gives the same bits on every machine and at
// any frame rate.
//
// Sizes scale with S = min(height, 0.75 * width), so the figure looks the same
// from 64x48 to 3840x2160. The body crosses from 15% to 85% of the width in
// kFootageLoopSeconds, then jumps back; everything else (limb swings) repeats
// exactly with that period too, so frame(t) == frame(t + kFootageLoopSeconds).
// Arms swing at 1.5 Hz and legs at 1 Hz, so their edges move at speeds that
// differ from each other and from the body. The background never moves.

constexpr double kFootageLoopSeconds = 4.0;

enum class Background {
    Transparent,  // alpha 0 outside the figure's soft matte
    Textured,     // opaque, static brick-like texture behind the figure
};

Picture footageFrame(int width, int height, double seconds, Background background = Background::Transparent);

// The figure's coverage alone: every channel holds the matte alpha.
Picture footageMatte(int width, int height, double seconds);

// The opaque backdrop of Background::Textured (identical in every frame).
// footageFrame(..., Textured) == figure + (1 - alpha) * footageBackground.
Picture footageBackground(int width, int height);

// Ground truth for a frame, in pixel units with the same axes as Picture::at:
// x grows to the right, y grows upwards, pixel (i, j) covers [i, i+1] x [j, j+1]
// and is sampled at its centre.
struct FootagePoint {
    double x = 0.0;
    double y = 0.0;
};

struct FootageBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

struct FootagePose {
    FootagePoint bodyCentre;  // centre of the torso; moves only horizontally
    double bodyVelocityX = 0.0;  // pixels per second between loop jumps
    FootagePoint headCentre;
    double headRadius = 0.0;
    // Index 0 is the far limb (drawn behind the torso), 1 the near one.
    FootagePoint shoulders[2];
    FootagePoint hands[2];  // centre of the arm's rounded end
    double armRadius = 0.0;
    FootagePoint hips[2];
    FootagePoint feet[2];  // centre of the leg's rounded end
    double legRadius = 0.0;
    // Width of the soft edge: alpha goes from 1 to 0 over this many pixels,
    // centred on the outline.
    double featherPixels = 0.0;
    // Outside this box alpha is exactly 0, and the outline reaches each of its
    // sides. It is not clipped to the frame.
    FootageBox bounds;
};

FootagePose footagePose(int width, int height, double seconds);

}  // namespace zt::media
