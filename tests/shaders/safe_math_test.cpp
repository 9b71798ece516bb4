/*
 * Checks rewriteSafeMath as text in, text out: calls of built-ins such as pow or sqrt get an fx
 * name, and the text around them stays as it was. A table drives one parameterized test; a second
 * test feeds the output back in.
 */
#include "shaders/safe_math.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct RewriteCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its input.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class SafeMathRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(SafeMathRewrite, RewritesOnlyCallsOfTheBuiltIns) {
    EXPECT_EQ(zt::shaders::rewriteSafeMath(GetParam().input), GetParam().expected);
}

// In these cases a call is a whole name followed by "(", with at most spaces or tabs between; a
// newline there, or a letter, digit, underscore or dot in front, leaves it alone. The last literal
// is split because the f of fxPow would otherwise extend the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeMathRewrite,
    ::testing::Values(
        RewriteCase{"float a = pow( x, 2.0 );", "float a = fxPow( x, 2.0 );"},
        RewriteCase{"float a = pow \t( x, 2.0 );", "float a = fxPow \t( x, 2.0 );"},
        RewriteCase{"float a = pow\n( x, 2.0 );", "float a = pow\n( x, 2.0 );"},
        RewriteCase{"mypow( x ); _sqrt( y ); v.sqrt( z ); a1pow( w );", "mypow( x ); _sqrt( y ); v.sqrt( z ); a1pow( w );"},
        RewriteCase{"sqrt(x)", "fxSqrt(x)"},
        RewriteCase{"inversesqrt( x ) + atan2( y, x )", "inversesqrt( x ) + atan2( y, x )"},
        RewriteCase{"log2( x ) + log( y )", "fxLog2( x ) + fxLog( y )"},
        RewriteCase{"x = y + pow", "x = y + pow"},
        RewriteCase{"x = y + pow   ", "x = y + pow   "},
        RewriteCase{"float pow2 = 1.0; pow2( a );", "float pow2 = 1.0; pow2( a );"},
        RewriteCase{"smoothstep(0.0, 1.0, normalize(v).x) * atan(y, x)",
                    "fxSmoothstep(0.0, 1.0, fxNormalize(v).x) * fxAtan(y, x)"},
        RewriteCase{"// pow( in a comment\n", "// fxPow( in a comment\n"},
        RewriteCase{"a=sqrt(sqrt(b))", "a=fxSqrt(fxSqrt(b))"},
        RewriteCase{"\xc3\xa9pow(x)", "\xc3\xa9" "fxPow(x)"}));

TEST(SafeMathRewrite, ReplacementsAreNotRewrittenAgain) {
    // Produced names start with "fx" and a capital, so no later rule and no
    // second pass matches inside them.
    std::string once = zt::shaders::rewriteSafeMath("pow(a) sqrt(b) log2(c) log(d)");
    EXPECT_EQ(zt::shaders::rewriteSafeMath(once), once);
    EXPECT_EQ(once, "fxPow(a) fxSqrt(b) fxLog2(c) fxLog(d)");
}

}  // namespace
