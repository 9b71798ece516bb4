// The material table as constant data: every row and field, the row layout
// the GPU uniforms are fed from, and the rule that turns the Material
// option's value into a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "debris/materials.h"

namespace {

using zt::debris::MaterialRow;

struct ExpectedRow {
    const char* name;
    // In layout order: mG, mTau, mInherit, mPop, mSpin, mFlutA, mFlutW,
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

const char* const kFieldNames[23] = {"mG",      "mTau",     "mInherit", "mPop",   "mSpin",  "mFlutA",
                                     "mFlutW",  "mStretch", "mExpand",  "mTwinkle", "mAdditive", "mLife",
                                     "mSizeMin", "mSizeMax", "mSpawn",  "mDrip",  "mQuant", "mTurb",
                                     "mShape",  "mSizeBy",  "mRest",    "mFric",  "mCollide"};
constexpr int kShapeField = 18;

// The row as the 23 four-byte words it is made of, read back through the
// layout rather than the member names.
double field(const MaterialRow& row, int index) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&row) + 4 * index;
    if (index == kShapeField) {
        int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    float v;
    std::memcpy(&v, bytes, 4);
    return v;
}

TEST(MaterialTable, RowLayoutIsTwentyThreeWordsInOrder) {
    static_assert(std::is_standard_layout<MaterialRow>::value, "plain data");
    static_assert(sizeof(MaterialRow) == 92, "23 four-byte fields");
    static_assert(std::is_same<decltype(MaterialRow::mShape), int32_t>::value, "the shape is a signed integer");
    static_assert(std::is_same<decltype(MaterialRow::mG), float>::value &&
                      std::is_same<decltype(MaterialRow::mSizeBy), float>::value &&
                      std::is_same<decltype(MaterialRow::mCollide), float>::value,
                  "the other fields are floats");
    const size_t offsets[23] = {
        offsetof(MaterialRow, mG),       offsetof(MaterialRow, mTau),      offsetof(MaterialRow, mInherit),
        offsetof(MaterialRow, mPop),     offsetof(MaterialRow, mSpin),     offsetof(MaterialRow, mFlutA),
        offsetof(MaterialRow, mFlutW),   offsetof(MaterialRow, mStretch),  offsetof(MaterialRow, mExpand),
        offsetof(MaterialRow, mTwinkle), offsetof(MaterialRow, mAdditive), offsetof(MaterialRow, mLife),
        offsetof(MaterialRow, mSizeMin), offsetof(MaterialRow, mSizeMax),  offsetof(MaterialRow, mSpawn),
        offsetof(MaterialRow, mDrip),    offsetof(MaterialRow, mQuant),    offsetof(MaterialRow, mTurb),
        offsetof(MaterialRow, mShape),   offsetof(MaterialRow, mSizeBy),   offsetof(MaterialRow, mRest),
        offsetof(MaterialRow, mFric),    offsetof(MaterialRow, mCollide)};
    for (int f = 0; f < 23; ++f) EXPECT_EQ(offsets[f], static_cast<size_t>(4 * f)) << kFieldNames[f];
}

TEST(MaterialTable, EveryRowHoldsItsMaterialsConstants) {
    ASSERT_EQ(zt::debris::kMaterialRows, 10);
    for (int r = 0; r < zt::debris::kMaterialRows; ++r) {
        for (int f = 0; f < 23; ++f) {
            EXPECT_EQ(field(zt::debris::kMaterials[r], f), static_cast<double>(static_cast<float>(kExpected[r].v[f])))
                << "row " << r << " (" << kExpected[r].name << "), " << kFieldNames[f];
        }
    }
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
