// The material table: every row and field as constant data, each field on
// the way to the uniform of its name in the debris passes, and the rule that
// turns the Material option's value into a row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "debris/materials.h"
#include "debris_fixture.h"

namespace {

using zt::debris::MaterialRow;

struct ExpectedRow {
    const char* name;
    // In the order of kFields: mG, mTau, mInherit, mPop, mSpin, mFlutA, mFlutW,
    // mStretch, mExpand, mTwinkle, mAdditive, mLife, mSizeMin, mSizeMax,
    // mSpawn, mDrip, mQuant, mTurb, mShape, mSizeBy, mRest, mFric, mCollide.
    double v[23];
};

// clang-format off
const ExpectedRow kExpected[zt::debris::kMaterialRows] = {
    {"Fragment",   { 0.03, 0.3,  2.0, 0.13, 3.5, 0.0,  0.0, 0.0,  0.0, 0.0, 0.0, 1.8, 0.012, 0.034, 1.0, 0.0, 0.0, 0.0,  0,  0.3, 0.25, 0.4,  1.0}},
    {"Solid",      { 4.9,  2.5,  1.2, 0.35, 6.0, 0.0,  0.0, 0.0,  0.0, 0.0, 0.0, 2.2, 0.012, 0.03,  1.0, 0.0, 0.0, 0.0,  1,  1.0, 0.45, 0.3,  1.0}},
    {"Leaf Paper", { 4.9,  0.09, 1.4, 0.2,  1.5, 0.28, 5.0, 0.0,  0.0, 0.0, 0.0, 3.0, 0.016, 0.032, 1.0, 0.0, 0.0, 0.0,  2,  0.5, 0.1,  0.6,  1.0}},
    {"Water",      { 4.9,  1.5,  1.3, 0.45, 0.0, 0.0,  0.0, 0.12, 0.0, 0.0, 0.0, 1.4, 0.004, 0.012, 2.2, 1.0, 0.0, 0.0,  3, -1.0, 0.05, 0.25, 1.0}},
    {"Viscous",    { 4.9,  0.9,  0.9, 0.15, 0.0, 0.0,  0.0, 0.25, 0.0, 0.0, 0.0, 1.6, 0.008, 0.022, 1.0, 1.0, 0.0, 0.0,  3, -0.5, 0.0,  0.9,  1.0}},
    {"Gas Fire",   {-0.9,  0.45, 0.8, 0.1,  0.8, 0.0,  0.0, 0.0,  2.2, 0.0, 0.5, 2.0, 0.02,  0.045, 1.2, 0.0, 0.0, 0.25, 4,  1.0, 0.0,  0.05, 1.0}},
    {"Light",      { 0.0,  0.35, 0.7, 0.08, 0.0, 0.0,  0.0, 0.0,  0.0, 1.0, 1.0, 1.0, 0.006, 0.016, 1.6, 0.0, 0.0, 0.05, 5,  0.0, 0.0,  0.0,  0.0}},
    {"Sparks",     { 2.2,  0.7,  1.6, 0.3,  0.0, 0.0,  0.0, 0.35, 0.0, 0.3, 1.0, 0.9, 0.004, 0.01,  2.0, 0.0, 0.0, 0.0,  6, -0.3, 0.5,  0.2,  1.0}},
    {"Sand Dust",  { 4.9,  0.22, 1.1, 0.15, 0.0, 0.0,  0.0, 0.05, 0.0, 0.0, 0.0, 1.6, 0.003, 0.007, 3.0, 0.0, 0.0, 0.02, 7,  0.0, 0.2,  0.5,  1.0}},
    {"Digital",    { 3.0,  0.6,  1.0, 0.12, 0.0, 0.0,  0.0, 0.0,  0.0, 0.0, 0.0, 1.2, 0.008, 0.02,  1.2, 0.0, 1.0, 0.0,  8,  0.5, 0.3,  0.3,  1.0}},
};
// clang-format on

// The fields by name, in the order of kExpected's columns. The programs get
// every field as a uniform of the same name, so names are what matter, not
// where a field sits in the row.
struct Field {
    const char* name;
    double (*of)(const MaterialRow&);
};
#define ZT_FIELD(f) Field{#f, [](const MaterialRow& row) { return static_cast<double>(row.f); }}
const Field kFields[23] = {ZT_FIELD(mG),       ZT_FIELD(mTau),     ZT_FIELD(mInherit), ZT_FIELD(mPop),
                           ZT_FIELD(mSpin),    ZT_FIELD(mFlutA),   ZT_FIELD(mFlutW),   ZT_FIELD(mStretch),
                           ZT_FIELD(mExpand),  ZT_FIELD(mTwinkle), ZT_FIELD(mAdditive), ZT_FIELD(mLife),
                           ZT_FIELD(mSizeMin), ZT_FIELD(mSizeMax), ZT_FIELD(mSpawn),   ZT_FIELD(mDrip),
                           ZT_FIELD(mQuant),   ZT_FIELD(mTurb),    ZT_FIELD(mShape),   ZT_FIELD(mSizeBy),
                           ZT_FIELD(mRest),    ZT_FIELD(mFric),    ZT_FIELD(mCollide)};
#undef ZT_FIELD
constexpr int kShapeField = 18;

int fieldIndex(const std::string& name) {
    for (int f = 0; f < 23; ++f) {
        if (name == kFields[f].name) return f;
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
}

TEST(MaterialTable, EveryRowHoldsItsMaterialsConstants) {
    ASSERT_EQ(zt::debris::kMaterialRows, 10);
    for (int r = 0; r < zt::debris::kMaterialRows; ++r) {
        EXPECT_STREQ(zt::debris::kMaterialNames[r], kExpected[r].name) << "row " << r;
        for (int f = 0; f < 23; ++f) {
            EXPECT_EQ(kFields[f].of(zt::debris::kMaterials[r]), static_cast<double>(static_cast<float>(kExpected[r].v[f])))
                << "row " << r << " (" << kExpected[r].name << "), " << kFields[f].name;
        }
    }
}

// The GL program of this context that has a uniform of this name; 0 if none.
GLuint programWithUniform(const char* name) {
    for (GLuint p = 1; p < 4096; ++p) {
        if (glIsProgram(p) && glGetUniformLocation(p, name) >= 0) return p;
    }
    return 0;
}

class MaterialUniforms : public zt::debris_test::Probe {};

// What each pass of a debris frame was given, for every material, with
// Collide and Ground away from 1 so their share shows.
TEST_F(MaterialUniforms, EveryFieldReachesTheUniformOfItsName) {
    const char* const simFields[] = {"mG",      "mTau",  "mInherit", "mPop",   "mSpin",   "mLife",  "mSizeMin",
                                     "mSizeMax", "mSpawn", "mDrip",   "mTurb",  "mSizeBy", "mRest", "mFric"};
    const char* const renderFields[] = {"mLife",    "mStretch", "mExpand", "mTwinkle",
                                        "mAdditive", "mQuant",  "mFlutA",  "mFlutW"};
    const float collide = 0.5f, ground = 0.25f;
    // Wide and low: the cheapest frame that runs every debris pass.
    const zt::ffgl::ViewportRecord vp{0, 0, 128, 4};
    void* instance = instantiate(vp);
    set(instance, "Debris", 1.0f);
    set(instance, "Collide", collide);
    set(instance, "Ground", ground);
    const zt::media::Picture empty(vp.width, vp.height);
    for (int r = 0; r < zt::debris::kMaterialRows; ++r) {
        SCOPED_TRACE(kExpected[r].name);
        set(instance, "Material", static_cast<float>(r + 2));
        drawFrameAt(instance, r / 30.0, empty, vp);
        context->makeCurrent();
        const GLuint sim = programWithUniform("mSpawn");
        const GLuint render = programWithUniform("mShape");
        ASSERT_NE(sim, 0u) << "no simulation program";
        ASSERT_NE(render, 0u) << "no render program";
        auto uniform = [](GLuint program, const char* name) {
            GLfloat v = std::numeric_limits<float>::quiet_NaN();
            const GLint at = glGetUniformLocation(program, name);
            EXPECT_GE(at, 0) << name << " is not an active uniform";
            if (at >= 0) glGetUniformfv(program, at, &v);
            return v;
        };
        auto expected = [&](const char* name) { return static_cast<float>(kExpected[r].v[fieldIndex(name)]); };
        for (const char* name : simFields) EXPECT_EQ(uniform(sim, name), expected(name)) << "simulation " << name;
        for (const char* name : renderFields) EXPECT_EQ(uniform(render, name), expected(name)) << "render " << name;
        EXPECT_EQ(uniform(sim, "mCollide"), collide * expected("mCollide")) << "Collide times the row's mCollide";
        EXPECT_EQ(uniform(sim, "mFloor"), ground) << "Ground; the row has no floor field";
        GLint shape = -1;
        glGetUniformiv(render, glGetUniformLocation(render, "mShape"), &shape);
        EXPECT_EQ(shape, static_cast<GLint>(kExpected[r].v[kShapeField])) << "render mShape";
    }
    session->deinstantiate(instance);
}

struct RowCase {
    float value;
    int autoRow;
    int row;  // -1: debris off
};

TEST(MaterialRowSelection, RoundsThenMapsOptionsToRows) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RowCase cases[] = {
        {0.0f, 0, -1},  {0.49f, 0, -1}, {-0.49f, 0, -1},                  // "None"
        {1.0f, 0, 0},   {0.5f, 0, 0},   {1.49f, 0, 0},  {1.0f, 6, 6},     // "Auto": the effect's row
        {1.0f, 9, 9},   {1.5f, 3, 0},                                     // 1.5 rounds up to "Fragment"
        {2.0f, 0, 0},   {2.0f, 7, 0},   {2.5f, 0, 1},   {3.0f, 0, 1},     // halves away from zero
        {7.0f, 0, 5},   {8.0f, 0, 6},   {11.0f, 0, 9},  {11.49f, 0, 9},
        {11.7f, 0, 9},  {12.0f, 0, 9},  {40.0f, 0, 9},  {1e20f, 0, 9},    // past the list: the last row
        {nan, 0, -1},
    };
    for (const RowCase& c : cases) {
        EXPECT_EQ(zt::debris::materialRow(c.value, c.autoRow), c.row) << "Material " << c.value << ", auto row " << c.autoRow;
    }
}

}  // namespace
