/*
 * Measures generated footage frames against the pose reported for the same size and time, and
 * against each other. The helpers reduce a picture to a bit-exact hash, an alpha-weighted centre
 * or a difference after a sideways shift, so that motion can be checked with numbers instead of
 * stored images. Coordinates are in pixels with y pointing up, and texel i covers the span from i
 * to i + 1. The motion tests pick rows where only the head or only the legs are drawn, to tell the
 * body's travel from the swing of the limbs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/footage.h"
#include "media/picture.h"

using namespace zt::media;

namespace {

// Works on the exact bits of every channel, so a change in the last bit of a single float alters
// the result. Width and height are not mixed in.
std::uint64_t fnv1a(const Picture& img) {
    std::uint64_t h = 1469598103934665603ULL;
    for (float f : img.rgba) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            // Shifting takes the low byte of the value first whatever the machine's byte order, so
            // the pinned hashes do not depend on it.
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ULL;
        }
    }
    return h;
}

// Reads the texel that contains the point: x = 12.7 gives column 12. Points outside the picture
// read the nearest edge texel.
float alphaAt(const Picture& img, double x, double y) {
    const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, img.width - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, img.height - 1);
    return img.texel(ix, iy)[3];
}

struct Centroid {
    double x = 0, y = 0, mass = 0;
};
// Both row limits are inclusive and are clamped to the picture. Texels are weighted at their
// centres, so a single opaque texel in column 10 gives x = 10.5. Without any alpha the result
// stays at zero, so callers check the mass before trusting the position.
Centroid alphaCentroid(const Picture& img, int rowLo, int rowHi) {
    Centroid c;
    for (int y = std::max(rowLo, 0); y <= std::min(rowHi, img.height - 1); ++y) {
        for (int x = 0; x < img.width; ++x) {
            const double a = img.texel(x, y)[3];
            c.x += a * (x + 0.5);
            c.y += a * (y + 0.5);
            c.mass += a;
        }
    }
    if (c.mass > 0) {
        c.x /= c.mass;
        c.y /= c.mass;
    }
    return c;
}

// Mean |later - earlier moved right by shift| over the rows, per unit of matte.
double residualAfterShift(const Picture& earlier, const Picture& later, int shift, int rowLo, int rowHi) {
    double diff = 0, mass = 0;
    for (int y = std::max(rowLo, 0); y <= std::min(rowHi, later.height - 1); ++y) {
        for (int x = 0; x < later.width; ++x) {
            // With a shift of 3, column 10 of the later frame is compared with column 7 of the
            // earlier one. Columns that come from beyond the earlier frame count as transparent.
            const int sx = x - shift;
            const double a = (sx >= 0 && sx < earlier.width) ? earlier.texel(sx, y)[3] : 0.0;
            const double b = later.texel(x, y)[3];
            diff += std::fabs(b - a);
            mass += b;
        }
    }
    return mass > 0 ? diff / mass : 0.0;
}

// Box sides are edges, not texel indices, so a maximum equal to the width or height is still
// inside.
bool insideFrame(const FootageBox& b, int w, int h) {
    return b.minX >= 0 && b.minY >= 0 && b.maxX <= w && b.maxY <= h;
}

}  // namespace

TEST(Footage, IsAPureFunctionOfSizeAndTime) {
    // The frame drawn in between has another size, time and background, so anything the generator
    // kept from it would change the second hash.
    const Picture first = footageFrame(160, 90, 1.3, Background::Textured);
    footageFrame(333, 187, 2.9, Background::Transparent);  // unrelated work in between
    EXPECT_EQ(fnv1a(first), fnv1a(footageFrame(160, 90, 1.3, Background::Textured)));
    // The whole clip repeats with the loop period, also for negative times.
    EXPECT_EQ(fnv1a(first), fnv1a(footageFrame(160, 90, 1.3 + kFootageLoopSeconds, Background::Textured)));
    // The two times lie 4 seconds apart. A negative time has to wrap forward into the loop;
    // mirroring it to 0.5 would give a different pose.
    EXPECT_EQ(fnv1a(footageFrame(160, 90, 3.5)), fnv1a(footageFrame(160, 90, -0.5)));

    // Pinned bits catch anything machine-dependent (libm, rand, clocks, FMA).
    // If the footage is changed on purpose, update these from the failure.
    struct Golden {
        int w, h;
        double t;
        Background bg;
        std::uint64_t hash;
    };
    const Golden golden[] = {
        {64, 48, 1.3, Background::Transparent, 0x5a1e5e860a3bdaf5ULL},
        {96, 54, 0.7, Background::Textured, 0x2a362253b9511dd0ULL},
    };
    for (const Golden& g : golden) {
        EXPECT_EQ(fnv1a(footageFrame(g.w, g.h, g.t, g.bg)), g.hash)
            << g.w << "x" << g.h << " t=" << g.t << " hash 0x" << std::hex << fnv1a(footageFrame(g.w, g.h, g.t, g.bg));
    }
}

TEST(Footage, IsPremultipliedFiniteAndInRange) {
    struct Case {
        int w, h;
        double t;
    };
    const Case cases[] = {{64, 48, 0.0}, {333, 187, 1.77}, {1280, 720, 3.99}};
    for (const Case& c : cases) {
        for (Background bg : {Background::Transparent, Background::Textured}) {
            const Picture img = footageFrame(c.w, c.h, c.t, bg);
            ASSERT_EQ(img.width, c.w);
            ASSERT_EQ(img.height, c.h);
            ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(c.w) * c.h * 4);
            // Bad pixels are counted and checked once per frame, which keeps a broken large frame
            // from printing a failure for each pixel.
            int bad = 0;
            for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
                const float a = img.rgba[i + 3];
                bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f;
                if (bg == Background::Textured) ok = ok && a == 1.0f;
                for (int k = 0; k < 3; ++k) {
                    const float v = img.rgba[i + k];
                    // Premultiplied colour cannot exceed its alpha. The small allowance covers
                    // float rounding in that multiplication.
                    ok = ok && std::isfinite(v) && v >= 0.0f && v <= a + 1e-6f;
                }
                bad += ok ? 0 : 1;
            }
            EXPECT_EQ(bad, 0) << c.w << "x" << c.h << " t=" << c.t << " textured=" << (bg == Background::Textured);
        }
    }
}

TEST(Footage, MatteIsSoftEverywhereAndBackgroundTransparent) {
    struct Case {
        int w, h;
        double t;
    };
    const Case cases[] = {{64, 48, 0.4}, {640, 360, 2.2}, {3840, 2160, 1.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Picture img = footageFrame(c.w, c.h, c.t, Background::Transparent);
        const FootagePose pose = footagePose(c.w, c.h, c.t);

        int opaque = 0, soft = 0, outsideNonZero = 0;
        float biggestStep = 0.0f;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const float* p = img.texel(x, y);
                // A texel counts as outside when its centre is beyond the reported box, and there
                // the picture has to be exactly zero, soft edge included.
                const bool outside = x + 0.5 < pose.bounds.minX || x + 0.5 > pose.bounds.maxX ||
                                     y + 0.5 < pose.bounds.minY || y + 0.5 > pose.bounds.maxY;
                if (outside && (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0)) ++outsideNonZero;
                opaque += p[3] >= 0.95f;
                soft += p[3] > 0.05f && p[3] < 0.95f;
                // Looking only right and up still visits each pair of neighbours, once.
                if (x + 1 < c.w) biggestStep = std::max(biggestStep, std::fabs(img.texel(x + 1, y)[3] - p[3]));
                if (y + 1 < c.h) biggestStep = std::max(biggestStep, std::fabs(img.texel(x, y + 1)[3] - p[3]));
            }
        }
        EXPECT_EQ(outsideNonZero, 0);
        EXPECT_GT(opaque, 0);
        EXPECT_GT(soft, 0);
        // A hard matte would jump from 0 to 1 between neighbours.
        EXPECT_LT(biggestStep, 0.8f);

        // Along a line out of the head the edge spans a few pixels at any size.
        int ramp = 0;
        const int y = static_cast<int>(pose.headCentre.y);
        // Counts the partly covered pixels from the head's centre to the right edge of the frame.
        // The same limits hold for 64 and 3840 columns, so the soft edge cannot simply scale with
        // the picture. An arm crossing this row would add to the count.
        for (int x = static_cast<int>(pose.headCentre.x); x < c.w; ++x) {
            const float a = img.texel(x, y)[3];
            ramp += a > 0.05f && a < 0.95f;
        }
        EXPECT_GE(ramp, 1);
        EXPECT_LE(ramp, 8);
    }
}

TEST(Footage, MatteHelperAndTexturedVariantAgreeWithTransparentFrame) {
    const int w = 200, h = 150;
    const Picture bg = footageBackground(w, h);
    double lumSum = 0, lumSq = 0;
    for (std::size_t i = 0; i < bg.rgba.size(); i += 4) {
        const double l = (bg.rgba[i] + bg.rgba[i + 1] + bg.rgba[i + 2]) / 3.0;
        lumSum += l;
        lumSq += l * l;
    }
    const double n = static_cast<double>(w) * h;
    // The standard deviation of brightness, as the root of the mean square minus the squared mean.
    // Half the pixels at 0.4 and half at 0.5 would give 0.05; a flat colour gives about 0 and
    // fails.
    EXPECT_GT(std::sqrt(lumSq / n - (lumSum / n) * (lumSum / n)), 0.03) << "background should be textured";

    for (double t : {0.25, 2.6}) {
        const Picture clear = footageFrame(w, h, t, Background::Transparent);
        const Picture textured = footageFrame(w, h, t, Background::Textured);
        const Picture matte = footageMatte(w, h, t);
        double worst = 0;
        for (std::size_t i = 0; i < clear.rgba.size(); i += 4) {
            const float a = clear.rgba[i + 3];
            for (int k = 0; k < 4; ++k) {
                worst = std::max(worst, static_cast<double>(std::fabs(matte.rgba[i + k] - a)));
                // The textured frame must equal the transparent one laid over the background. With
                // alpha 0.25 and a background value of 0.4, 0.3 is added to the premultiplied
                // colour. Alpha goes through the same formula.
                const float over = clear.rgba[i + k] + (1.0f - a) * bg.rgba[i + k];
                worst = std::max(worst, static_cast<double>(std::fabs(textured.rgba[i + k] - over)));
            }
        }
        EXPECT_LT(worst, 1e-5) << "t=" << t;
    }
}

TEST(Footage, PoseMatchesThePicture) {
    struct Case {
        int w, h;
        double t;
        float solid;  // thin limbs are only a few pixels wide on tiny frames
    };
    const Case cases[] = {{64, 48, 1.9, 0.5f}, {320, 240, 0.6, 0.97f}, {1920, 1080, 3.3, 0.99f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Picture img = footageFrame(c.w, c.h, c.t, Background::Transparent);
        const FootagePose p = footagePose(c.w, c.h, c.t);
        EXPECT_GT(alphaAt(img, p.bodyCentre.x, p.bodyCentre.y), c.solid);
        EXPECT_GT(alphaAt(img, p.headCentre.x, p.headCentre.y), c.solid);
        for (int i = 0; i < 2; ++i) {
            EXPECT_GT(alphaAt(img, p.hands[i].x, p.hands[i].y), c.solid) << "hand " << i;
            EXPECT_GT(alphaAt(img, p.feet[i].x, p.feet[i].y), c.solid) << "foot " << i;
        }
        // Just outside the head, beyond the soft edge, nothing is drawn.
        EXPECT_EQ(alphaAt(img, p.headCentre.x, p.headCentre.y + p.headRadius + p.featherPixels), 0.0f);

        // The box is tight: matte reaches within a pixel of every side.
        ASSERT_TRUE(insideFrame(p.bounds, c.w, c.h));
        // Finds the first and last texels with any alpha. The last index needs one added to become
        // an edge: texels 10 to 19 correspond to a box from 10 to 20.
        int x0 = c.w, x1 = -1, y0 = c.h, y1 = -1;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                if (img.texel(x, y)[3] <= 0.0f) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        EXPECT_NEAR(x0, p.bounds.minX, 1.0);
        EXPECT_NEAR(x1 + 1, p.bounds.maxX, 1.0);
        EXPECT_NEAR(y0, p.bounds.minY, 1.0);
        EXPECT_NEAR(y1 + 1, p.bounds.maxY, 1.0);
    }
}

TEST(Footage, BodyTravelsHorizontallyAtTheStatedSpeed) {
    const int w = 320, h = 240;
    struct Case {
        double t, dt;
    };
    for (const Case& c : {Case{1.0, 0.5}, Case{2.2, 0.5}, Case{0.6, 0.25}}) {
        SCOPED_TRACE("t=" + std::to_string(c.t) + " dt=" + std::to_string(c.dt));
        const Picture a = footageMatte(w, h, c.t);
        const Picture b = footageMatte(w, h, c.t + c.dt);
        EXPECT_NE(a.rgba, b.rgba);

        // Above the shoulders only the head and neck are drawn: they move rigidly.
        const FootagePose pa = footagePose(w, h, c.t);
        // The first row above the arms' soft edge. It is taken from the earlier pose and used for
        // both frames, which works because the body does not rise or fall.
        const int rowLo = static_cast<int>(std::ceil(pa.shoulders[1].y + pa.armRadius + pa.featherPixels));
        const Centroid ca = alphaCentroid(a, rowLo, h - 1);
        const Centroid cb = alphaCentroid(b, rowLo, h - 1);
        ASSERT_GT(ca.mass, 0.0);
        EXPECT_GT(cb.x, ca.x);
        // The velocity is in pixels per second, so multiplied by dt it compares directly with the
        // centroid's travel. Steady height and mass confirm that the head was moved without
        // changing shape.
        EXPECT_NEAR(cb.x - ca.x, pa.bodyVelocityX * c.dt, 0.05);
        EXPECT_NEAR(cb.y, ca.y, 0.01);
        EXPECT_NEAR(cb.mass, ca.mass, 1e-3 * ca.mass);
    }
}

TEST(Footage, LimbsSwingAtTheirOwnRates) {
    // Moving the earlier matte by the body's travel explains the head exactly;
    // what remains is limb motion. Legs repeat every second, arms every 2/3 s,
    // so after 1 s only the arms differ and after 2 s nothing does.
    const int w = 320, h = 240;
    // In 0.25 s the legs pass a quarter of their cycle and the arms three eighths. In 1 s the legs
    // complete one cycle while the arms are halfway through their second. In 2 s they complete two
    // and three.
    struct Case {
        double t, dt;
        bool legsDiffer, armsDiffer;
    };
    const Case cases[] = {
        {1.1, 0.25, true, true},
        {1.1, 1.0, false, true},
        {0.6, 2.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t=" + std::to_string(c.t) + " dt=" + std::to_string(c.dt));
        const FootagePose pa = footagePose(w, h, c.t);
        const FootagePose pb = footagePose(w, h, c.t + c.dt);
        // A figure cut off at the frame's edge would leave a residual that has nothing to do with
        // the limbs.
        ASSERT_TRUE(insideFrame(pa.bounds, w, h));
        ASSERT_TRUE(insideFrame(pb.bounds, w, h));
        const double travel = pb.bodyCentre.x - pa.bodyCentre.x;
        // The shift moves whole texels, so a fractional travel would leave differences along every
        // edge.
        const int shift = static_cast<int>(std::lround(travel));
        ASSERT_NEAR(travel, shift, 1e-6) << "cases are chosen for whole-pixel travel";

        const Picture a = footageMatte(w, h, c.t);
        const Picture b = footageMatte(w, h, c.t + c.dt);
        const int headLo = static_cast<int>(std::ceil(pa.shoulders[1].y + pa.armRadius + pa.featherPixels));
        // Below mid-shin only the legs are drawn; hands never get that low.
        const int shinHi = static_cast<int>((pa.hips[0].y + std::max(pa.feet[0].y, pa.feet[1].y)) / 2);
        ASSERT_LT(shinHi, std::min(pa.hands[0].y, pa.hands[1].y) - pa.armRadius - pa.featherPixels);

        EXPECT_LT(residualAfterShift(a, b, shift, headLo, h - 1), 1e-4);
        const double legs = residualAfterShift(a, b, shift, 0, shinHi);
        // Arms have no rows of their own, so they are judged on the whole figure. In the 1 s case
        // the legs add nothing, and what is left must be the arms.
        const double whole = residualAfterShift(a, b, shift, 0, h - 1);
        if (c.legsDiffer) EXPECT_GT(legs, 0.1);
        else EXPECT_LT(legs, 1e-4);
        if (c.armsDiffer) EXPECT_GT(whole, 0.05);
        else EXPECT_LT(whole, 1e-4);
    }
}

TEST(Footage, LooksTheSameAtDifferentResolutions) {
    const double t = 1.7;
    // Each coarse texel is the average of 4 by 4 fine ones, which puts both mattes on the same 128
    // by 96 grid.
    const Picture fine = resizeBox(footageMatte(512, 384, t), 128, 96);
    const Picture coarse = footageMatte(128, 96, t);
    double diff = 0;
    for (std::size_t i = 3; i < fine.rgba.size(); i += 4) diff += std::fabs(fine.rgba[i] - coarse.rgba[i]);
    const Centroid cf = alphaCentroid(fine, 0, 95);
    const Centroid cc = alphaCentroid(coarse, 0, 95);
    // The summed alpha difference is taken relative to the figure's own area, so empty
    // surroundings do not dilute it.
    EXPECT_LT(diff / cc.mass, 0.05);
    // A quarter of a coarse texel is one texel of the fine frame.
    EXPECT_NEAR(cf.x, cc.x, 0.25);
    EXPECT_NEAR(cf.y, cc.y, 0.25);
    EXPECT_NEAR(cf.mass, cc.mass, 0.03 * cc.mass);
}
