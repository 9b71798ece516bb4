// The guarded built-ins evaluated by the driver, at the inputs where the
// plain built-ins are undefined or infinite and at ordinary ones.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "rig_test.h"

namespace zt::ztlib {
namespace {

// What the guarded logarithms return for zero and negative input: the argument is raised to 1e-30
// first, and ln(1e-30) = -30 * 2.302585.
const float kLn1e30 = std::log(1e-30f);    // about -69.0776
const float kLog2e30 = std::log2(1e-30f);  // about -99.6578
const float kPi = 3.14159265f;

// One case and its expected pixel. Components left out of `want` are 0 and are still compared, so
// {1e-10f} also demands zeros in y, z and w.
struct Point {
    Args in;
    Vec4 want;
};

// One body with its points, run as a single test. The tolerances apply to every component of every
// point in the group.
struct Group {
    const char* what;
    const char* body;  // sets R from A, B, C
    std::vector<Point> points;
    // The allowed error is absTol + relTol * |want|. With 1e-30 and 1e-3, a wanted 1e-10 may be
    // off by about 1e-13, so a plain 0 fails; an absTol of 1e-5 would let that 0 pass. Where 0 is
    // wanted, absTol alone decides.
    float absTol;
    float relTol;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Group.
// Test output then shows the group's name instead of its raw bytes.
void PrintTo(const Group& g, std::ostream* os) { *os << g.what; }

// Vectors and components left out become 0, so a body may read B or C even when a point gives only
// A.
Args args(Vec4 a, Vec4 b = {}, Vec4 c = {}) { return {a, b, c}; }

// SetUp runs for every parameter, so each group gets a GL context of its own.
class GuardedValues : public RigTest, public ::testing::WithParamInterface<Group> {};

TEST_P(GuardedValues, MatchTheGuardedDefinition) {
    const Group& g = GetParam();
    std::vector<Args> cases;
    for (const Point& p : g.points) cases.push_back(p.in);
    // All points go through one draw, and got[i] belongs to points[i]. If the body does not
    // compile, the fixture returns as many NaN vectors as there are cases, so the indexing below
    // stays in range and each comparison fails.
    const std::vector<Vec4> got = run(g.body, cases);
    for (size_t i = 0; i < g.points.size(); ++i) {
        const Point& p = g.points[i];
        EXPECT_TRUE(near(got[i], p.want, g.absTol, g.relTol))
            << g.body << "\n  A = " << show(p.in[0]) << " B = " << show(p.in[1]) << " C = " << show(p.in[2])
            << "\n  got " << show(got[i]) << ", want " << show(p.want);
    }
}

// Bodies that mix vector sizes take each component from a different overload, so a wrong one shows
// in its own component. Some wanted values come from the guard itself: fxPow(-1, 2) becomes
// (1e-30)^2, which underflows to 0. Reversed edges 0.5 and 0.2 at x = 0.35 give t = -0.15 / -0.3 =
// 0.5 and t * t * (3 - 2t) = 0.5. A vector too short to normalize gives (0, 0, 1) as a vec3 but
// zero as a vec2 or vec4.
INSTANTIATE_TEST_SUITE_P(
    Prelude, GuardedValues,
    ::testing::Values(
        // The base is raised to 1e-30 before pow: (1e-30)^(1/3) = 1e-10.
        Group{"fxPow float",
              "R = vec4( fxPow( A.x, A.y ), 0.0, 0.0, 0.0 );",
              {{args({-8.0f, 1.0f / 3.0f}), {1e-10f}},
               {args({0.0f, 0.5f}), {1e-15f}},
               {args({-8.0f, 0.0f}), {1.0f}},
               {args({8.0f, 1.0f / 3.0f}), {2.0f}},
               {args({2.0f, 10.0f}), {1024.0f}},
               {args({-1.0f, 2.0f}), {0.0f}}},
              1e-30f,
              1e-3f},
        Group{"fxPow vectors",
              "R = vec4( fxPow( A.xy, B.xy ), 0.0, 0.0 ) + vec4( 0.0, 0.0, fxPow( A.xyz, B.xyz ).z, 0.0 )"
              " + vec4( 0.0, 0.0, 0.0, fxPow( A, B ).w );",
              {{args({-8.0f, 0.0f, 8.0f, -4.0f}, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.5f}),
                {1e-10f, 1e-10f, 2.0f, 1e-15f}}},
              1e-30f,
              1e-3f},
        Group{"fxSqrt",
              "R = vec4( fxSqrt( A.x ), fxSqrt( A.xy ).y, fxSqrt( A.xyz ).z, fxSqrt( A ).w );",
              {{args({-4.0f, 4.0f, -1e-30f, 9.0f}), {0.0f, 2.0f, 0.0f, 3.0f}},
               {args({4.0f, -1.0f, 16.0f, -kInf}), {2.0f, 0.0f, 4.0f, 0.0f}}},
              1e-6f,
              1e-6f},
        Group{"fxLog and fxLog2",
              "R = vec4( fxLog( A.x ), fxLog( A.yzw ).x, fxLog2( A.x ), fxLog2( A.yzw ).z );",
              {{args({0.0f, -5.0f, 1.0f, 8.0f}), {kLn1e30, kLn1e30, kLog2e30, 3.0f}},
               {args({2.718281828f, 1.0f, 0.0f, -1.0f}), {1.0f, 0.0f, 1.442695f, kLog2e30}}},
              1e-5f,
              1e-4f},
        // Both below 1e-20 in size gives 0; only then is atan(y, x) skipped.
        Group{"fxAtan near zero",
              "R = vec4( fxAtan( A.x, A.y ), 0.0, 0.0, 0.0 );",
              {{args({0.0f, 0.0f}), {0.0f}},
               {args({1e-21f, 1.0f}), {1e-21f}},
               {args({1e-21f, 1e-21f}), {0.0f}},
               {args({-1e-25f, -1e-25f}), {0.0f}}},
              1e-30f,
              1e-3f},
        Group{"fxAtan",
              "R = vec4( fxAtan( A.x, A.y ), fxAtan( A.z ), 0.0, 0.0 );",
              {{args({1e-19f, 0.0f, 1.0f}), {kPi / 2.0f, kPi / 4.0f}},
               {args({0.0f, -1.0f, -1e30f}), {kPi, -kPi / 2.0f}},
               {args({-1.0f, -1.0f, 0.0f}), {-0.75f * kPi, 0.0f}}},
              1e-5f,
              1e-4f},
        Group{"fxNormalize vec3",
              "R = vec4( fxNormalize( A.xyz ), 0.0 );",
              {{args({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 1.0f}},
               {args({1e-21f, 0.0f, 0.0f}), {0.0f, 0.0f, 1.0f}},
               {args({3.0f, 4.0f, 0.0f}), {0.6f, 0.8f, 0.0f}},
               {args({1e-15f, 0.0f, 0.0f}), {1.0f, 0.0f, 0.0f}},
               {args({0.0f, 0.0f, -2.0f}), {0.0f, 0.0f, -1.0f}}},
              1e-5f,
              0.0f},
        Group{"fxNormalize vec2 and vec4",
              "R = vec4( fxNormalize( A.xy ), 0.0, 0.0 ) + fxNormalize( B );",
              {{args({0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f, 0.0f}},
               {args({0.0f, -5.0f}, {0.0f, 0.0f, 3.0f, 4.0f}), {0.0f, -1.0f, 0.6f, 0.8f}},
               {args({1e-21f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}), {0.5f, 0.5f, 0.5f, 0.5f}}},
              1e-5f,
              0.0f},
        // Equal edges: a step at the edge; reversed edges: a falling curve.
        Group{"fxSmoothstep float",
              "R = vec4( fxSmoothstep( A.x, A.y, A.z ), 0.0, 0.0, 0.0 );",
              {{args({0.3f, 0.3f, 0.2f}), {0.0f}},
               {args({0.3f, 0.3f, 0.3f}), {1.0f}},
               {args({0.3f, 0.3f, 0.4f}), {1.0f}},
               {args({0.5f, 0.2f, 0.1f}), {1.0f}},
               {args({0.5f, 0.2f, 0.2f}), {1.0f}},
               {args({0.5f, 0.2f, 0.35f}), {0.5f}},
               {args({0.5f, 0.2f, 0.5f}), {0.0f}},
               {args({0.5f, 0.2f, 0.6f}), {0.0f}},
               {args({0.0f, 1.0f, 0.25f}), {0.15625f}},
               {args({0.0f, 1.0f, -1.0f}), {0.0f}},
               {args({0.0f, 1.0f, 2.0f}), {1.0f}}},
              1e-5f,
              0.0f},
        Group{"fxSmoothstep float edges, vector x",
              "R = vec4( fxSmoothstep( A.x, A.y, B.xy ), 0.0, 0.0 ) * vec4( 1.0, 1.0, 0.0, 0.0 )"
              " + vec4( 0.0, 0.0, fxSmoothstep( A.x, A.y, B.xyz ).z, fxSmoothstep( A.x, A.y, B ).w );",
              {{args({0.3f, 0.3f}, {0.2f, 0.3f, 0.4f, 0.29f}), {0.0f, 1.0f, 1.0f, 0.0f}},
               {args({0.5f, 0.2f}, {0.1f, 0.35f, 0.5f, 0.6f}), {1.0f, 0.5f, 0.0f, 0.0f}},
               {args({0.0f, 1.0f}, {0.25f, 0.5f, 0.75f, 1.0f}), {0.15625f, 0.5f, 0.84375f, 1.0f}}},
              1e-5f,
              0.0f},
        Group{"fxSmoothstep per-component edges",
              "R = vec4( fxSmoothstep( A.xy, B.xy, C.xy ), fxSmoothstep( A.xyz, B.xyz, C.xyz ).z,"
              " fxSmoothstep( A, B, C ).w );",
              {{args({0.3f, 0.5f, 0.0f, 0.3f}, {0.3f, 0.2f, 1.0f, 0.3f}, {0.3f, 0.35f, 0.25f, 0.29f}),
                {1.0f, 0.5f, 0.15625f, 0.0f}},
               {args({0.5f, 0.0f, 0.3f, 0.5f}, {0.2f, 1.0f, 0.3f, 0.2f}, {0.2f, 0.75f, 0.31f, 0.6f}),
                {1.0f, 0.84375f, 1.0f, 0.0f}}},
              1e-5f,
              0.0f}));

// Effect code writes the plain names; assembled like effect code, the calls
// must reach the guarded forms.
TEST_F(RigTest, PlainCallsInRewrittenCodeAreGuarded) {
    // The first line returns four results directly. Each check below it overwrites R with its own
    // negative number, so a failure names the culprit: -1 for atan, -2 for normalize, -3 for
    // smoothstep. A later check hides an earlier one.
    const std::string body =
        "R = vec4( pow( A.x, A.y ), sqrt( A.z ), log( A.w ), log2( B.x ) );\n"
        "if( atan( B.y, B.z ) != 0.0 ) R = vec4( -1.0 );\n"
        "if( normalize( vec3( B.w ) ) != vec3( 0.0, 0.0, 1.0 ) ) R = vec4( -2.0 );\n"
        "if( smoothstep( C.x, C.x, C.y ) != 1.0 ) R = vec4( -3.0 );\n";
    // The default options rewrite the test main, which is what this test relies on. The zeros in B
    // make atan(0, 0) and normalize of a zero vector, and C gives smoothstep equal edges with x on
    // the edge, where the guarded form returns 1.
    const std::vector<Vec4> got =
        run(body, {args({-8.0f, 1.0f / 3.0f, -4.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.3f})});
    // The wanted 1e-10 lies far below the absolute tolerance, so x only has to be finite and close
    // to 0; the fxPow groups check the value itself. The relative part leaves the logarithms about
    // 0.07 and 0.1 of room.
    EXPECT_TRUE(near(got[0], {1e-10f, 0.0f, kLn1e30, kLog2e30}, 1e-5f, 1e-3f)) << show(got[0]);
}

}  // namespace
}  // namespace zt::ztlib
