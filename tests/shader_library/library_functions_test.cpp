// Functions of the common shader library evaluated by the driver: the
// premultiplied-alpha rules, hashes and noise, the input and mask accessors,
// and the relief and Studio 3D shading at inputs whose results are known.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rig_test.h"

namespace zt::ztlib {
namespace {

Args args(Vec4 a, Vec4 b = {}, Vec4 c = {}) { return {a, b, c}; }

// ---------------------------------------------------------------- safePM, over

TEST_F(RigTest, SafePMGivesValidPremultipliedColour) {
    struct Case {
        Vec4 in;
        Vec4 want;
    };
    const std::vector<Case> table = {
        {{kNaN, 0.2f, 0.2f, 0.5f}, {0, 0, 0, 0}},
        {{0.2f, 0.2f, kNaN, 0.5f}, {0, 0, 0, 0}},
        {{0.2f, 0.2f, 0.2f, kNaN}, {0, 0, 0, 0}},
        {{kInf, 0.2f, 0.2f, 0.5f}, {0, 0, 0, 0}},
        {{0.2f, -kInf, 0.2f, 0.5f}, {0, 0, 0, 0}},
        {{0.2f, 0.2f, 0.2f, kInf}, {0, 0, 0, 0}},
        {{0.8f, 0.2f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.2f, 0.5f}},  // colour above alpha is cut to it
        {{0.2f, 0.1f, 0.3f, 0.5f}, {0.2f, 0.1f, 0.3f, 0.5f}},
        {{1.5f, -0.3f, 0.4f, 2.0f}, {1.0f, 0.0f, 0.4f, 1.0f}},
        {{0.2f, 0.2f, 0.2f, -1.0f}, {0, 0, 0, 0}},
        {{1e30f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
    };
    std::vector<Args> cases;
    for (const Case& c : table) cases.push_back(args(c.in));
    const std::vector<Vec4> got = run("R = safePM( A );", cases);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(near(got[i], table[i].want, 1e-6f))
            << "safePM" << show(table[i].in) << " = " << show(got[i]) << ", want " << show(table[i].want);
    }
}

TEST_F(RigTest, OverCompositesPremultipliedLayers) {
    struct Case {
        Vec4 top;
        Vec4 under;
        Vec4 want;
    };
    const std::vector<Case> table = {
        {{0.3f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.9f, 0.4f, 1.0f}, {0.3f, 0.2f, 0.1f, 1.0f}},  // opaque top hides
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}},  // transparent top shows under
        {{0.25f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.25f, 0.25f, 0.25f, 1.0f}},
        {{0.1f, 0.1f, 0.1f, 0.2f}, {0.4f, 0.2f, 0.0f, 0.5f}, {0.42f, 0.26f, 0.1f, 0.6f}},
    };
    std::vector<Args> cases;
    for (const Case& c : table) cases.push_back(args(c.top, c.under));
    const std::vector<Vec4> got = run("R = over( A, B );", cases);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(near(got[i], table[i].want, 1e-6f))
            << show(table[i].top) << " over " << show(table[i].under) << " = " << show(got[i]);
    }
}

// ---------------------------------------------------------------- hashes and noise

// Points of many sizes and signs, the kind effects feed from pixel positions,
// cell indices and time.
std::vector<Args> spreadPoints() {
    std::vector<Args> points;
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            const float scale = (j % 4 == 0) ? 1000.0f : (j % 4 == 1) ? 1.0f : (j % 4 == 2) ? 0.01f : 37.0f;
            const float x = (static_cast<float>(i) - 32.0f) * 1.37f * scale + static_cast<float>(j) * 0.29f;
            const float y = (static_cast<float>(j) - 32.0f) * 0.83f * scale - static_cast<float>(i) * 0.61f;
            points.push_back(args({x, y, 0.5f * x - 0.25f * y, 0.0f}));
        }
    }
    return points;
}

struct Spread {
    float lo = 1e30f;
    float hi = -1e30f;
    double sum = 0.0;
    int n = 0;
    int bad = 0;  // NaN or outside the allowed range
};

void tally(Spread& s, float v, float allowedLo, float allowedHi, bool hiOpen) {
    const bool inside = std::isfinite(v) && v >= allowedLo && (hiOpen ? v < allowedHi : v <= allowedHi);
    if (!inside) ++s.bad;
    if (std::isfinite(v)) {
        s.lo = std::min(s.lo, v);
        s.hi = std::max(s.hi, v);
        s.sum += v;
        ++s.n;
    }
}

TEST_F(RigTest, HashesStayInTheUnitIntervalAndCoverIt) {
    const std::vector<Args> points = spreadPoints();
    const std::vector<Vec4> a = run("R = vec4( hash11( A.x ), hash21( A.xy ), hash22( A.xy ) );", points);
    const std::vector<Vec4> b = run("R = vec4( hash32( A.xy ), hash11( A.z ) );", points);
    Spread s[7];
    for (size_t i = 0; i < points.size(); ++i) {
        const float values[7] = {a[i].x, a[i].y, a[i].z, a[i].w, b[i].x, b[i].y, b[i].z};
        for (int k = 0; k < 7; ++k) tally(s[k], values[k], 0.0f, 1.0f, true);
    }
    const char* names[7] = {"hash11", "hash21", "hash22.x", "hash22.y", "hash32.x", "hash32.y", "hash32.z"};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(s[k].bad, 0) << names[k] << " left [0, 1)";
        // A working hash spreads over the whole interval.
        EXPECT_LT(s[k].lo, 0.01f) << names[k];
        EXPECT_GT(s[k].hi, 0.99f) << names[k];
        EXPECT_NEAR(s[k].sum / s[k].n, 0.5, 0.05) << names[k];
    }
}

// A few values worked out from the definitions by hand, in double precision,
// at modest inputs where single precision on the driver agrees to 2e-3.
TEST_F(RigTest, HashesGiveTheirWorkedValues) {
    struct Worked {
        Vec4 p;
        float hash11, hash21, hash22x, hash22y;  // hash11 of p.x
    };
    const std::vector<Worked> table = {
        {{1.0f, 2.0f}, 0.76296f, 0.93888f, 0.61517f, 0.10433f},
        {{0.5f, -3.25f}, 0.92244f, 0.91986f, 0.69886f, 0.50427f},
    };
    std::vector<Args> cases;
    for (const Worked& w : table) cases.push_back(args(w.p));
    const std::vector<Vec4> got = run("R = vec4( hash11( A.x ), hash21( A.xy ), hash22( A.xy ) );", cases);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(near(got[i], {table[i].hash11, table[i].hash21, table[i].hash22x, table[i].hash22y}, 2e-3f))
            << "at " << show(table[i].p) << ": " << show(got[i]);
    }
}

// Pearson correlation of two equally long series.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(a.size());
    mb /= static_cast<double>(b.size());
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 1.0;
}

// Effects hash neighbouring lattice cells and pixels (the corners of value
// noise, the feature points of cells, per-pixel grain): the values of
// neighbours, and the components of one hash, must not follow each other,
// and the values must fill the interval evenly. Over 4,096 cells chance
// alone gives correlations of about 0.016 and tenths within 19 of 410.
TEST_F(RigTest, HashesOfNeighboursAreUnrelatedAndEvenlySpread) {
    std::vector<Args> cells;
    for (int j = -32; j < 32; ++j) {
        for (int i = -32; i < 32; ++i) {
            cells.push_back(args({static_cast<float>(i), static_cast<float>(j), static_cast<float>(i + 64 * j)}));
        }
    }
    const std::vector<Vec4> a = run(
        "R = vec4( hash21( A.xy ), hash21( A.xy + vec2( 1.0, 0.0 ) ), hash21( A.xy + vec2( 0.0, 1.0 ) ), "
        "hash11( A.z ) );",
        cells);
    const std::vector<Vec4> b = run("R = vec4( hash22( A.xy ), hash11( A.z + 1.0 ), 0.0 );", cells);
    const std::vector<Vec4> c = run("R = vec4( hash32( A.xy ), 0.0 );", cells);
    ASSERT_EQ(a.size(), cells.size());
    std::map<std::string, std::vector<float>> v;
    for (size_t i = 0; i < cells.size(); ++i) {
        v["hash21"].push_back(a[i].x);
        v["hash21 right"].push_back(a[i].y);
        v["hash21 above"].push_back(a[i].z);
        v["hash11"].push_back(a[i].w);
        v["hash22.x"].push_back(b[i].x);
        v["hash22.y"].push_back(b[i].y);
        v["hash11 next"].push_back(b[i].z);
        v["hash32.x"].push_back(c[i].x);
        v["hash32.y"].push_back(c[i].y);
        v["hash32.z"].push_back(c[i].z);
    }
    const std::pair<const char*, const char*> pairs[] = {
        {"hash21", "hash21 right"}, {"hash21", "hash21 above"}, {"hash11", "hash11 next"},
        {"hash22.x", "hash22.y"},   {"hash32.x", "hash32.y"},   {"hash32.x", "hash32.z"},
        {"hash32.y", "hash32.z"},   {"hash21", "hash22.x"},
    };
    for (const auto& [first, second] : pairs) {
        EXPECT_LT(std::fabs(correlation(v[first], v[second])), 0.1) << first << " and " << second;
    }
    for (const auto& [name, values] : v) {
        int tenths[10] = {};
        for (float x : values) ++tenths[std::clamp(static_cast<int>(x * 10.0f), 0, 9)];
        for (int t = 0; t < 10; ++t) {
            EXPECT_NEAR(tenths[t], 410, 100) << name << ", values in [" << t / 10.0 << ", " << (t + 1) / 10.0 << ")";
        }
    }
}

TEST_F(RigTest, ValueNoiseMeetsTheHashAtLatticePoints) {
    // The smooth blend has weight 0 at whole coordinates, so only the corner's hash remains.
    std::vector<Args> cases;
    for (int j = -8; j < 8; ++j) {
        for (int i = -8; i < 8; ++i) cases.push_back(args({static_cast<float>(i * 13), static_cast<float>(j * 7)}));
    }
    const std::vector<Vec4> got = run("R = vec4( vnoise( A.xy ), hash21( A.xy ), 0.0, 0.0 );", cases);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_NEAR(got[i].x, got[i].y, 1e-6f) << "at " << show(cases[i][0]);
    }
}

TEST_F(RigTest, NoisesStayInRange) {
    const std::vector<Args> points = spreadPoints();
    const std::vector<Vec4> got =
        run("R = vec4( vnoise( A.xy ), fbm2( A.xy ), snoise( A.xyz * 0.37 ), fbm3( A.xyz * 0.37 ) );", points);
    Spread vn, f2, sn, f3;
    for (const Vec4& v : got) {
        tally(vn, v.x, 0.0f, 1.0f, false);
        tally(f2, v.y, 0.0f, 1.0f, false);
        // "About" -1..1 and 0..1: a little slack for the simplex falloff.
        tally(sn, v.z, -1.05f, 1.05f, false);
        tally(f3, v.w, -0.05f, 1.05f, false);
    }
    EXPECT_EQ(vn.bad, 0) << "vnoise range " << vn.lo << " .. " << vn.hi;
    EXPECT_EQ(f2.bad, 0) << "fbm2 range " << f2.lo << " .. " << f2.hi;
    EXPECT_EQ(sn.bad, 0) << "snoise range " << sn.lo << " .. " << sn.hi;
    EXPECT_EQ(f3.bad, 0) << "fbm3 range " << f3.lo << " .. " << f3.hi;
    // Not flat: each covers a good part of its range.
    EXPECT_GT(vn.hi - vn.lo, 0.8f);
    EXPECT_GT(f2.hi - f2.lo, 0.4f);
    EXPECT_GT(sn.hi - sn.lo, 1.0f);
    EXPECT_GT(f3.hi - f3.lo, 0.4f);
}

TEST_F(RigTest, Fbm2DoesNotChangeWithTime) {
    const std::vector<Args> points = spreadPoints();
    RunOptions early;
    early.uniforms["time"] = {0.0f};
    RunOptions late;
    late.uniforms["time"] = {1234.5f};
    const std::vector<Vec4> a = run("R = vec4( fbm2( A.xy ) );", points, early);
    const std::vector<Vec4> b = run("R = vec4( fbm2( A.xy ) );", points, late);
    for (size_t i = 0; i < points.size(); ++i) ASSERT_EQ(a[i].x, b[i].x) << "at " << show(points[i][0]);
}

// ---------------------------------------------------------------- input access

// Pixels whose mask under each mode is known: premultiplied colour.
const std::vector<zt::media::RGBA> kMaskPixels = {
    {0.0f, 0.0f, 0.0f, 0.0f},      // transparent
    {0.9f, 0.9f, 0.9f, 1.0f},      // opaque, luma 0.9
    {0.25f, 0.25f, 0.25f, 0.5f},   // half covered, straight luma 0.5
    {0.1f, 0.1f, 0.1f, 1.0f},      // opaque, luma 0.1
    {5e-5f, 5e-5f, 5e-5f, 5e-5f},  // almost transparent white
    {1.0f, 0.0f, 0.0f, 1.0f},      // opaque red, luma 0.299
};

struct MaskMode {
    const char* what;
    float scope;
    float maskSource;
    float lumaKey;
    std::vector<float> want;  // one per pixel of kMaskPixels
};

void PrintTo(const MaskMode& m, std::ostream* os) { *os << m.what; }

class MaskAt : public RigTest, public ::testing::WithParamInterface<MaskMode> {};

TEST_P(MaskAt, FollowsScopeAndMaskSource) {
    const MaskMode& m = GetParam();
    const int n = static_cast<int>(kMaskPixels.size());
    RunOptions o;
    o.input = zt::media::Picture(n, 1);
    std::vector<Args> cases;
    for (int i = 0; i < n; ++i) {
        o.input->set(i, 0, kMaskPixels[static_cast<size_t>(i)]);
        cases.push_back(args({(static_cast<float>(i) + 0.5f) / static_cast<float>(n), 0.5f}));
    }
    o.uniforms = {{"Scope", {m.scope}}, {"Mask_Source", {m.maskSource}}, {"Luma_Key", {m.lumaKey}}};
    const std::vector<Vec4> got = run("R = vec4( maskAt( A.xy ) );", cases, o);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(got[static_cast<size_t>(i)].x, m.want[static_cast<size_t>(i)], 1e-4f) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MaskAt,
                         ::testing::Values(
                             // Full frame: everything counts, transparent pixels too, whatever the source.
                             MaskMode{"full frame", 0.0f, 0.0f, 0.12f, {1, 1, 1, 1, 1, 1}},
                             MaskMode{"full frame over luma key", 0.49f, 1.0f, 0.12f, {1, 1, 1, 1, 1, 1}},
                             MaskMode{"alpha", 1.0f, 0.0f, 0.12f, {0, 1, 0.5f, 1, 5e-5f, 1}},
                             MaskMode{"alpha, source rounds down", 0.5f, 0.4f, 0.5f, {0, 1, 0.5f, 1, 5e-5f, 1}},
                             // Soft key 0.08 wide: luma 0.1 at key 0.12 is a quarter in, smoothed to 0.15625.
                             MaskMode{"luma key 0.12", 1.0f, 1.0f, 0.12f, {0, 1, 1, 0.15625f, 0, 1}},
                             MaskMode{"luma key, source rounds up", 1.0f, 0.6f, 0.12f, {0, 1, 1, 0.15625f, 0, 1}},
                             MaskMode{"luma key 0.5", 1.0f, 1.0f, 0.5f, {0, 1, 0.5f, 0, 0, 0}},
                             // Key 0 would give 0.5 for black; transparent input still gives 0.
                             MaskMode{"luma key 0", 1.0f, 1.0f, 0.0f, {0, 1, 1, 1, 0, 1}}));

// A 4 x 2 picture in a 7 x 5 texture whose outside is loud magenta.
zt::media::Picture smallPicture() {
    zt::media::Picture p(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const float a = 0.5f + 0.125f * static_cast<float>(x);
            p.set(x, y, {0.1f * static_cast<float>(x + 1) * a, 0.3f * static_cast<float>(y + 1) * a, 0.2f * a, a});
        }
    }
    return p;
}

TEST_F(RigTest, SrcPMOutsideThePictureRepeatsItsBorder) {
    RunOptions o;
    o.input = smallPicture();
    o.inputHardwareWidth = 7;
    o.inputHardwareHeight = 5;
    struct Case {
        Vec4 p;
        int x;  // texel whose colour is expected
        int y;
    };
    const std::vector<Case> table = {
        {{0.375f, 0.75f}, 1, 1},  // inside, a texel centre
        {{-0.5f, 0.25f}, 0, 0},   // left of the picture
        {{1.5f, 0.25f}, 3, 0},    // right: the texture goes on with magenta
        {{0.125f, 1.7f}, 0, 1},   // above: the same
        {{2.0f, 2.0f}, 3, 1},    {{0.875f, -3.0f}, 3, 0},
    };
    std::vector<Args> cases;
    for (const Case& c : table) cases.push_back(args(c.p));
    const std::vector<Vec4> got = run("R = srcPM( A.xy );", cases, o);
    for (size_t i = 0; i < table.size(); ++i) {
        const zt::media::RGBA t = o.input->at(table[i].x, table[i].y);
        EXPECT_TRUE(near(got[i], {t.r, t.g, t.b, t.a}, 1e-4f))
            << "srcPM" << show(table[i].p) << " = " << show(got[i]) << ", want texel (" << table[i].x << ", "
            << table[i].y << ")";
    }
}

// ---------------------------------------------------------------- mask field, relief, Studio 3D

// A mask field whose four channels are linear in uv, stored at texel centres:
// linear filtering reproduces the plane exactly inside the outer half texels.
constexpr int kFieldW = 16;
constexpr int kFieldH = 8;

Vec4 rampAt(float u, float v) {
    return {0.5f + 0.3f * u - 0.1f * v, 0.4f + 0.2f * u + 0.3f * v, 0.3f + 0.4f * u + 0.2f * v,
            0.2f + 0.1f * u - 0.2f * v};
}

zt::media::Picture rampField() {
    zt::media::Picture p(kFieldW, kFieldH);
    for (int y = 0; y < kFieldH; ++y) {
        for (int x = 0; x < kFieldW; ++x) {
            const Vec4 c = rampAt((static_cast<float>(x) + 0.5f) / kFieldW, (static_cast<float>(y) + 0.5f) / kFieldH);
            p.set(x, y, {c.x, c.y, c.z, c.w});
        }
    }
    return p;
}

zt::media::Picture flatField(const zt::media::RGBA& value) { return zt::media::Picture(kFieldW, kFieldH, value); }

TEST_F(RigTest, FieldGradIsTheSlopeOfTheChannel) {
    RunOptions o;
    o.maskField = rampField();
    const std::vector<Args> cases = {args({0.5f, 0.5f}), args({0.3f, 0.6f})};
    const std::vector<Vec4> got =
        run("R = vec4( fieldGrad( A.xy, 2 ), fieldGrad( A.xy, 0 ).x, fieldGrad( A.xy, 3 ).y );", cases, o);
    for (size_t i = 0; i < cases.size(); ++i) {
        // d/du and d/dv of b, d/du of r, d/dv of a.
        EXPECT_TRUE(near(got[i], {0.4f, 0.2f, 0.3f, -0.2f}, 2e-3f)) << show(got[i]);
    }
}

TEST_F(RigTest, FieldReadsOutsideTheSquareAsAtItsEdge) {
    RunOptions o;
    o.maskField = rampField();
    const std::vector<Vec4> got = run("R = field( A.xy );", {args({-1.0f, 2.0f}), args({3.0f, -0.5f})}, o);
    const Vec4 topLeft = rampAt(0.5f / kFieldW, 1.0f - 0.5f / kFieldH);
    const Vec4 bottomRight = rampAt(1.0f - 0.5f / kFieldW, 0.5f / kFieldH);
    EXPECT_TRUE(near(got[0], topLeft, 1e-5f)) << show(got[0]);
    EXPECT_TRUE(near(got[1], bottomRight, 1e-5f)) << show(got[1]);
}

// A field inside the mask (r 1), deep enough that nothing is occluded (b
// 0.99), flat in luminance, whose height rises along the soft blur g as
// g = slope(u, v).
template <typename Slope>
zt::media::Picture slopeField(Slope slope) {
    zt::media::Picture p(kFieldW, kFieldH);
    for (int y = 0; y < kFieldH; ++y) {
        for (int x = 0; x < kFieldW; ++x) {
            const float g = slope((static_cast<float>(x) + 0.5f) / kFieldW, (static_cast<float>(y) + 0.5f) / kFieldH);
            p.set(x, y, {1.0f, g, 0.99f, 0.5f});
        }
    }
    return p;
}

// The key light comes from the upper left: a slope facing up or left comes
// out brighter than the colour, one facing down or right darker. The
// shading fades in with the amount: halfway at half the amount.
TEST_F(RigTest, Vol3DLightsTheSlopesFacingTheUpperLeft) {
    struct Case {
        const char* what;
        zt::media::Picture field;
        bool brighter;
    };
    const std::vector<Case> table = {
        {"facing left", slopeField([](float u, float) { return u; }), true},
        {"facing right", slopeField([](float u, float) { return 1.0f - u; }), false},
        {"facing up", slopeField([](float, float v) { return 1.0f - v; }), true},
        {"facing down", slopeField([](float, float v) { return v; }), false},
    };
    const Vec4 grey{0.5f, 0.5f, 0.5f};
    for (const Case& c : table) {
        RunOptions o;
        o.maskField = c.field;
        const std::vector<Args> cases = {args(grey, {0.5f, 0.5f, 1.0f}), args(grey, {0.5f, 0.5f, 0.5f})};
        const std::vector<Vec4> got = run("R = vec4( vol3D( A.rgb, B.xy, B.z ), 0.0 );", cases, o);
        const float shift = got[0].x - grey.x;
        SCOPED_TRACE(::testing::Message() << c.what << ": " << show(got[0]));
        if (c.brighter) {
            EXPECT_GT(shift, 0.03f);
        } else {
            EXPECT_LT(shift, -0.03f);
        }
        // Grey stays grey: the light is white.
        EXPECT_NEAR(got[0].y, got[0].x, 1e-5f);
        EXPECT_NEAR(got[0].z, got[0].x, 1e-5f);
        EXPECT_NEAR(got[1].x - grey.x, 0.5f * shift, 1e-4f) << "at half the amount: " << show(got[1]);
    }
}

// A flat field inside the mask but short of its depth (b 0.3) keeps the
// light as it is and only occludes: 0.55 + 0.45 x smoothstep(0, 0.6, 0.3),
// which is 0.775, of the colour.
TEST_F(RigTest, Vol3DOccludesShortOfTheMasksDepth) {
    RunOptions o;
    o.maskField = flatField({1.0f, 1.0f, 0.3f, 0.5f});
    const std::vector<Args> cases = {args({0.8f, 0.4f, 0.2f}, {0.5f, 0.5f, 1.0f})};
    const std::vector<Vec4> got = run("R = vec4( vol3D( A.rgb, B.xy, B.z ), 0.0 );", cases, o);
    EXPECT_TRUE(near(got[0], {0.62f, 0.31f, 0.155f}, 1e-4f)) << show(got[0]);
}

TEST_F(RigTest, Vol3DLeavesColourAloneWhenOffFlatOrOutsideTheMask) {
    struct Case {
        const char* what;
        zt::media::Picture field;
        float amt;
    };
    const std::vector<Case> table = {
        {"amount 0 on relief", rampField(), 0.0f},
        {"amount 0.001 on relief", rampField(), 0.001f},
        {"negative amount on relief", rampField(), -3.0f},
        {"uniform full mask", flatField({1.0f, 1.0f, 1.0f, 0.37f}), 1.0f},
        {"uniform full mask, amount 2", flatField({1.0f, 1.0f, 1.0f, 0.8f}), 2.0f},
        {"no mask", flatField({0.0f, 0.0f, 0.0f, 0.5f}), 1.0f},
    };
    const std::vector<Vec4> colours = {{0.2f, 0.5f, 0.9f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.7f, 0.1f, 0.3f}};
    for (const Case& c : table) {
        RunOptions o;
        o.maskField = c.field;
        std::vector<Args> cases;
        for (const Vec4& col : colours) {
            for (float u : {0.2f, 0.5f, 0.8f}) cases.push_back(args(col, {u, 1.0f - u, c.amt}));
        }
        const std::vector<Vec4> got = run("R = vec4( vol3D( A.rgb, B.xy, B.z ), 0.0 );", cases, o);
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_TRUE(near(got[i], cases[i][0], 1e-5f))
                << c.what << ": vol3D" << show(cases[i][0]) << " = " << show(got[i]);
        }
    }
}

TEST_F(RigTest, Make3DPMWithZeroArgumentsReturnsItsInput) {
    RunOptions o;
    o.maskField = rampField();  // relief, edges and shadows would all show here
    o.input = zt::media::Picture(8, 8, {0.3f, 0.6f, 0.1f, 0.8f});
    o.uniforms["time"] = {3.0f};
    const std::vector<Vec4> fx = {
        {0.2f, 0.3f, 0.4f, 0.5f},    {0.5f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
        {0.01f, 0.02f, 0.0f, 0.02f}, {1.0f, 0.0f, 1.0f, 1.0f},
    };
    std::vector<Args> cases;
    for (const Vec4& f : fx) {
        for (float u : {0.1f, 0.5f, 0.9f}) cases.push_back(args(f, {u, 0.4f}));
    }
    const std::vector<Vec4> got = run("R = make3DPM( A, B.xy, 0.0, 0.0, 0.0 );", cases, o);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(near(got[i], cases[i][0], 1e-5f))
            << "make3DPM" << show(cases[i][0]) << " at u " << cases[i][1].x << " = " << show(got[i]);
    }
    // Below the alpha threshold the colour is taken as black.
    const std::vector<Vec4> faint =
        run("R = make3DPM( A, B.xy, 0.0, 0.0, 0.0 );", {args({0.3f, 0.1f, 0.2f, 5e-5f}, {0.5f, 0.5f})}, o);
    EXPECT_TRUE(near(faint[0], {0.0f, 0.0f, 0.0f, 5e-5f}, 1e-7f)) << show(faint[0]);
}

// ---------------------------------------------------------------- brand kit

TEST_F(RigTest, BrandScreenDrawsOnlyAScreenAnchoredLogo) {
    // No logo texture is bound, so the logo reads opaque black: inside its
    // box the result is the colour under half opacity.
    struct Case {
        const char* what;
        std::vector<float> info;  // loaded, aspect, placement, opacity
        Vec4 uv;
        bool covered;
    };
    const std::vector<Case> table = {
        {"no logo", {0.0f, 1.0f, 6.0f, 0.5f}, {0.5f, 0.5f}, false},
        {"placement 0", {1.0f, 1.0f, 0.0f, 0.5f}, {0.5f, 0.5f}, false},
        {"placement 1, beside text", {1.0f, 1.0f, 1.0f, 0.5f}, {0.5f, 0.5f}, false},
        {"centred, centre", {1.0f, 1.0f, 6.0f, 0.5f}, {0.5f, 0.5f}, true},
        {"centred, corner", {1.0f, 1.0f, 6.0f, 0.5f}, {0.05f, 0.05f}, false},
        {"bottom left", {1.0f, 1.0f, 4.0f, 0.5f}, {0.05f, 0.06f}, true},
        // Aspect 20 is wider than 92 % of the screen: scaled down to 0.0613 high.
        {"wide, centre", {1.0f, 20.0f, 6.0f, 0.5f}, {0.5f, 0.5f}, true},
        {"wide, above the scaled box", {1.0f, 20.0f, 6.0f, 0.5f}, {0.5f, 0.55f}, false},
        {"wide, left of the scaled box", {1.0f, 20.0f, 6.0f, 0.5f}, {0.03f, 0.5f}, false},
    };
    const Vec4 colour = {0.2f, 0.4f, 0.6f, 0.8f};
    for (const Case& c : table) {
        RunOptions o;
        o.uniforms = {
            {"brandLogoInfo", c.info}, {"brandLogoPos", {0.0f, 0.0f, 1.0f, 64.0f}}, {"resolution", {64.0f, 48.0f}}};
        const std::vector<Vec4> got = run("R = brandScreen( A, B.xy );", {args(colour, c.uv)}, o);
        const Vec4 want = c.covered ? Vec4{0.1f, 0.2f, 0.3f, 0.9f} : colour;
        EXPECT_TRUE(near(got[0], want, 1e-5f)) << c.what << ": " << show(got[0]) << ", want " << show(want);
    }
}

}  // namespace
}  // namespace zt::ztlib
