/*
 * Checks, as plain strings, the shader programs the framework assembles around an effect's text;
 * nothing is compiled or drawn. Each test builds an effect, whose constructor hands the text to
 * setupFramework, then reads back the main, pre and state sources or the parameter list. The main
 * source is expected in a fixed order: definitions block, prelude, rewritten library, effect,
 * wrapper. Helpers cut out the effect's part, count words and look for unguarded built-ins. The
 * last test covers the text replacement helpers directly.
 */
#include "shaders/assembly.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "debris/materials.h"
#include "effects/tintel/viza_tintel.h"
#include "framework/fx_base.h"
#include "shaders/library.h"
#include "shaders/safe_math.h"

namespace {

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A framework effect built from any text and set-up arguments.
class TextEffect : public zt::framework::FXBase {
public:
    // The defaults match what most tests compare against: Studio 3D on, material row 0 and neither
    // extra pass.
    struct Options {
        bool make3D = true;
        int autoMaterialRow = 0;
        int scopeKind = 2;
        bool ownMotionSens = false;
        bool pre = false;
        bool state = false;
    };
    TextEffect(const std::string& text, const Options& o) {
        // Added before setupFramework runs, because that call leaves out the framework's motion
        // parameters when the effect already has a Motion_Sens.
        if (o.ownMotionSens) {
            addParam(std::make_shared<zt::ffglqs::ParamRange>("Motion_Sens", 0.3f, zt::ffglqs::ParamRange::Range{0.0f, 1.0f}));
        }
        if (o.pre) EnablePre(0.5f, 1036800.0, 0, 0);
        if (o.state) EnableState(1.0f, 2);
        setupFramework(text.c_str(), o.make3D, o.autoMaterialRow, o.scopeKind);
    }
};

// Mentions neither "inertia" nor "bodyVel", so generic inertia stays on unless a test puts such a
// word in front.
const char kSimple[] = "void main() { fragColor = texture( inputTexture, i_uv ); }\n";

std::string effectPart(const std::string& mainSource) {
    // The effect text sits between the library and the wrapper.
    std::string library = zt::shaders::rewriteSafeMath(zt::shaders::commonLibraryText());
    // The library has to go through the same rewriting as in the main source, or this search would
    // not find it. What is returned still ends with the wrapper.
    size_t start = mainSource.find(library);
    EXPECT_NE(start, std::string::npos);
    return mainSource.substr(start + library.size());
}

// A call of a built-in the safe-math rewriting replaces, not part of a
// longer name or a member access.
bool hasBareCall(const std::string& text) {
    // The leading group wants the start of the text or a character that can't belong to a name or
    // member access, so "x.log(" doesn't match while "= log (" does. Matching is case-sensitive,
    // and shader comments are searched like code.
    static const std::regex call("(^|[^A-Za-z0-9_.])(pow|sqrt|normalize|smoothstep|atan|log2|log)[ \\t]*\\(");
    return std::regex_search(text, call);
}

// Both lines are looked up word for word in the assembled source, so rewording these banners in
// the library means changing them here as well.
const char kLibraryStart[] = "// ---------------------------------------------------------------- ZentFX common";
const char kLibraryEnd[] = "// ---------------------------------------------------------------- end common";

TEST(Assembly, MainSourceIsDefinitionsPreludeThenRewrittenLibraryEffectAndWrapper) {
    TextEffect e("void main() { fragColor = vec4( pow( 0.5, 2.0 ) ); }\n", {});
    const std::string& source = e.mainSource();
    // No "bodyVel" or "inertia" in the text, Studio 3D, the framework's
    // motion, no overlay.
    const std::string block =
        "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"
        "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
        "uniform float fxInertiaPre;\n";
    // Searching backwards from position 0 can only match at the very start, so this means "begins
    // with block". The other rfind calls with 0 work the same way.
    ASSERT_EQ(source.rfind(block, 0), 0u) << source.substr(0, 400);
    const size_t library = source.find(kLibraryStart);
    const size_t libraryEnd = source.find(kLibraryEnd);
    const size_t effect = source.find("void fxMainZent() { fragColor = vec4( fxPow( 0.5, 2.0 ) ); }");
    // Finds the wrapper's main, since the effect's own has been renamed; the count below confirms
    // there is no other.
    const size_t main = source.find("void main()");
    ASSERT_NE(library, std::string::npos);
    ASSERT_NE(libraryEnd, std::string::npos);
    ASSERT_NE(effect, std::string::npos) << "the effect's main, renamed and rewritten";
    ASSERT_NE(main, std::string::npos);
    EXPECT_LT(library, libraryEnd);
    EXPECT_LT(libraryEnd, effect);
    EXPECT_LT(effect, main) << "the wrapper's main comes last";
    EXPECT_EQ(count(source, "void main()"), 1u);
    EXPECT_NE(source.find("fxMainZent();", main), std::string::npos) << "the wrapper calls the effect";
    // The prelude stands between the block and the library, not rewritten
    // (its guarded forms call the built-ins); everything after it is.
    const std::string prelude = source.substr(block.size(), library - block.size());
    EXPECT_NE(prelude.find("float fxPow( float x, float y ) { return pow( max( x, 1e-30 ), y ); }"), std::string::npos);
    // Shows that hasBareCall does detect a built-in in this source, so the negative check that
    // follows means something.
    EXPECT_TRUE(hasBareCall(prelude));
    EXPECT_FALSE(hasBareCall(source.substr(library))) << "a built-in left unguarded after the prelude";
    // Neither pass was enabled, so no source is built for them.
    EXPECT_TRUE(e.preSource().empty());
    EXPECT_TRUE(e.stateSource().empty());
}

TEST(Assembly, DefinitionsBlockForTintel) {
    zt::tintel::VIZA_Tintel tintel;
    const std::string block =
        "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"
        "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
        "uniform float fxInertiaPre;\n";
    EXPECT_EQ(tintel.mainSource().rfind(block, 0), 0u);
    EXPECT_TRUE(tintel.usesGenericInertia());
    EXPECT_TRUE(tintel.usesFrameworkMotion());
    // Six of its own, Shift to Mix, then fifteen from the framework: four for motion, Studio_3D
    // and ten more.
    EXPECT_EQ(tintel.numParams(), 21u);
}

// "Auto" debris on Tintel is "Fragment".
TEST(Assembly, TintelsOwnMaterialIsTheFirstRow) {
    const zt::tintel::VIZA_Tintel tintel;
    EXPECT_EQ(tintel.autoMaterialRow(), 0);
    // 1 is "Auto" and takes the effect's own row; 2 picks "Fragment" by name. Both have to lead to
    // the same row.
    EXPECT_EQ(zt::debris::materialRow(1.0f, tintel.autoMaterialRow()), zt::debris::materialRow(2.0f, 0));
}

TEST(Assembly, InertiaMentionedAnywhereTurnsGenericInertiaOff) {
    // The words are searched for in the raw text, so a comment is enough, and so is a longer name
    // such as inertiaD.
    TextEffect comment(std::string("// uses inertiaD elsewhere\n") + kSimple, {});
    EXPECT_FALSE(comment.usesGenericInertia());
    EXPECT_EQ(comment.mainSource().rfind("#define FX_GENERIC_INERTIA 0\n", 0), 0u);
    TextEffect body(std::string("// bodyVelP\n") + kSimple, {});
    EXPECT_FALSE(body.usesGenericInertia());
    TextEffect plain(kSimple, {});
    EXPECT_TRUE(plain.usesGenericInertia());
}

TEST(Assembly, CoordinateNameIsReplacedEverywhereInTheEffectOnlyForTheMainProgram) {
    const std::string text = "vec2 i_uv_scaled;\n// i_uv in a comment\nvoid main() { i_uv_scaled = i_uv; }\n"
                             "vec4 fxPre( vec2 uv ) { return vec4( i_uv_scaled, uv ); }\n"
                             "vec4 fxState( vec2 uv ) { return vec4( uv, uv ); }\n";
    TextEffect::Options o;
    o.pre = true;
    o.state = true;
    TextEffect e(text, o);
    std::string effect = effectPart(e.mainSource());
    // effectPart includes the wrapper, which has uses of i_uv itself. Equal counts therefore mean
    // that none is left in the effect.
    EXPECT_EQ(count(effect, "i_uv"), count(zt::shaders::compositionWrapper(), "i_uv"));
    // The replacement ignores word boundaries, so i_uv_scaled becomes fxUV_scaled. Declaration and
    // uses change alike and still agree.
    EXPECT_NE(effect.find("vec2 fxUV_scaled;\n// fxUV in a comment\nvoid fxMainZent() { fxUV_scaled = fxUV; }"),
              std::string::npos);

    for (const std::string* source : {&e.preSource(), &e.stateSource()}) {
        // Here the coordinate keeps its name, and the effect's main is renamed out of the way of
        // the main appended at the end.
        EXPECT_NE(source->find("vec2 i_uv_scaled;\n// i_uv in a comment\nvoid fxUnusedMainZent() { i_uv_scaled = i_uv; }"),
                  std::string::npos);
        EXPECT_EQ(source->find("FX_GENERIC_INERTIA"), std::string::npos);
        EXPECT_EQ(source->find("fxInertiaPre"), std::string::npos);
    }
    EXPECT_EQ(e.preSource().rfind("#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n", 0), 0u);
    EXPECT_EQ(e.stateSource().rfind("#define FX_STATE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n", 0),
              0u);
    // The lower bounds differ: the pre pass keeps negative values down to -65000, while the state
    // pass cuts them off at 0.
    const std::string preMain =
        "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";
    const std::string stateMain =
        "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n";
    EXPECT_EQ(e.preSource().substr(e.preSource().size() - preMain.size()), preMain);
    EXPECT_EQ(e.stateSource().substr(e.stateSource().size() - stateMain.size()), stateMain);
}

TEST(Assembly, OnlyTheFirstMainIsRenamed) {
    // Only the text is compared, so it doesn't matter that a second main would clash with the
    // wrapper's.
    TextEffect e("void main() { }\nvoid main() { }\n", {});
    std::string effect = effectPart(e.mainSource());
    EXPECT_EQ(effect.rfind("void fxMainZent() { }\nvoid main() { }\n", 0), 0u);
}

TEST(Assembly, Make3DOffDropsStudio3DAndShiftsLaterIndices) {
    TextEffect::Options o;
    o.make3D = false;
    TextEffect off(kSimple, o);
    TextEffect on(kSimple, {});
    EXPECT_EQ(off.numParams(), on.numParams() - 1);
    EXPECT_EQ(off.param("Studio_3D"), nullptr);
    // This effect adds no parameters, so the four motion ones take 0 to 3 and Studio_3D comes
    // fifth. Without it, Debris and everything after move down by one.
    EXPECT_STREQ(on.paramName(4), "Studio_3D");
    EXPECT_STREQ(off.paramName(4), "Debris");
    EXPECT_NE(off.mainSource().find("#define FX_MAKE_3D 0\n"), std::string::npos);
}

TEST(Assembly, OwnMotionSensSuppressesTheFrameworkMotionParameters) {
    TextEffect::Options o;
    o.ownMotionSens = true;
    TextEffect e(kSimple, o);
    EXPECT_FALSE(e.usesFrameworkMotion());
    EXPECT_EQ(e.param("Motion_Mode"), nullptr);
    EXPECT_EQ(e.param("Motion_Decay"), nullptr);
    EXPECT_NE(e.mainSource().find("#define FX_MOTION_REVEAL 0\n"), std::string::npos);
    // The effect's Motion_Sens, Studio_3D, and the ten from Debris to Render_Scale.
    EXPECT_EQ(e.numParams(), 1u + 1u + 10u);
}

TEST(Assembly, SetupArgumentsAreClampedAndPickScopeDefaults) {
    struct Case {
        int row, scopeKind;
        int storedRow;
        float scope, maskSource;
    };
    // Rows are clamped to 0..9: -3 is stored as 0, 42 as 9, and 5 stays. Scope kind 2 leaves both
    // defaults at 0, 1 sets both to 1, and 0 sets Scope alone.
    for (const Case& c : {Case{-3, 2, 0, 0.0f, 0.0f}, Case{42, 1, 9, 1.0f, 1.0f}, Case{5, 0, 5, 1.0f, 0.0f}}) {
        TextEffect::Options o;
        o.autoMaterialRow = c.row;
        o.scopeKind = c.scopeKind;
        TextEffect e(kSimple, o);
        EXPECT_EQ(e.autoMaterialRow(), c.storedRow);
        EXPECT_EQ(e.param("Scope")->value(), c.scope);
        EXPECT_EQ(e.param("Mask_Source")->value(), c.maskSource);
    }
}

TEST(Assembly, ReplaceHelpersContinueAfterEachReplacement) {
    EXPECT_EQ(zt::shaders::replaceAll("i_uvi_uv i_uv", "i_uv", "fxUV"), "fxUVfxUV fxUV");
    // Each "a" doubles once, giving six. Searching the inserted text again would find a new "a"
    // every time and never finish.
    EXPECT_EQ(zt::shaders::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(zt::shaders::replaceFirst("x main() main()", "main()", "m()"), "x m() main()");
}

}  // namespace
